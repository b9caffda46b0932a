/*
 * Takes the device from its stored records to a running screen. start loads the store; run then
 * uses the stored pairing (refreshed from the cloud for at most kProfileWait), a one-time
 * command-line pairing, or falls back to the pairing screen. dispatch checks the hub address,
 * starts a ProfileWatcher and calls startDevice, which builds the update scheduler and the runtime
 * for the device type. Asynchronous callbacks carry the generation they started under and do
 * nothing once generation_ has moved on; start, restart and the destructor each advance it. show
 * records the chosen screen and runs the callers that whenBooted queued.
 */
#include "runtime/boot.h"

#include "runtime/hub_address.h"

#include "base/hub_route.h"
#include "base/log.h"
#include "catalog/settings.h"
#include "fiscal/bridge_exchange.h"
#include "runtime/device_types.h"
#include "runtime/local_settings.h"

#include <array>
#include <cstdlib>

namespace json = boost::json;

namespace kuvel::runtime {
namespace {

std::string upperTail(const std::string& text, std::size_t n) {
  // Last n characters uppercased, e.g. an id ending "a1b2c3" gives "A1B2C3" for n of 6; shorter
  // text is kept whole.
  std::string tail = text.size() > n ? text.substr(text.size() - n) : text;
  for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tail;
}

UpdateWindow updateWindowFor(const json::object& pairing) {
  ResolutionContext context;
  context.tenantId = textOr(pairing, "tenantId");
  context.storeId = textOr(pairing, "storeId");
  context.deviceId = textOr(pairing, "deviceId");
  // Resolved for this tenant, store and device from the pairing's ids.
  const auto window = resolveSetting("device.update_window", {}, context);
  const auto* record = window.if_object();
  // Anything but an object falls back to 03:00–05:00.
  if (!record) return {"03:00", "05:00"};
  return {textOr(*record, "start"), textOr(*record, "end")};
}

// A variable of the process environment, when set and not empty.
std::optional<std::string> environmentText(const char* name) {
  const char* value = std::getenv(name);
  // An empty value counts as unset.
  return value && *value ? std::optional<std::string>(value) : std::nullopt;
}

// The caller-ID service of a counter, from CALLERID_URL and CALLERID_TOKEN when both are set.
std::optional<CallerIdDevice> callerIdFromEnvironment() {
  const char* url = std::getenv("CALLERID_URL");
  const char* token = std::getenv("CALLERID_TOKEN");
  // The URL must be non-empty; the token need only be set, and may be empty.
  if (!url || !token || !*url) return std::nullopt;
  return CallerIdDevice{url, token};
}

// The pairing's `orderNumberRange` {start, end}, when it is one.
std::optional<domain::NumberRange> numberRangeOf(const json::object& pairing) {
  const auto* range = pairing.if_contains("orderNumberRange");
  const auto* record = range ? range->if_object() : nullptr;
  if (!record) return std::nullopt;
  const auto* start = record->if_contains("start");
  const auto* end = record->if_contains("end");
  // Both must be int64 values with start ≤ end (equal is allowed); a value held as uint64 or
  // double is refused.
  if (!start || !end || !start->is_int64() || !end->is_int64() || start->get_int64() > end->get_int64()) return std::nullopt;
  return domain::NumberRange{start->get_int64(), end->get_int64()};
}

} // namespace

const char* bootScreenName(BootScreen screen) {
  switch (screen) {
  case BootScreen::BOOTING: return "BOOTING";
  case BootScreen::PAIRING: return "PAIRING";
  case BootScreen::SETTINGS: return "SETTINGS";
  case BootScreen::DEVICE: return "DEVICE";
  case BootScreen::UNSUPPORTED: return "UNSUPPORTED";
  case BootScreen::START_ERROR: return "START_ERROR";
  }
  // Reached only for a value outside the listed enumerators.
  return "BOOTING";
}

json::object pairingSummary(const json::object& pairing) {
  const std::string type = textOr(pairing, "deviceType");
  return {{"deviceType", type},
          {"label", deviceTypeLabel(type)},
          {"deviceName", textOr(pairing, "deviceName")},
          {"storeName", textOr(pairing, "storeName")},
          {"hubUrl", textOr(pairing, "hubUrl")},
          {"deviceNo", upperTail(textOr(pairing, "deviceId"), 6)}};
}

Boot::Boot(BootServices services, std::optional<AutoPair> autoPair)
    : services_(services), autoPair_(std::move(autoPair)), activity_(services.clock), activation_(services.host, services.store, services.clock) {}

Boot::~Boot() {
  ++generation_;
  stopDevice();
}

std::string Boot::type() const { return pairing_ ? textOr(*pairing_, "deviceType") : std::string(); }

void Boot::start() {
  // Each start takes a new generation; the load callback runs with it.
  const auto generation = ++generation_;
  services_.store.load([this, generation] {
    // Set here so that a later restart can run at once instead of waiting for a load.
    loaded_ = true;
    run(generation);
  });
}

// Teardown comes before the new generation is taken; run happens only once the store has loaded.
void Boot::restart(bool tellScreens) {
  stopDevice();
  screen_ = BootScreen::BOOTING;
  pairing_.reset();
  error_.clear();
  const auto generation = ++generation_;
  if (tellScreens && onReload) onReload();
  if (loaded_) run(generation);
}

void Boot::whenBooted(std::function<void()> then) {
  // A chosen screen runs `then` at once; a boot still in progress queues it for show.
  if (screen_ != BootScreen::BOOTING) return then();
  waiting_.push_back(std::move(then));
}

void Boot::show(BootScreen screen) {
  screen_ = screen;
  // exchange empties waiting_ before any callback runs, so each queued callback runs once even if
  // it queues more.
  for (auto& then : std::exchange(waiting_, {})) then();
}

void Boot::run(std::uint64_t generation) {
  // A stored pairing always wins over the command-line pairing.
  if (auto stored = activation_.pairing()) return refreshThenDispatch(generation, std::move(*stored));
  if (!autoPair_) return show(BootScreen::PAIRING);
  // Cleared so that a later restart never pairs again from the command line.
  const AutoPair pair = *std::exchange(autoPair_, std::nullopt);
  activation_.activateDevice(pair.cloudUrl, pair.code, pair.name, pair.hubUrl, [this, generation](sync::ActivationResult result) {
    // A restart during activation makes the result stale, and it is dropped.
    if (generation != generation_) return;
    if (!result.ok) {
      logLine(LogLevel::Warn, "pairing from the command line failed: " + result.message);
      return show(BootScreen::PAIRING);
    }
    dispatch(generation, std::move(result.pairing));
  });
}

void Boot::refreshThenDispatch(std::uint64_t generation, json::object stored) {
  // The first of the cloud's answer and the wait's end decides; the other finds `decided` set.
  auto decided = std::make_shared<bool>(false);
  const auto timer = services_.scheduler.after(kProfileWait, [this, generation, decided, stored] {
    if (std::exchange(*decided, true) || generation != generation_) return;
    // The wait ran out: boot on the stored record; a later cloud answer is ignored.
    dispatch(generation, stored);
  });
  activation_.refreshDeviceProfile(stored, [this, generation, decided, stored, timer](std::optional<json::object> refreshed) {
    if (std::exchange(*decided, true) || generation != generation_) return;
    services_.scheduler.cancel(timer);
    // Falls back to the stored record when the cloud had nothing new.
    dispatch(generation, refreshed ? std::move(*refreshed) : stored);
  });
}

void Boot::dispatch(std::uint64_t generation, json::object pairing) {
  pairing_ = std::move(pairing);
  // No hub address: the settings screen, with pairing_ kept for it to show.
  if (textOr(*pairing_, "hubUrl").empty()) return show(BootScreen::SETTINGS);
  if (isSecureHubAddress(textOr(*pairing_, "hubUrl"))) {
    // The cloud (or an older version) gave an address this device cannot reach: say so, and let
    // the settings mend it.
    error_ = kSecureHubRefused;
    return show(BootScreen::START_ERROR);
  }
  // The record as started; the watcher compares cloud refreshes against this copy.
  const json::object started = *pairing_;
  watcher_ = std::make_unique<ProfileWatcher>(
      services_.scheduler, activity_,
      [this, started](std::function<void(bool)> changed) {
        // changed(true) whenever the cloud returned a record.
        activation_.refreshDeviceProfile(started, [changed](std::optional<json::object> refreshed) { changed(refreshed.has_value()); });
      },
      [this, generation] {
        // Not from inside the watcher's own tick: the restart destroys the watcher.
        services_.scheduler.after(Millis{0}, [this, generation] {
          // Drops a restart queued under a generation that has already been replaced.
          if (generation == generation_) restart(true);
        });
      });
  // The watcher keeps running when startDevice throws below, so a profile change can still restart
  // the device from START_ERROR.
  watcher_->start();
  try {
    startDevice(*pairing_);
  } catch (const std::exception& e) {
    logLine(LogLevel::Error, std::string("start: ") + e.what());
    // Drops a half-built runtime, so runtime() and configured() report none.
    runtime_.reset();
    error_ = e.what();
    return show(BootScreen::START_ERROR);
  }
}

void Boot::startDevice(const json::object& pairing) {
  const auto settings = readLocalSettings(services_.store);
  const bool wanted = autostart(settings);
  // Writes the autostart setting only when it differs from what the shell reports.
  if (services_.shell.startAtLogOnEnabled() != wanted) {
    if (const auto failure = services_.shell.setStartAtLogOn(wanted); !failure.empty()) logLine(LogLevel::Warn, "autostart: " + failure);
  }
  // Built before the type is checked, so even an unsupported type keeps an update scheduler.
  updates_ = std::make_unique<UpdateScheduler>(services_.host, services_.scheduler, services_.clock, activity_, updateWindowFor(pairing),
                                               updateAddress(textOr(pairing, "cloudUrl")));
  updates_->start();

  const std::string type = textOr(pairing, "deviceType");
  if (type == "POS") {
    startSaleRuntime(pairing, true);
  } else if (type == "WAITER_HANDHELD") {
    startSaleRuntime(pairing, false);
  } else if (type == "KIOSK") {
    if (kioskFullscreen(settings)) {
      fullScreen(true);
      // The lock is a host command; a failure is only logged and the kiosk still starts.
      services_.host.call("kiosk_lock", {{"on", true}}, [](CommandOutcome outcome) {
        if (!outcome.ok()) logLine(LogLevel::Warn, "kiosk lock: " + outcome.error);
      });
    }
    startKioskRuntime(pairing, settings);
  } else if (type == "KDS" || type == "ORDER_STATUS_BOARD") {
    startKitchenRuntime(pairing, kitchenChoiceFor(type, settings));
    if (kioskFullscreen(settings)) fullScreen(true);
  } else {
    // Returns before the DEVICE screen, so show runs only once.
    return show(BootScreen::UNSUPPORTED);
  }
  show(BootScreen::DEVICE);
}

void Boot::startKitchenRuntime(const json::object& pairing, KitchenChoice choice) {
  const auto settings = deviceSettingsFrom(pairing);
  const std::array required{settings.hubUrl, settings.tenantId, settings.storeId, settings.deviceId, settings.deviceKey};
  for (const auto& value : required) {
    // Any empty value leaves runtime_ null, so configured() is false.
    if (value.empty()) return; // the device's screen says it is not configured
  }
  auto runtime = std::make_unique<KitchenRuntime>(services_.http, services_.scheduler, services_.clock, services_.store, settings, std::move(choice));
  runtime->onLinkStatus([this](const json::object& status) {
    if (onLinkStatus) onLinkStatus(status);
  });
  // Kept because the runtime is moved into runtime_ before start, so callbacks during start
  // already find runtime_ set.
  auto* started = runtime.get();
  runtime_ = std::move(runtime);
  started->start([this] {
    if (kitchenChanged) kitchenChanged();
  });
}

void Boot::startSaleRuntime(const json::object& pairing, bool counter) {
  const auto settings = deviceSettingsFrom(pairing);
  SaleRuntimeServices services{services_.http, services_.host, services_.scheduler, services_.clock, services_.store,
                               services_.dataFolder, callerIdFromEnvironment(), fiscal::directHttp(services_.http), services_.offCore};
  std::unique_ptr<SaleRuntime> runtime =
      counter ? createPosRuntime(std::move(services), settings, numberRangeOf(pairing)) : createWaiterRuntime(std::move(services), settings);
  // The factories give null when the settings are not enough to build a runtime.
  if (!runtime) return; // the device's screen says it is not configured
  runtime->onLinkStatus([this](const json::object& status) {
    if (onLinkStatus) onLinkStatus(status);
  });
  auto* started = runtime.get();
  runtime_ = std::move(runtime);
  started->start(saleEvents);
}

// A kiosk always has a runtime: without a hub link it works alone. STAFF_PIN, BRIDGE_URL and
// BRIDGE_TOKEN come from the process environment when set.
void Boot::startKioskRuntime(const json::object& pairing, const json::object& localSettings) {
  KioskEnv env{deviceSettingsFrom(pairing), environmentText("STAFF_PIN"), std::nullopt};
  // A bridge only when BRIDGE_URL is set; a missing token becomes empty.
  if (const auto url = environmentText("BRIDGE_URL")) env.bridge = fiscal::BridgeEndpoint{fiscal::cleanBridgeUrl(*url), environmentText("BRIDGE_TOKEN").value_or("")};
  KioskOptions options;
  options.printer = localPrinter(localSettings);
  // Device fiscal settings are read only when the local settings hold a "fiscal" key.
  if (const auto* fiscal = localSettings.if_contains("fiscal")) options.deviceFiscal = fiscal::readDeviceFiscal(*fiscal);
  kiosk_ = std::make_unique<KioskRuntime>(KioskServices{services_.host, services_.store, services_.http, services_.scheduler, services_.clock, services_.offCore},
                                          std::move(env), std::move(options));
  kiosk_->onLinkStatus([this](const json::object& status) {
    if (onLinkStatus) onLinkStatus(status);
  });
  kiosk_->start();
  // Called after start, so the screens follow a runtime that is already running.
  if (onKioskStarted) onKioskStarted(*kiosk_);
}

void Boot::fullScreen(bool on) {
  // Window decorations are hidden exactly while the window is full screen.
  services_.shell.setDecorations(!on);
  services_.shell.setFullScreen(on);
}

// Only the window changes; a kiosk lock set by startDevice is not touched.
void Boot::settingsOpened() { fullScreen(false); }

void Boot::stopDevice() {
  // The watcher goes first, so it cannot restart the device while the rest is torn down.
  watcher_.reset();
  updates_.reset();
  runtime_.reset();
  kiosk_.reset();
}

} // namespace kuvel::runtime
