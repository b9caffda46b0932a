// Boot against a recording host: which screen a stored pairing leads to, and what the device's
// window, lock and timers do on the way.
#include "base/base64.h"
#include "base/ed25519.h"
#include "runtime/boot.h"
#include "runtime/hub_address.h"
#include "runtime/local_settings.h"
#include "runtime/recording_host.h"

#include <boost/asio/io_context.hpp>
#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::runtime;
using namespace std::chrono_literals;
namespace json = boost::json;

namespace {

// Records each window and start-up change as a text step; start at log-on is kept in autostart, so
// later reads return the last value set.
struct RecordingShell final : ShellFacilities {
  bool autostart = false;
  std::vector<std::string> steps;
  bool startAtLogOnEnabled() override { return autostart; }
  std::string setStartAtLogOn(bool enabled) override {
    autostart = enabled;
    steps.push_back(enabled ? "autostart on" : "autostart off");
    return {};
  }
  void exitProcess(int) override {}
  void setDecorations(bool decorated) override { steps.push_back(decorated ? "decorations on" : "decorations off"); }
  void setFullScreen(bool on) override { steps.push_back(on ? "full screen on" : "full screen off"); }
};

// Builds a stored pairing record with a freshly generated Ed25519 private key in base64url, so the
// key is readable; the type and hub address vary per case.
json::object pairing(const std::string& type, const std::string& hubUrl = "http://127.0.0.1:8787") {
  const auto keys = generateEd25519();
  return {{"deviceId", "0192f5a0-0000-7000-8000-00000000abcd"}, {"deviceType", type}, {"tenantId", "tenant-demo"},
          {"storeId", "store-1"}, {"storeName", "Demo Şube"}, {"hubUrl", hubUrl}, {"qrKey", "cXIta2V5"},
          {"orderNumberRange", nullptr}, {"deviceName", "Kasa 1"}, {"cloudUrl", "http://127.0.0.1:8790"},
          {"privateKey", base64UrlEncode(keys.privatePkcs8)}, {"pairedAt", "2026-03-10T09:00:00.000Z"}};
}

// One simulated device. boot is declared last, so it is constructed after the host, shell, store,
// HTTP client and clock it is given.
struct Device {
  test::RecordingHost host;
  RecordingShell shell;
  boost::asio::io_context io; // never run: hub traffic stays queued
  HttpClient http{io};
  SimulatedTime time;
  KeyValueStore store{host};
  Boot boot{{host, shell, store, http, time, time}};

  explicit Device(std::optional<json::object> record = std::nullopt, std::optional<json::object> settings = std::nullopt) {
    // The cloud request fails by default, so boot works from the stored record alone unless a test
    // clears this.
    host.failures["http_request"] = "bulut yok";
    // Records are written serialised under the keys boot reads, before boot starts.
    if (record) host.disk["device:pairing"] = json::serialize(*record);
    if (settings) host.disk[kSettingsKey] = json::serialize(*settings);
  }
  // start queues host work, and settle lets it finish before the screen is read.
  BootScreen booted() {
    boot.start();
    host.settle();
    return boot.screen();
  }
};

} // namespace

TEST(Boot, TheStoredRecordDecidesTheScreen) {
  auto unreadableKey = pairing("POS");
  unreadableKey["privateKey"] = "kırık";
  // Each record goes through a fresh Device: an empty hub address leads to settings, an unknown
  // type is unsupported, and a bad key or an https hub stops the boot with an error.
  const struct {
    const char* what;
    std::optional<json::object> record;
    BootScreen screen;
  } cases[] = {
      {"no record", std::nullopt, BootScreen::PAIRING},
      {"no hub address", pairing("POS", ""), BootScreen::SETTINGS},
      {"counter", pairing("POS"), BootScreen::DEVICE},
      {"kitchen display", pairing("KDS"), BootScreen::DEVICE},
      {"a type this app does not open", pairing("SCALE"), BootScreen::UNSUPPORTED},
      {"a key that cannot be read", unreadableKey, BootScreen::START_ERROR},
      {"a hub behind https, which this device cannot reach", pairing("POS", "https://hub.magaza.local:8787"), BootScreen::START_ERROR},
  };
  for (const auto& c : cases) {
    Device device(c.record);
    EXPECT_EQ(device.booted(), c.screen) << c.what;
  }
  Device broken(unreadableKey);
  broken.booted();
  // The two start errors are told apart by their messages.
  EXPECT_EQ(broken.boot.error(), "Cihaz anahtarı okunamadı; cihazı yeniden eşleştirin.");
  Device secure(pairing("POS", "https://hub.magaza.local:8787"));
  secure.booted();
  EXPECT_EQ(secure.boot.error(), kSecureHubRefused);
  EXPECT_EQ(secure.boot.runtime(), nullptr) << "no runtime waits for a hub it cannot reach";
  Device unreadable;
  // Text that is not JSON is treated like a missing record.
  unreadable.host.disk["device:pairing"] = "{yarım";
  EXPECT_EQ(unreadable.booted(), BootScreen::PAIRING) << "an unreadable record counts as none";
}

TEST(Boot, ACounterStartsItsRuntimeAndStartAtLogOnFollowsTheSettings) {
  Device device(pairing("POS"));
  ASSERT_EQ(device.booted(), BootScreen::DEVICE);
  ASSERT_NE(device.boot.runtime(), nullptr);
  // A counter's runtime has its live link and upload parts set up.
  EXPECT_NE(device.boot.runtime()->liveLink(), nullptr);
  EXPECT_NE(device.boot.runtime()->upload(), nullptr);
  // Only autostart is switched on; the window is left as it is, and no kiosk lock is asked for.
  EXPECT_EQ(device.shell.steps, std::vector<std::string>{"autostart on"});
  EXPECT_TRUE(device.host.named("kiosk_lock").empty());

  auto noQrKey = pairing("POS");
  noQrKey.erase("qrKey");
  Device unconfigured(noQrKey);
  EXPECT_EQ(unconfigured.booted(), BootScreen::DEVICE);
  EXPECT_FALSE(unconfigured.boot.configured()) << "a counter needs all six settings";
}

TEST(Boot, AKioskTakesFullScreenAndTheLockOnlyWhenItsSettingsSaySo) {
  // Runs once with kioskFullscreen on and once with it off.
  for (bool full : {true, false}) {
    auto settings = defaultLocalSettings();
    settings["kioskFullscreen"] = full;
    Device kiosk(pairing("KIOSK"), settings);
    ASSERT_EQ(kiosk.booted(), BootScreen::DEVICE);
    const auto locks = kiosk.host.named("kiosk_lock");
    if (!full) {
      EXPECT_TRUE(locks.empty());
      EXPECT_EQ(kiosk.shell.steps, std::vector<std::string>{"autostart on"});
      continue;
    }
    // With full screen on, one kiosk_lock call is made with on=true, and the shell drops
    // decorations before going full screen.
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].args.at("on"), true);
    EXPECT_EQ(kiosk.shell.steps, (std::vector<std::string>{"autostart on", "decorations off", "full screen on"}));

    // Opening the settings leaves full screen but makes no further lock call.
    kiosk.boot.settingsOpened();
    EXPECT_EQ(kiosk.shell.steps.back(), "full screen off");
    EXPECT_EQ(kiosk.host.named("kiosk_lock").size(), 1u) << "opening the settings leaves the lock on";
  }
}

TEST(Boot, ASilentCloudHoldsTheBootForFourSecondsAtMost) {
  Device device(pairing("POS"));
  device.host.failures.erase("http_request");
  // The cloud request now neither fails nor answers, so only the time limit can end the boot.
  device.host.silent.insert("http_request");
  device.boot.start();
  device.host.settle();
  // Still booting after host work settles, because the cloud has not answered.
  EXPECT_EQ(device.boot.screen(), BootScreen::BOOTING);
  bool told = false;
  device.boot.whenBooted([&] { told = true; });
  // whenBooted fires at exactly 4000 ms of simulated time, not one millisecond before.
  device.time.advance(3999ms);
  EXPECT_FALSE(told);
  device.time.advance(1ms);
  EXPECT_TRUE(told);
  EXPECT_EQ(device.boot.screen(), BootScreen::DEVICE);
}

TEST(Boot, AProfileChangeFromTheCloudIsBootedWith) {
  Device device(pairing("POS"));
  device.host.failures.erase("http_request");
  // The cloud answers with a new type and name, and boot adopts both before choosing the screen.
  device.host.answers["http_request"] = json::object{{"status", 200}, {"body", R"({"deviceType":"KIOSK","name":"Giriş"})"}};
  ASSERT_EQ(device.booted(), BootScreen::DEVICE);
  EXPECT_EQ(device.boot.type(), "KIOSK");
  EXPECT_EQ(device.boot.pairing()->at("deviceName"), "Giriş");
  // The device now acts as a kiosk and takes the lock.
  EXPECT_EQ(device.host.named("kiosk_lock").size(), 1u);
}

TEST(Boot, ARestartBootsAgainFromWhatIsStored) {
  Device device(pairing("POS"));
  ASSERT_EQ(device.booted(), BootScreen::DEVICE);
  // Forgets the stored pairing, so the restart below finds no record.
  device.boot.activation().forgetPairing();
  bool reloadPushed = false;
  device.boot.onReload = [&] { reloadPushed = true; };
  // restart(true) calls onReload, then boots again from storage, ending on PAIRING with no runtime
  // and no pairing.
  device.boot.restart(true);
  device.host.settle();
  EXPECT_TRUE(reloadPushed);
  EXPECT_EQ(device.boot.screen(), BootScreen::PAIRING);
  EXPECT_EQ(device.boot.runtime(), nullptr);
  EXPECT_FALSE(device.boot.pairing());
}

TEST(Boot, ThePairingSummaryCarriesNoKeys) {
  const auto summary = pairingSummary(pairing("WAITER_HANDHELD"));
  EXPECT_EQ(summary.at("label"), "Garson terminali");
  // The device number is the last six characters of the device id in upper case: ...00abcd gives
  // 00ABCD.
  EXPECT_EQ(summary.at("deviceNo"), "00ABCD");
  // Neither the private key nor the QR key is copied into the summary.
  for (const char* secret : {"privateKey", "qrKey"}) EXPECT_FALSE(summary.contains(secret)) << secret;
}
