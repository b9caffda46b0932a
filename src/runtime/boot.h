#pragma once
// Boot of the device: the pairing record, a profile refresh from the cloud (at most 4 s), then the
// screen the device shows: pairing for a new device, the settings when the hub address is missing,
// the device's own screen with its runtime, timers and window, or the unsupported type. A restart
// (after pairing, saved settings, unpairing, or a profile change the watcher saw) tears all of it
// down and boots again from the stored records.
#include "base/clock.h"
#include "base/host_port.h"
#include "base/http_client.h"
#include "base/key_value_store.h"
#include "base/shell_facilities.h"
#include "runtime/activity_clock.h"
#include "runtime/hub_runtime.h"
#include "runtime/kiosk_runtime.h"
#include "runtime/kitchen_runtime.h"
#include "runtime/pos_runtime.h"
#include "runtime/profile_watcher.h"
#include "runtime/update_scheduler.h"
#include "sync/activation.h"

#include "base/off_core.h"

#include <boost/json/object.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::runtime {

enum class BootScreen { BOOTING, PAIRING, SETTINGS, DEVICE, UNSUPPORTED, START_ERROR };
const char* bootScreenName(BootScreen screen);

struct BootServices {
  HostPort& host;
  ShellFacilities& shell;
  KeyValueStore& store;
  HttpClient& http;
  Scheduler& scheduler;
  const Clock& clock;
  std::optional<std::filesystem::path> dataFolder = std::nullopt; // the counter's replica lives here
  OffCore offCore = {}; // where PINs are checked, away from the core thread
};

// Pairing from the command line, done once when the device starts unpaired.
struct AutoPair {
  std::string code;
  std::string cloudUrl;
  std::string hubUrl;
  std::string name;
};

// The pairing record as screens may see it: no keys.
boost::json::object pairingSummary(const boost::json::object& pairing);

class Boot {
public:
  static constexpr Millis kProfileWait{4000};

  explicit Boot(BootServices services, std::optional<AutoPair> autoPair = std::nullopt);
  ~Boot();
  Boot(const Boot&) = delete;
  Boot& operator=(const Boot&) = delete;

  // Loads the key-value store, then boots.
  void start();
  // Tears the device down and boots again; `tellScreens` pushes a reload to the screens at once.
  void restart(bool tellScreens);
  // Runs `then` once the boot in progress has chosen its screen (at once when it has).
  void whenBooted(std::function<void()> then);

  BootScreen screen() const { return screen_; }
  // The record this boot runs with (refreshed when the cloud had news).
  const std::optional<boost::json::object>& pairing() const { return pairing_; }
  const std::string& error() const { return error_; }
  // Whether the device's runtime could be built from its settings (a device screen only).
  bool configured() const { return runtime_ != nullptr || type() == "KIOSK"; }
  std::string type() const;
  HubRuntime* runtime() { return runtime_.get(); }
  // The counter's or the waiter's runtime, when this device is one.
  SaleRuntime* saleRuntime() { return dynamic_cast<SaleRuntime*>(runtime_.get()); }
  // The kitchen display's or order board's runtime, when this device is one.
  KitchenRuntime* kitchenRuntime() { return dynamic_cast<KitchenRuntime*>(runtime_.get()); }
  // The kiosk's runtime, when this device is one.
  KioskRuntime* kioskRuntime() { return kiosk_.get(); }

  ActivityClock& activity() { return activity_; }
  sync::Activation& activation() { return activation_; }

  // The settings screen opens: the window leaves full screen (a kiosk lock stays on).
  void settingsOpened();

  std::function<void(const boost::json::object& status)> onLinkStatus;
  std::function<void()> onReload;
  // What a counter or waiter runtime tells the screens.
  SaleRuntimeEvents saleEvents;
  // What a kitchen display or board shows may have changed.
  std::function<void()> kitchenChanged;
  // Called with each kiosk runtime once it has started, so the screens can follow it.
  std::function<void(KioskRuntime&)> onKioskStarted;

private:
  void run(std::uint64_t generation);
  void refreshThenDispatch(std::uint64_t generation, boost::json::object stored);
  void dispatch(std::uint64_t generation, boost::json::object pairing);
  void startDevice(const boost::json::object& pairing);
  void startSaleRuntime(const boost::json::object& pairing, bool counter);
  void startKitchenRuntime(const boost::json::object& pairing, KitchenChoice choice);
  void startKioskRuntime(const boost::json::object& pairing, const boost::json::object& localSettings);
  void fullScreen(bool on);
  void show(BootScreen screen);
  void stopDevice();

  BootServices services_;
  std::optional<AutoPair> autoPair_;
  ActivityClock activity_;
  sync::Activation activation_;
  BootScreen screen_ = BootScreen::BOOTING;
  std::optional<boost::json::object> pairing_;
  std::string error_;
  std::uint64_t generation_ = 0;
  bool loaded_ = false;
  std::vector<std::function<void()>> waiting_;
  std::unique_ptr<ProfileWatcher> watcher_;
  std::unique_ptr<UpdateScheduler> updates_;
  std::unique_ptr<HubRuntime> runtime_;
  std::unique_ptr<KioskRuntime> kiosk_;
};

} // namespace kuvel::runtime
