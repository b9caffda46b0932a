// Enrolment against the development hub's cloud routes, through the host's real HTTP relay.
#include "app/core_host_port.h"
#include "host/command_table.h"
#include "host/device_commands.h"
#include "host/host_commands.h"
#include "host/worker_pool.h"
#include "support/devhub_fixture.h"
#include "support/map_host.h"
#include "sync/activation.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::sync;
using kuvel::test::Hub;
using kuvel::test::runUntil;
namespace json = boost::json;

namespace {

// Wires one device's activation to a real command table, so activation requests travel through the
// host's HTTP relay to the hub. Members build in declaration order, so each part exists before the
// one that takes it.
struct Enrolling {
  Hub& hub;
  host::WorkerPool workers{2};
  host::CommandTable commands{workers};
  app::CoreHostPort port{commands, hub.io};
  KeyValueStore store{port};
  SystemClock clock;
  Activation activation{port, store, clock};

  explicit Enrolling(Hub& h) : hub(h) {
    host::addDeviceCommands(commands, host::updateSettingsForThisProgram());
    commands.add("device_platform", host::CommandTable::Runs::Immediately, [](const host::Args&) -> json::value { return host::platformName(); });
    // Writes accepted by the store land in the disk map, which lets the tests check what was
    // persisted; the lambda reads disk only when called, after construction.
    commands.add("storage_commit", host::CommandTable::Runs::Immediately, [this](const host::Args& args) -> json::value {
      test::applyStorageWrite(disk, "storage_commit", json::object{{"changes", args.array("changes")}});
      return nullptr;
    });
  }
  std::map<std::string, std::string> disk;

  // Drives the hub's io loop until the callback fires; if it never does, the caller gets a failed
  // result with the message "no result" instead of an exception.
  ActivationResult activate(const std::string& cloud, const std::string& code, const std::string& hubUrl = "") {
    std::optional<ActivationResult> result;
    // The device name is passed with surrounding spaces; the first test expects the stored record
    // to hold it trimmed, "Kasa 1".
    activation.activateDevice(cloud, code, "  Kasa 1 ", hubUrl, [&](ActivationResult r) { result = std::move(r); });
    runUntil(hub.io, [&] { return result.has_value(); });
    return result.value_or(ActivationResult{false, {}, "no result"});
  }
};

// Throws through boost::json if the field is missing or is not a string, which fails the test at
// the point of the bad field.
std::string text(const json::object& o, const char* name) { return std::string(o.at(name).as_string()); }

} // namespace

TEST(Activation, PairsWithACodeTypedLooselyAndStoresTheRecord) {
  Hub hub;
  Enrolling device(hub);
  std::string code = hub.server.issueCodes("POS").front();
  // Lower-casing the issued code, with a trailing space and extra slashes on the cloud URL below,
  // checks that activation normalises what was typed.
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto result = device.activate(hub.base + "///", code + " ");
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(text(result.pairing, "deviceType"), "POS");
  EXPECT_EQ(text(result.pairing, "deviceName"), "Kasa 1");
  EXPECT_EQ(text(result.pairing, "cloudUrl"), hub.base);
  EXPECT_EQ(text(result.pairing, "hubUrl"), "") << "no typed hub and none in the answer";
  EXPECT_EQ(text(result.pairing, "privateKey").size(), 64u);
  EXPECT_EQ(hub.store.device(text(result.pairing, "deviceId"))->platform, "LINUX");
  ASSERT_TRUE(device.disk.contains("device:pairing")) << "on disk before it was reported";
  EXPECT_EQ(json::parse(device.disk.at("device:pairing")), json::value(result.pairing));

  // Reusing the same code must be refused by the cloud rather than pairing twice.
  const auto again = device.activate(hub.base, code);
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.message, "Bu kod daha önce kullanılmış; yeni kod üretin.");
  const auto typedHub = device.activate(hub.base, hub.server.issueCodes("KIOSK").front(), " http://10.0.0.5:8790// ");
  EXPECT_EQ(text(typedHub.pairing, "hubUrl"), "http://10.0.0.5:8790");
}

TEST(Activation, AnUnreachableCloudLeavesTheDeviceUnpaired) {
  Hub hub;
  Enrolling device(hub);
  std::string gone;
  {
    // The hub goes out of scope at the brace, so its address points at a closed port.
    Hub closed;
    gone = closed.base;
  }
  const auto result = device.activate(gone, "ABCD2345");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message.rfind("Buluta ulaşılamadı: ", 0), 0u) << result.message;
  EXPECT_FALSE(device.disk.contains("device:pairing"));
}

TEST(Activation, TheProfileRefreshTakesANewRangeButNotANewNameAlone) {
  Hub hub;
  Enrolling device(hub);
  auto pairing = device.activate(hub.base, hub.server.issueCodes("POS").front()).pairing;
  // Clearing the range makes the cloud's range differ, so the refresh reports a change.
  pairing["orderNumberRange"] = nullptr;
  // Outer optional: an answer arrived; inner optional: the profile changed and a new record was
  // returned.
  std::optional<std::optional<json::object>> refreshed;
  device.activation.refreshDeviceProfile(pairing, [&](std::optional<json::object> r) { refreshed = std::move(r); });
  runUntil(hub.io, [&] { return refreshed.has_value(); });
  ASSERT_TRUE(refreshed && *refreshed);
  EXPECT_EQ((**refreshed).at("orderNumberRange"), json::parse(R"({"start":100,"end":199})"));

  auto same = **refreshed;
  same["deviceName"] = "Eski ad";
  // Reset so the wait below blocks until the second refresh answers, not the first.
  refreshed.reset();
  device.activation.refreshDeviceProfile(same, [&](std::optional<json::object> r) { refreshed = std::move(r); });
  runUntil(hub.io, [&] { return refreshed.has_value(); });
  EXPECT_FALSE(*refreshed) << "the same type and range is no change";
}
