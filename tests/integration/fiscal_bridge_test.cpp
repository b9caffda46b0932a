// The Inpos driver and the bridge client against the development hub's bridge simulator, over
// loopback, with the payment flow of the domain on top; time-outs run on simulated time.
#include "devhub/bridge_simulator.h"
#include "domain/check_story.h"
#include "domain/payment_flow.h"
#include "fiscal/bridge_client.h"
#include "fiscal/inpos_driver.h"
#include "support/devhub_fixture.h"

#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

namespace kuvel::test {
namespace {

using namespace domain;
using namespace std::chrono_literals;
using devhub::BridgeSaleStep;
using domain::testing::lineJson;
using domain::testing::Story;

// Members are built in the order they are declared. The simulator must listen before link reads
// its port, and the transport wraps link, which uses the simulated clock for its time-outs. writer
// reads the story's current check and applies each event by serializing its payload.
struct FiscalBridgeTest : ::testing::Test {
  boost::asio::io_context io;
  SimulatedTime time;
  devhub::BridgeSimulator bridge{io};
  HttpClient http{io};
  // listen returns the bound port; asking for port 0 lets the system choose one.
  fiscal::BridgeLink link{{"http://127.0.0.1:" + std::to_string(bridge.listen("127.0.0.1", 0)), "s3cret"}, fiscal::directHttp(http), &time};
  fiscal::InposDriver driver{std::make_shared<fiscal::InposTransport>(link)};
  Story story;
  CheckWriter writer{[this]() -> const Check& { return story.check(); },
                     [this](const std::string& type, boost::json::object payload) { story.apply(type, boost::json::serialize(payload)); }};

  FiscalBridgeTest() {
    // The simulator is given the same token that link sends, so only the wrong-token test fails
    // authentication.
    bridge.script().token = "s3cret";
    story.open();
    // Both lines together give the 15000 total that the approved sale asserts below.
    story.addLines(lineJson("a", 10000) + "," + lineJson("b", 2500, 2000));
  }

  // One department, section 1, named FOOD. methodOf maps every payment type to "m-" plus its name,
  // the same way paymentMethodId is built.
  PaymentRequest request(PaymentType type = PaymentType::CARD) {
    PaymentRequest r;
    r.fiscal = &driver;
    r.fiscalDeviceId = "inpos-1";
    r.departments = {{1, "FOOD", 1000, "Yemek"}};
    r.paymentType = type;
    r.paymentMethodId = "m-" + std::string(enumName(type));
    r.methodOf = [](PaymentType t) -> std::optional<std::string> { return "m-" + std::string(enumName(t)); };
    r.clock = &time;
    return r;
  }

  // Runs io until an answer is set. If none comes, it records a failure and returns a default T,
  // so the rest of the test still runs.
  template <class T> T await(std::optional<T>& answer) {
    runUntil(io, [&] { return answer.has_value(); });
    EXPECT_TRUE(answer) << "no answer";
    return answer.value_or(T{});
  }

  const CheckPayment& onlyPayment() { return story.check().payments.at(0); }
};

TEST_F(FiscalBridgeTest, SalesEndAsTheRegisterDecides) {
  struct Case {
    const char* name;
    std::optional<BridgeSaleStep> step;
    bool ok;
    const char* reason;
    const char* message;
    PaymentStatus status;
    const char* failure;
  };
  const Case cases[] = {
      // The register may have taken these; an idle register that has no transaction to name cannot
      // prove it did not, so the payment is left for staff.
      {"bridge error", BridgeSaleStep::SERVER_ERROR, false, "UNKNOWN", "Ödeme sonucu belirsiz; görevli kontrol edecek.",
       PaymentStatus::UNKNOWN, nullptr},
      {"answer not JSON", BridgeSaleStep::NOT_JSON, false, "UNKNOWN", "Ödeme sonucu belirsiz; görevli kontrol edecek.",
       PaymentStatus::UNKNOWN, nullptr},
      {"approved", std::nullopt, true, nullptr, "", PaymentStatus::CAPTURED, nullptr},
      {"declined", BridgeSaleStep::DECLINE, false, "DECLINED", "Kart reddedildi", PaymentStatus::FAILED, "Kart reddedildi"},
      {"refused", BridgeSaleStep::REFUSE, false, "DECLINED", "Kısım tanımlı değil", PaymentStatus::FAILED, "Kısım tanımlı değil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Story for each case, so onlyPayment sees only this case's payment.
    story = Story();
    story.open();
    story.addLines(lineJson("a", 10000) + "," + lineJson("b", 2500, 2000));
    // The approved case scripts no step and leaves the script as it is.
    if (c.step) bridge.script().saleSteps = {*c.step};
    std::optional<PaymentOutcome> outcome;
    payWithFiscalDevice(writer, request(), [&](PaymentOutcome o) { outcome = std::move(o); });
    const auto result = await(outcome);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.reason, c.reason ? std::optional<std::string>(c.reason) : std::nullopt);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(onlyPayment().status, c.status);
    EXPECT_EQ(onlyPayment().failureReason, c.failure ? std::optional<std::string>(c.failure) : std::nullopt);
    // A receipt is recorded only when the payment succeeds.
    EXPECT_EQ(story.check().receipts.size(), c.ok ? 1u : 0u);
  }
  // What the register was asked for the approved sale: two rows in section 1, paid by card.
  ASSERT_EQ(bridge.sales().size(), 5u);
  const auto& sent = bridge.sales().at(2).as_object();
  // The expected total is 15000, the sum of the two lines set up for each case.
  EXPECT_EQ(sent.at("expectedTotal"), 15000);
  EXPECT_EQ(sent.at("items").as_array().at(1).at("multiplier"), 2000);
  EXPECT_EQ(sent.at("items").as_array().at(1).at("section"), 1);
  EXPECT_EQ(sent.at("payments"), boost::json::parse(R"([{"type":"CARD","amount":15000}])"));
}

TEST_F(FiscalBridgeTest, ASaleAnsweredAfterTheDriverGaveUpIsRecoveredWithoutASecondSale) {
  // HANG makes the simulator hold back its answer to the sale.
  bridge.script().saleSteps = {BridgeSaleStep::HANG};
  std::optional<PaymentOutcome> outcome;
  payWithFiscalDevice(writer, request(), [&](PaymentOutcome o) { outcome = std::move(o); });
  runUntil(io, [&] { return bridge.heldAnswers() == 1; });
  ASSERT_EQ(bridge.heldAnswers(), 1u);
  EXPECT_EQ(onlyPayment().status, PaymentStatus::PENDING);

  // At 89 s the payment is still waiting. At 90 s the driver gives up, and the sale the register
  // did finish is found, so the payment ends captured with receipt 1 and only one sale made.
  time.advance(89s);
  io.poll();
  EXPECT_FALSE(outcome); // still within the 90 s a guest has for the card
  time.advance(1s);
  const auto result = await(outcome);

  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(onlyPayment().status, PaymentStatus::CAPTURED);
  ASSERT_EQ(story.check().receipts.size(), 1u);
  EXPECT_EQ(story.check().receipts.front().receiptNo, "1");
  EXPECT_EQ(bridge.sales().size(), 1u);
}

TEST_F(FiscalBridgeTest, ASecondSaleWhileOneRunsIsRefused) {
  bridge.script().saleSteps = {BridgeSaleStep::HANG};
  std::optional<PaymentOutcome> first;
  payWithFiscalDevice(writer, request(), [&](PaymentOutcome o) { first = std::move(o); });
  runUntil(io, [&] { return bridge.heldAnswers() == 1; });

  std::optional<FiscalStatus> status;
  // While the first sale is held, the status reports the register as busy.
  driver.getStatus([&](DeviceResult<FiscalStatus> r) { status = std::get<FiscalStatus>(r); });
  EXPECT_TRUE(await(status).busy);

  FiscalSaleRequest second;
  second.transactionId = "another";
  second.lines = {SaleLine{"Çay", 1000, 500, 500, 1000, "FOOD", {}, 1}};
  second.payments = {FiscalTender{PaymentType::CASH, std::nullopt, 500}};
  second.expectedTotalMinor = 500;
  std::optional<DeviceResult<FiscalSaleResult>> answer;
  driver.sale(second, [&](DeviceResult<FiscalSaleResult> r) { answer = std::move(r); });
  // The second sale is not sent to the register. It comes back CANCELLED under its own transaction
  // id.
  const auto refused = std::get<FiscalSaleResult>(await(answer));
  EXPECT_EQ(refused.outcome, "CANCELLED");
  EXPECT_EQ(refused.transactionId, "another");
  EXPECT_EQ(refused.message, "Yazarkasada başka bir satış sürüyor.");

  // Once the held answer is released, the first sale completes normally.
  bridge.releaseHeld();
  EXPECT_TRUE(await(first).ok);
}

TEST_F(FiscalBridgeTest, XAndZReports) {
  std::optional<DeviceResult<std::monostate>> x;
  driver.printXReport([&](DeviceResult<std::monostate> r) { x = std::move(r); });
  EXPECT_TRUE(std::holds_alternative<std::monostate>(await(x)));
  EXPECT_EQ(bridge.xReports(), 1);

  std::optional<DeviceResult<ZReportResult>> z;
  driver.printZReport([&](DeviceResult<ZReportResult> r) { z = std::move(r); });
  const auto report = std::get<ZReportResult>(await(z));
  EXPECT_EQ(report.zNo, "1");
  // The driver reports 0 for sales totals because the register gives no totals here.
  EXPECT_EQ(report.totalSalesMinor, 0); // the register gives no totals here
  // After one Z report, the simulator's counter has moved on to the next number, 2.
  EXPECT_EQ(bridge.zNo(), 2);

  // The past Z report's text, through the bridge client.
  fiscal::BridgeClient client(link);
  std::optional<fiscal::BridgeAnswer> copy;
  // Asks for the text of Z report number 1 through the lower-level client.
  client.report("Z", 1, [&](fiscal::BridgeAnswer a) { copy = std::move(a); });
  EXPECT_EQ(std::get<boost::json::value>(await(copy)).at("Text"), "Z RAPORU 1");
}

TEST_F(FiscalBridgeTest, AReportTheRegisterNeverAnswersTimesOutAfter120Seconds) {
  // With reportsHang set, the simulator holds both report answers. At 119 s neither has failed; at
  // 120 s both time out. The driver and the client word the time-out differently.
  bridge.script().reportsHang = true;
  std::optional<DeviceResult<std::monostate>> x;
  driver.printXReport([&](DeviceResult<std::monostate> r) { x = std::move(r); });
  fiscal::BridgeClient client(link);
  std::optional<fiscal::BridgeAnswer> z;
  client.zReport([&](fiscal::BridgeAnswer a) { z = std::move(a); });
  runUntil(io, [&] { return bridge.heldAnswers() == 2; });
  time.advance(119s);
  io.poll();
  EXPECT_FALSE(x || z);
  time.advance(1s);
  EXPECT_EQ(std::get<DeviceFailure>(await(x)).message, "Donanım köprüsü 120 sn içinde cevap vermedi (/x-report)");
  EXPECT_EQ(std::get<fiscal::BridgeError>(await(z)).message,
            "Donanım köprüsü 120 sn içinde cevap vermedi. Köprü ya da yazarkasa takılmış olabilir; cihazı ve köprüyü kontrol edin.");
}

TEST_F(FiscalBridgeTest, AWrongTokenIsNamedOnEveryBridgeRoute) {
  // link is shared by reference with the clients built after this line, so the wrong token applies
  // to every route they call.
  link.endpoint.token = "wrong";
  fiscal::BridgeClient client(link);
  std::optional<fiscal::BridgeAnswer> info, printers;
  client.info([&](fiscal::BridgeAnswer a) { info = std::move(a); });
  client.printers([&](fiscal::BridgeAnswer a) { printers = std::move(a); });
  EXPECT_EQ(std::get<fiscal::BridgeError>(await(info)).message, "Köprü anahtarı yanlış.");
  EXPECT_EQ(std::get<fiscal::BridgeError>(await(printers)).message, "Köprü anahtarı yanlış.");
}

} // namespace
} // namespace kuvel::test
