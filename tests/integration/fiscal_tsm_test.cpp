/*
 * Runs a counter's wireless-terminal link and poller against the development hub in this process,
 * with every hub call made as a synchronous signed request from one POS device. The fixture builds
 * the device, then a test counter with its checks and simulated clock, then a link from that
 * counter's parts in AUTO mode, and finally a poller that records each notice. Members are built
 * in declaration order, so each one uses only those above it. Payments are made through the hub's
 * development pay endpoint, and the poller acts when the counter's clock is advanced.
 */
#include "support/devhub_fixture.h"

#include "base/ids.h"
#include "fiscal/tsm_counter.h"
#include "fiscal/tsm_poller.h"
#include "fiscal/z_hub.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::fiscal;
using namespace std::chrono_literals;
namespace json = boost::json;

namespace {

// The counter's hub calls, signed, against the development hub in this process.
HubSend signedSend(test::Device& device) {
  // The device is captured by reference and must outlive the returned function; status 0 from
  // signedCall is passed on as no answer, and any other status is passed with its body.
  return [&device](const std::string& method, const std::string& path, const std::string& body, HubAnswered done) {
    int status = 0;
    auto answer = device.signedCall(method, path, body, &status);
    if (status == 0) return done(std::nullopt);
    done(HubAnswer{status, std::move(answer)});
  };
}

struct WirelessTerminalStore : ::testing::Test {
  test::Hub hub;
  test::Device pos{hub, "POS"};
  test::TsmCounter counter{pos.id};
  // AUTO mode: a payment seen on a terminal is booked without asking the cashier.
  TsmLink link{counter.linkParts(signedSend(pos), TsmMode::AUTO)};
  std::vector<TsmNotice> notices;
  TsmPoller poller{{link, counter.time, [this](const TsmNotice& n) { notices.push_back(n); }, {}}};
  std::string checkId = newId();

  json::value post(const std::string& path, const json::value& body, int* status = nullptr) {
    return pos.signedCall("POST", path, json::serialize(body), status);
  }
};

TEST_F(WirelessTerminalStore, AnOrderPaidOnTheTerminalClosesTheCheckInAutoMode) {
  // Opens the check as order 7 for 12050 minor units; the notices below show these as #7 and
  // 120,50.
  counter.open(checkId, 7, 12050);
  std::optional<TsmAnswer> sent;
  link.send(checkId, [&](TsmAnswer a) { sent = std::move(a); });
  // The signed calls finish before send returns, so the answer is already set here.
  ASSERT_TRUE(sent && sent->ok) << (sent ? sent->message : "no answer");
  EXPECT_EQ(pos.signedCall("GET", "/v1/tsm/results").at("orders").at(0).at("status"), "OPEN");

  poller.start();
  // Advancing the counter's clock lets the started poller run; with nothing paid, it raises no
  // notice and reports one order waiting.
  counter.time.advance(5s); // nothing paid yet
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(poller.summary(), "Yazarkasa: 1 bekliyor");

  int status = 0;
  post("/v1/dev/tsm/pay", {{"checkId", checkId}}, &status);
  ASSERT_EQ(status, 200);
  // After the next poll, the check is paid by card, holds the terminal's receipt and has one
  // success notice.
  counter.time.advance(5s);
  const auto& check = counter.checks.at(checkId);
  EXPECT_EQ(check.status, CheckStatus::PAID);
  ASSERT_EQ(check.payments.size(), 1u);
  EXPECT_EQ(check.payments[0].amountMinor, 12050);
  EXPECT_EQ(check.payments[0].paymentType, PaymentType::CARD);
  ASSERT_EQ(check.receipts.size(), 1u);
  EXPECT_EQ(check.receipts[0].deviceSerial, "PAV0000001");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], (TsmNotice{true, "Sipariş #7 yazarkasada ödendi · kart 120,50 ₺"}));
  // Booked and acknowledged: the hub reports it no more.
  EXPECT_TRUE(pos.signedCall("GET", "/v1/tsm/results").at("orders").as_array().empty());

  // Paid a second time on a terminal: raised once as an extra until staff resolve it.
  post("/v1/dev/tsm/pay", {{"checkId", checkId}, {"deviceSerial", "PAV0000002"}});
  // A second payment under another serial is not booked on the check; it comes up as one extra
  // with a notice flagged false.
  counter.time.advance(10s);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1], (TsmNotice{false, "Sipariş #7 iki kez ödendi: PAV0000002 üzerindeki ikinci ödemeyi (kart 120,50 ₺) o cihazda iade edin."}));
  ASSERT_EQ(poller.latest().extras.size(), 1u);
  // Resolving the extra with a note clears it from the hub's results, while the check keeps its
  // single payment.
  poller.resolveExtra(poller.latest().extras[0].id, "Cihazda iade edildi", [](TsmNotice) {});
  EXPECT_TRUE(pos.signedCall("GET", "/v1/tsm/results").at("extras").as_array().empty());
  EXPECT_EQ(counter.checks.at(checkId).payments.size(), 1u);
}

TEST_F(WirelessTerminalStore, TheHubsDayReportAndZComeFromTheSameChecks) {
  counter.open(checkId, 7, 12050);
  counter.current = checkId;
  link.send(checkId, [](TsmAnswer) {});
  post("/v1/dev/tsm/pay", {{"checkId", checkId}});
  std::optional<TsmAnswer> collected;
  link.collect(checkId, [&](TsmAnswer a) { collected = std::move(a); });
  ASSERT_TRUE(collected && collected->ok) << (collected ? collected->message : "no answer");
  counter.emit(checkId, "CHECK_CLOSED", {});
  // Every outbox event must be accepted for the reports below to see the closed check.
  ASSERT_EQ(pos.upload(counter.outbox).at("accepted").as_array().size(), counter.outbox.size());

  const auto report = pos.signedCall("GET", "/v1/reports/day?date=2026-12-12&scope=DEVICE");
  EXPECT_EQ(report.at("sales").at("checkCount"), 1);
  EXPECT_EQ(report.at("sales").at("totalMinor"), 12050);
  EXPECT_EQ(report.at("payments").at(0).at("paymentType"), "CARD");
  EXPECT_EQ(report.at("fiscal").at(0).at("fiscalDeviceId"), "tsm");
  EXPECT_EQ(pos.signedCall("GET", "/v1/reports/days?scope=DEVICE&limit=62").at("days").at(0).at("businessDate"), "2026-12-12");
  test::Device other(hub, "POS");
  // A second POS device sees nothing at device scope but sees the check at store scope.
  EXPECT_EQ(other.signedCall("GET", "/v1/reports/day?date=2026-12-12&scope=DEVICE").at("sales").at("checkCount"), 0);
  EXPECT_EQ(other.signedCall("GET", "/v1/reports/day?date=2026-12-12&scope=STORE").at("sales").at("checkCount"), 1);

  // The terminal's receipt is in Z 0001; sending the Z again stores nothing twice.
  HubCaller caller(signedSend(pos));
  const ZResult z{"0001", 12050, 1095, 1, "PAV0000001", std::nullopt, std::nullopt, std::nullopt};
  std::vector<HubResult<StoredZ>> stored;
  // The same Z is sent twice; both answers share one id, a single row is stored, and it matches
  // the check.
  for (int i = 0; i < 2; ++i) sendZReport(caller, "tsm", "2026-12-12", z, [&](HubResult<StoredZ> r) { stored.push_back(std::move(r)); });
  ASSERT_TRUE(stored.at(0).ok() && stored.at(1).ok());
  EXPECT_EQ(stored[0].value()->id, stored[1].value()->id);
  EXPECT_EQ(stored[0].value()->comparison.status, ZStatus::Matched);
  EXPECT_EQ(hub.count("SELECT COUNT(*) FROM z_reports"), 1);
}

} // namespace
