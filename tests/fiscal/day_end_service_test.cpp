/*
 * Tests the day-end report service on a kiosk and on a counter, and the warnings shown before
 * closing the day. The Kiosk fixture wires DayReportService to a fake hub, a simulated register, a
 * pending-Z queue in a key-value store, simulated time and two paid checks: one from this kiosk
 * and one from another device. An optional local printer records each job. Reports and Z results
 * go to the hub first; when the hub does not answer, the report is built from the device's own
 * checks, and the Z is compared locally and queued for retryPendingZ to send later. dayEndWarnings
 * is checked separately over a list of checks.
 */
#include "day_hub_fake.h"

#include "base/instant.h"
#include "domain/simulated_fiscal_device.h"
#include "fiscal/day_end_warnings.h"
#include "fiscal/day_report_service.h"
#include "support/map_host.h"

#include <gmock/gmock.h>

using namespace kuvel;
using namespace kuvel::fiscal;
using kuvel::domain::Check;
using kuvel::test::FakeHub;

namespace {

// This is the hub's answer to a stored Z: its id, and a mismatch comparing one receipt of 1000 on
// our side against none on the device.
const char* kStoredZ = R"({"id":"z-9","comparison":{"status":"MISMATCH","ours":{"receiptCount":1,"totalMinor":1000},)"
                       R"("device":{"receiptCount":0,"totalMinor":0},"differenceMinor":-1000}})";

// Paid on `device`, with a receipt of Z 0001 from that device's register.
Check paidCheck(const std::string& id, const std::string& device, std::int64_t total) {
  Check check;
  check.id = id;
  check.originDeviceId = device;
  check.businessDate = "2026-12-12";
  check.status = CheckStatus::PAID;
  check.totals.totalMinor = total;
  domain::CheckReceipt receipt;
  receipt.id = "r-" + id;
  // The kiosk's checks get the register id fiscal-k, which matches kioskDayEnd("k-1","fiscal-k"),
  // so only they count toward that register's Z.
  receipt.fiscalDeviceId = device == "k-1" ? "fiscal-k" : "fiscal-" + device;
  receipt.zNo = "0001";
  receipt.totalMinor = total;
  check.receipts.push_back(receipt);
  return check;
}

struct Kiosk {
  SimulatedTime time{*parseInstant("2026-12-12T18:00:00.000+03:00")};
  test::MapHost host;
  KeyValueStore store{host};
  FakeHub hub;
  domain::SimulatedFiscalDevice device;
  // The key names where queued Z results persist; the unstored-Z test checks that it is removed
  // once the queue empties.
  PendingZQueue pending{store, "kiosk:k-1:pendingZ"};
  std::vector<Check> checks{paidCheck("c1", "k-1", 1000), paidCheck("c2", "other", 5000)};
  std::vector<LocalDayEndPrint> printed;
  DayReportService service;

  // With ownPrinter, the printer records each job and reports success at once; otherwise a
  // default-constructed printer is passed.
  explicit Kiosk(bool ownPrinter = false, DayEndSide side = kioskDayEnd("k-1", "fiscal-k"))
      : service({hub.send(), device, pending, time, [this] { return checks; }, {},
                 ownPrinter ? LocalDayEndPrinter([this](const LocalDayEndPrint& job, std::function<void(bool)> done) {
                   printed.push_back(job);
                   done(true);
                 })
                            : LocalDayEndPrinter()},
                std::move(side)) {}

  // A Z taken on the simulated register, with the outcome.
  ZOutcome takeZ() {
    std::optional<ZOutcome> outcome;
    // The simulated register answers synchronously, so the outcome is set before zReport returns.
    service.zReport([&](domain::DeviceResult<ZOutcome> result) { outcome = std::get<ZOutcome>(result); });
    EXPECT_TRUE(outcome.has_value());
    return *outcome;
  }
};

TEST(DayReportService, ReportFromTheHubElseFromTheKiosksOwnChecks) {
  Kiosk kiosk;
  std::optional<SourcedReport> read;
  // By default the fake hub gives no answer, so the report is built locally from this kiosk's
  // checks only.
  kiosk.service.report("2026-12-12", [&](std::optional<SourcedReport> r) { read = std::move(r); });
  ASSERT_TRUE(read);
  EXPECT_EQ(read->source, ReportSource::LOCAL);
  EXPECT_EQ(read->report.at("sales").at("checkCount"), 1); // only this kiosk's check
  EXPECT_EQ(read->report.at("deviceId"), "k-1");
  // A kiosk asks for its own device's report; the counter below asks for the whole store's.
  EXPECT_EQ(kiosk.hub.requests.at(0).path, "/v1/reports/day?date=2026-12-12&scope=DEVICE");

  kiosk.hub.answer = [](const FakeHub::Request&) { return test::ok(boost::json::object{{"businessDate", "2026-12-12"}}); };
  kiosk.service.report("2026-12-12", [&](std::optional<SourcedReport> r) { read = std::move(r); });
  EXPECT_EQ(read->source, ReportSource::HUB);
  EXPECT_EQ(read->report, (boost::json::object{{"businessDate", "2026-12-12"}}));

  // The counter prints the store's report, which only the hub has.
  Kiosk counter(true, counterDayEnd("pos-1", "fiscal-1"));
  std::optional<Printed> printed;
  counter.service.print("2026-12-12", std::nullopt, std::nullopt, [&](Printed p) { printed = p; });
  // With the hub away, the counter has nothing to print, and its local printer is not used.
  EXPECT_EQ(printed, Printed::OFFLINE);
  EXPECT_EQ(counter.hub.requests.at(0).path, "/v1/reports/day?date=2026-12-12&scope=STORE");
  EXPECT_TRUE(counter.printed.empty());
}

TEST(DayReportService, StoredZIsPrintedWithTheHubsComparison) {
  Kiosk kiosk;
  kiosk.hub.answer = [](const FakeHub::Request& r) -> std::optional<HubAnswer> {
    if (r.path == "/v1/z-reports") return test::ok(boost::json::parse(kStoredZ));
    // The hub stores the Z but has no printer; that answer becomes Printed::NO_PRINTER rather than
    // a failure.
    if (r.path == "/v1/print") return HubAnswer{409, boost::json::object{{"error", "NO_PRINTER"}}};
    return std::nullopt;
  };
  const auto outcome = kiosk.takeZ();
  EXPECT_EQ(outcome.zNo, "0001");
  EXPECT_EQ(outcome.zReportId, "z-9");
  EXPECT_EQ(outcome.comparison.status, ZStatus::Mismatch);
  EXPECT_EQ(outcome.printed, Printed::NO_PRINTER);
  const auto print = kiosk.hub.sentTo("/v1/print");
  ASSERT_EQ(print.size(), 1u);
  EXPECT_EQ(print[0].body, boost::json::parse(R"({"slipType":"DAY_END_REPORT","businessDate":"2026-12-12","scope":"DEVICE","deviceName":"Kiosk","zReportId":"z-9"})"));
  // A Z that the hub stored is not queued.
  EXPECT_TRUE(kiosk.pending.entries().empty());

  // With a printer of its own the kiosk prints the report itself, with the Z.
  Kiosk own(true);
  own.hub.answer = kiosk.hub.answer;
  // The own-printer kiosk prints locally instead of asking the hub, and the job carries both the Z
  // and the local report.
  EXPECT_EQ(own.takeZ().printed, Printed::PRINTED);
  ASSERT_EQ(own.printed.size(), 1u);
  EXPECT_EQ(own.printed[0].deviceName, "Kiosk");
  EXPECT_EQ(own.printed[0].z->zNo, "0001");
  EXPECT_EQ(own.printed[0].report.at("sales").at("checkCount"), 1);
}

TEST(DayReportService, UnstoredZIsQueuedComparedLocallyAndSentLater) {
  Kiosk kiosk;
  const auto outcome = kiosk.takeZ();
  EXPECT_EQ(outcome.zReportId, std::nullopt);
  EXPECT_EQ(outcome.printed, Printed::OFFLINE);
  // The simulated register sold nothing; the kiosk knows one receipt of Z 0001 on its device.
  EXPECT_EQ(outcome.comparison.status, ZStatus::NoData);
  // Our side is one receipt of 1000, from c1's receipt on fiscal-k; c2, from another register, is
  // left out.
  EXPECT_EQ(outcome.comparison.ours, (ZSide{1, 1000}));
  EXPECT_TRUE(kiosk.hub.sentTo("/v1/print").empty());
  ASSERT_EQ(kiosk.pending.entries().size(), 1u);
  EXPECT_EQ(kiosk.pending.entries()[0].businessDate, "2026-12-12");

  std::optional<std::size_t> remaining;
  // With the hub still absent, the retry keeps the entry and reports one remaining.
  kiosk.service.retryPendingZ([&](std::size_t n) { remaining = n; });
  EXPECT_EQ(remaining, 1u); // the hub is still away

  kiosk.hub.answer = [](const FakeHub::Request&) { return test::ok(boost::json::parse(kStoredZ)); };
  kiosk.service.retryPendingZ([&](std::size_t n) { remaining = n; });
  EXPECT_EQ(remaining, 0u);
  // Once every entry is sent, the store key is deleted rather than left holding an empty list.
  EXPECT_EQ(kiosk.store.get("kiosk:k-1:pendingZ"), std::nullopt);
  const auto sent = kiosk.hub.sentTo("/v1/z-reports");
  EXPECT_EQ(sent.back().body.at("result"), sent.front().body.at("result")); // the same Z each time
}

TEST(DayReportService, FailingRegisterStopsTheZ) {
  struct NoZ final : domain::FiscalDevice {
    void getCapabilities(domain::DeviceReply<domain::FiscalCapabilities>) override {}
    void getStatus(domain::DeviceReply<domain::FiscalStatus>) override {}
    void sale(domain::FiscalSaleRequest, domain::DeviceReply<domain::FiscalSaleResult>) override {}
    void queryLastTransaction(domain::DeviceReply<domain::LastTransaction>) override {}
    void refund(domain::FiscalRefundRequest, domain::DeviceReply<domain::FiscalSaleResult>) override {}
    void printXReport(domain::DeviceReply<std::monostate>) override {}
    void printZReport(domain::DeviceReply<domain::ZReportResult> reply) override { reply(domain::DeviceFailure{"Bağlantı yok"}); }
  } device;
  Kiosk kiosk;
  // The service is built on the kiosk's hub, queue and clock but with the failing register and no
  // checks, so any hub call or queued entry would come from this service.
  DayReportService service({kiosk.hub.send(), device, kiosk.pending, kiosk.time, [] { return std::vector<Check>{}; }, {}, {}},
                           kioskDayEnd("k-1", "fiscal-k"));
  std::optional<domain::DeviceResult<ZOutcome>> result;
  service.zReport([&](domain::DeviceResult<ZOutcome> r) { result = std::move(r); });
  ASSERT_TRUE(result);
  EXPECT_EQ(std::get<domain::DeviceFailure>(*result).message, "Bağlantı yok");
  // A failed Z neither reaches the hub nor is queued.
  EXPECT_TRUE(kiosk.hub.requests.empty());
  EXPECT_TRUE(kiosk.pending.entries().empty());
}

TEST(DayEndWarnings, CourierCashOpenShiftAndOpenCounterChecks) {
  Check withCourier = paidCheck("d1", "pos-1", 4550);
  // The last two courier fields are empty. Together with a captured cash payment of 4550, the
  // check yields a warning of 45,50 ₺ of courier cash not yet handed in.
  withCourier.courier = domain::Courier{"k1", "Ali", "2026-12-12T10:00:00Z", "2026-12-12T10:05:00Z", std::nullopt, std::nullopt};
  domain::CheckPayment cash;
  cash.paymentType = PaymentType::CASH;
  cash.status = PaymentStatus::CAPTURED;
  cash.amountMinor = 4550;
  withCourier.payments.push_back(cash);
  Check open = paidCheck("o1", "pos-1", 100), open2 = open, elsewhere = open;
  // The two open checks on pos-1 are counted; the one opened on waiter-1 is not.
  open.status = open2.status = elsewhere.status = CheckStatus::OPEN;
  elsewhere.originDeviceId = "waiter-1";
  const std::vector<Check> checks{withCourier, open, open2, elsewhere};
  // The third argument, true, adds the open-shift warning between the courier and open-check
  // lines.
  EXPECT_THAT(dayEndWarnings(checks, "pos-1", true),
              ::testing::ElementsAre("Kuryelerde teslim alınmamış 45,50 ₺ nakit var (aşağıda Kurye hesapları).",
                                     "Açık vardiya var; önce vardiyayı kapatın. ", "2 açık adisyon var."));
  // A single paid check with no open shift gives no warnings.
  EXPECT_TRUE(dayEndWarnings(std::vector<Check>{paidCheck("c", "pos-1", 1)}, "pos-1", false).empty());
}

} // namespace
