// The waiter handheld's runtime while its hub cannot be reached: its checks take numbers from the
// waiter's own range and its events name the waiter channel.
#include "base/base64.h"
#include "base/ed25519.h"
#include "fiscal/bridge_exchange.h"
#include "runtime/pos_runtime.h"
#include "support/map_host.h"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::runtime;

namespace {

// Member order matters: io comes before http and host before store. The store is loaded and
// settled before the runtime is created on top of it.
struct Waiter {
  boost::asio::io_context io;
  HttpClient http{io};
  test::MapHost host;
  KeyValueStore store{host};
  SimulatedTime time{std::chrono::system_clock::now()};
  std::unique_ptr<SaleRuntime> runtime;

  explicit Waiter(std::map<std::string, std::string> disk = {}) {
    host.disk = std::move(disk);
    store.load([] {});
    host.settle();
    // Nothing listens on port 1: every hub request fails at once.
    const DeviceSettings settings{"http://127.0.0.1:1", "tenant-demo", "store-1", "0192f5a0-0000-7000-8000-00000000beef",
                                  base64UrlEncode(generateEd25519().privatePkcs8), ""};
    runtime = createWaiterRuntime({http, host, time, time, store, std::nullopt, std::nullopt, fiscal::directHttp(http)}, settings);
    runtime->start({});
  }

  // Opens a dine-in check at table-1, then pumps io, the host and 50 ms of simulated time per
  // step, for at most 400 steps (20 s), until the callback fires. It returns -1 on a timeout, a
  // failed result or no current check. It releases the check so the next call opens a new one.
  std::int64_t open() {
    std::optional<domain::SessionResult> result;
    runtime->session().openCheck({ServiceType::DINE_IN, "table-1", std::nullopt}, [&](domain::SessionResult r) { result = std::move(r); });
    for (int step = 0; step < 400 && !result; ++step) {
      io.restart();
      io.run_for(std::chrono::milliseconds(1));
      host.settle();
      time.advance(std::chrono::milliseconds(50));
    }
    if (!result || !result->ok || !runtime->session().current()) return -1;
    const auto number = runtime->session().current()->displayNumber;
    runtime->session().release();
    return number;
  }
};

TEST(WaiterRuntime, NumbersItsChecksInItsOwnRangeOnTheWaiterChannel) {
  Waiter w;
  ASSERT_NE(w.runtime, nullptr);
  EXPECT_FALSE(w.runtime->isCounter());
  // With the hub unreachable, the waiter's first check is numbered 940 and the next 941.
  EXPECT_EQ(w.open(), 940);
  EXPECT_EQ(w.open(), 941);

  const auto& entries = w.runtime->outbox()->entries();
  ASSERT_FALSE(entries.empty());
  int opened = 0;
  for (const auto& entry : entries) {
    if (entry.event.envelope().type != "CHECK_OPENED") continue;
    ++opened;
    // Each CHECK_OPENED event's JSON must name the WAITER channel. Other event types are skipped.
    EXPECT_NE(entry.event.json().find(R"("channel":"WAITER")"), std::string::npos) << entry.event.json();
  }
  EXPECT_EQ(opened, 2);
  // Outbox entries are stored under the waiter prefix, the device id and the sequence number.
  EXPECT_TRUE(w.host.disk.contains("waiter:0192f5a0-0000-7000-8000-00000000beef:outbox:1")) << "kept under the waiter's own keys";
}

// A number that lagged behind the outbox (a device of the version that wrote them apart) must not
// be taken again.
TEST(WaiterRuntime, NumbersContinueFromTheLargerOfTheStoredNumberAndTheOutbox) {
  const std::string keys = "waiter:0192f5a0-0000-7000-8000-00000000beef:";
  std::map<std::string, std::string> disk;
  {
    Waiter before;
    before.open();
    before.open();
    before.host.settle();
    disk = before.host.disk;
  }
  std::int64_t newest = 0;
  // substr skips the prefix and the 7 characters of "outbox:", which leaves the sequence number;
  // the largest one is kept.
  for (const auto& [key, value] : disk) {
    if (key.starts_with(keys + "outbox:")) newest = std::max<std::int64_t>(newest, std::stoll(key.substr(keys.size() + 7)));
  }
  ASSERT_GT(newest, 1);
  // Puts the stored counter back to 1, behind the outbox, so the runtime has to take the larger of
  // the two.
  disk[keys + "lastDeviceSeq"] = "1";
  Waiter after(disk);
  after.open();
  std::vector<std::int64_t> taken;
  for (const auto& entry : after.runtime->outbox()->entries()) taken.push_back(entry.event.envelope().deviceSeq);
  ASSERT_GT(taken.back(), newest) << "the new check was opened";
  // The deviceSeq values must run 1, 2, 3 and so on in outbox order.
  for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], static_cast<std::int64_t>(i) + 1) << "no number taken twice, none skipped";
}

// A waiter runtime with an empty device id gives nullptr. A counter runtime with an empty last
// field (the QR key) gives nullptr, while the waiter accepts an empty one.
TEST(WaiterRuntime, NeedsEverySettingButTheQrKey) {
  boost::asio::io_context io;
  HttpClient http{io};
  test::MapHost host;
  KeyValueStore store{host};
  SimulatedTime time;
  const std::string key = base64UrlEncode(generateEd25519().privatePkcs8);
  const SaleRuntimeServices services{http, host, time, time, store, std::nullopt, std::nullopt, fiscal::directHttp(http)};
  EXPECT_EQ(createWaiterRuntime(services, {"http://127.0.0.1:1", "tenant-demo", "store-1", "", key, ""}), nullptr);
  EXPECT_EQ(createPosRuntime(services, {"http://127.0.0.1:1", "tenant-demo", "store-1", "device-1", key, ""}, std::nullopt), nullptr)
      << "the counter needs its QR key";
}

} // namespace
