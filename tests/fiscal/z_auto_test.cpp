/*
 * Tests AutoZ, which on simulated time takes one Z report a day within an hour from the configured
 * time. It waits while a payment is pending, then posts the Z to the hub and asks for a day-end
 * print. It stores the calendar day it ran and announces the outcome. When the hub is unreachable
 * the Z goes into the PendingZQueue instead. Counter wires a simulated clock, a map-backed store,
 * the fake hub and the queue. Settings and paymentPending are read through lambdas, so a test can
 * change them mid-run.
 */
#include "day_hub_fake.h"

#include "base/time_zone.h"
#include "domain/simulated_fiscal_device.h"
#include "fiscal/auto_z.h"
#include "support/map_host.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kuvel;
using namespace kuvel::fiscal;
using namespace std::chrono_literals;
using kuvel::test::FakeHub;

namespace {

// Converts a wall-clock time in the store's time zone into a TimePoint; the dereference needs
// fromLocal to find the time.
TimePoint istanbul(unsigned day, int hour, int minute) { return *fromLocal(2026, 12, day, hour * 60 + minute, storeTimeZone); }

// The simulated register, but its Z fails.
struct ZFailingDevice final : domain::FiscalDevice {
  domain::SimulatedFiscalDevice inner;
  void getCapabilities(domain::DeviceReply<domain::FiscalCapabilities> reply) override { inner.getCapabilities(std::move(reply)); }
  void getStatus(domain::DeviceReply<domain::FiscalStatus> reply) override { inner.getStatus(std::move(reply)); }
  void sale(domain::FiscalSaleRequest request, domain::DeviceReply<domain::FiscalSaleResult> reply) override { inner.sale(std::move(request), std::move(reply)); }
  void queryLastTransaction(domain::DeviceReply<domain::LastTransaction> reply) override { inner.queryLastTransaction(std::move(reply)); }
  void refund(domain::FiscalRefundRequest request, domain::DeviceReply<domain::FiscalSaleResult> reply) override { inner.refund(std::move(request), std::move(reply)); }
  void printXReport(domain::DeviceReply<std::monostate> reply) override { inner.printXReport(std::move(reply)); }
  void printZReport(domain::DeviceReply<domain::ZReportResult> reply) override { reply(domain::DeviceFailure{"Kağıt bitti"}); }
};

struct Counter {
  SimulatedTime time;
  test::MapHost host;
  KeyValueStore store{host};
  FakeHub hub;
  PendingZQueue pending{store, "pos:pending-z"};
  AutoZSettings settings{true, "03:00"};
  bool paymentPending = false;
  std::vector<std::pair<bool, std::string>> notices;
  std::unique_ptr<AutoZ> autoZ;

  Counter(TimePoint start, domain::FiscalDevice& device) : time(start) {
    // The Z post is answered with id z-1 and a matched comparison, and the print with an empty
    // success. Anything else gets nullopt, which the fake treats as an unreachable hub.
    hub.answer = [](const FakeHub::Request& r) -> std::optional<HubAnswer> {
      if (r.path == "/v1/z-reports")
        return test::ok(boost::json::parse(R"({"id":"z-1","comparison":{"status":"MATCHED","ours":{"receiptCount":0,"totalMinor":0},)"
                                           R"("device":{"receiptCount":0,"totalMinor":0},"differenceMinor":0}})"));
      if (r.path == "/v1/print") return test::ok(boost::json::object{});
      return std::nullopt;
    };
    autoZ = std::make_unique<AutoZ>(AutoZ::Parts{time, time, store, "pos-1", device, "fiscal-1", std::nullopt, hub.send(), pending,
                                                 [this] { return settings; }, [this] { return paymentPending; },
                                                 [this](bool ok, const std::string& text) { notices.emplace_back(ok, text); }});
    // Started at construction, so each test only advances time.
    autoZ->start();
  }

  // Counts Z posts from the fake's request log.
  std::size_t zCount() const { return hub.sentTo("/v1/z-reports").size(); }
};

TEST(AutoZ, RunsOnceInItsWindowAfterAPendingPaymentEnds) {
  domain::SimulatedFiscalDevice device;
  Counter counter(istanbul(12, 2, 50), device);
  // 02:50 plus 9 minutes is 02:59, still before the 03:00 window.
  counter.time.advance(9min);
  EXPECT_EQ(counter.zCount(), 0u); // 02:59, before the window

  counter.paymentPending = true;
  counter.time.advance(10min);
  EXPECT_EQ(counter.zCount(), 0u); // 03:09, waiting for the payment
  counter.paymentPending = false;
  counter.time.advance(30s);
  ASSERT_EQ(counter.zCount(), 1u);

  const auto z = counter.hub.sentTo("/v1/z-reports")[0].body;
  EXPECT_EQ(z.at("fiscalDeviceId"), "fiscal-1");
  EXPECT_EQ(z.at("businessDate"), "2026-12-11"); // before 05:00 the night belongs to the evening
  EXPECT_EQ(z.at("result").at("zNo"), "0001");
  const auto print = counter.hub.sentTo("/v1/print");
  ASSERT_EQ(print.size(), 1u);
  // The print asks for the store-wide day-end report and refers to the z-1 id the hub returned.
  EXPECT_EQ(print[0].body, boost::json::parse(R"({"slipType":"DAY_END_REPORT","businessDate":"2026-12-11","scope":"STORE","deviceName":"Kasa","zReportId":"z-1"})"));
  ASSERT_EQ(counter.notices.size(), 1u);
  EXPECT_EQ(counter.notices[0], std::make_pair(true, std::string("Otomatik Z 0001 alındı (03:00).")));
  // The stored key holds the calendar day of the run, not the business date sent with the Z.
  EXPECT_EQ(counter.store.get("pos:pos-1:autoZ:last"), "2026-12-12");

  counter.time.advance(50min); // the rest of the window
  EXPECT_EQ(counter.zCount(), 1u);
  counter.time.advance(24h);
  EXPECT_EQ(counter.zCount(), 2u); // the next day's window
}

TEST(AutoZ, TakenOnlyWhenSwitchedOnWithinTheHour) {
  struct Case {
    int hour, minute;
    std::string time;
    std::size_t zs;
  };
  // A start 40 minutes past 03:00 is inside the hour, 65 minutes past is not. For 23:30 the hour
  // runs past midnight: 23:50 and 00:20 are taken, 00:40 is not.
  const Case cases[] = {{3, 40, "03:00", 1}, {4, 5, "03:00", 0}, {23, 50, "23:30", 1}, {0, 20, "23:30", 1}, {0, 40, "23:30", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + " for " + c.time);
    domain::SimulatedFiscalDevice device;
    Counter counter(istanbul(12, c.hour, c.minute), device);
    counter.settings.time = c.time;
    counter.time.advance(31s);
    EXPECT_EQ(counter.zCount(), c.zs);
  }
}

TEST(AutoZ, AWindowPastMidnightIsTakenOnce) {
  domain::SimulatedFiscalDevice device;
  Counter counter(istanbul(12, 23, 35), device);
  counter.settings.time = "23:30";
  counter.time.advance(1min);
  // The Z is taken at 23:36, and the day is recorded as the calendar day the window opened.
  EXPECT_EQ(counter.zCount(), 1u);
  EXPECT_EQ(counter.store.get("pos:pos-1:autoZ:last"), "2026-12-12");
  counter.time.advance(30min); // 00:06 of the 13th, same window
  EXPECT_EQ(counter.zCount(), 1u);
}

TEST(AutoZ, FailuresAreAnnouncedAndNotRetriedInTheWindow) {
  { // the hub is away: the Z is queued for later
    domain::SimulatedFiscalDevice device;
    Counter counter(istanbul(12, 3, 10), device);
    counter.hub.answer = [](const FakeHub::Request&) { return std::nullopt; };
    counter.time.advance(31s);
    ASSERT_EQ(counter.notices.size(), 1u);
    EXPECT_EQ(counter.notices[0], std::make_pair(false, std::string("Otomatik Z 0001 alındı; mağaza sunucusuna ulaşılamadı, bağlantı gelince gönderilecek.")));
    ASSERT_EQ(counter.pending.entries().size(), 1u);
    EXPECT_EQ(counter.pending.entries()[0].result.zNo, "0001");
    // No print is asked for when the Z itself could not reach the hub.
    EXPECT_TRUE(counter.hub.sentTo("/v1/print").empty());
  }
  { // the register fails: nothing is sent, and the window is not tried again
    ZFailingDevice device;
    Counter counter(istanbul(12, 3, 10), device);
    counter.time.advance(5min);
    ASSERT_EQ(counter.notices.size(), 1u);
    EXPECT_EQ(counter.notices[0], std::make_pair(false, std::string("Otomatik Z alınamadı: Kağıt bitti. Raporlar'dan elle alın.")));
    // A failed register Z sends nothing at all, and 5 minutes in the window bring no second try.
    EXPECT_TRUE(counter.hub.requests.empty());
  }
  { // switched off
    domain::SimulatedFiscalDevice device;
    Counter counter(istanbul(12, 3, 10), device);
    // Switched off, 5 minutes inside the window take no Z.
    counter.settings.enabled = false;
    counter.time.advance(5min);
    EXPECT_EQ(counter.zCount(), 0u);
  }
}

TEST(AutoZ, SettingsReadLeniently) {
  EXPECT_EQ(readAutoZSettings(boost::json::parse(R"({"enabled":true,"time":"22:15"})")), (AutoZSettings{true, "22:15"}));
  // Each field falls back on its own: a non-boolean enabled reads as false, and an out-of-range
  // time as "03:00".
  EXPECT_EQ(readAutoZSettings(boost::json::parse(R"({"enabled":"yes","time":"24:00"})")), (AutoZSettings{false, "03:00"}));
  EXPECT_EQ(readAutoZSettings(nullptr), AutoZSettings{});
}

} // namespace
