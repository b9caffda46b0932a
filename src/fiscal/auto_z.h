#pragma once
// The counter's automatic Z: every 30 seconds it looks whether the configured time has come (in the
// store's time zone), takes the Z once for that window, stores it on the hub (or queues it) and has
// the hub print the day-end report. A payment still running on the register is waited for.
#include "base/clock.h"
#include "base/hub_route.h"
#include "base/key_value_store.h"
#include "domain/fiscal_device.h"
#include "fiscal/z_pending_queue.h"

#include <boost/json/value.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kuvel::fiscal {

struct AutoZSettings {
  bool enabled = false;
  std::string time = "03:00"; // HH:MM
  bool operator==(const AutoZSettings&) const = default;
};

// The counter settings' `autoZ`: enabled only when stored true; a time that is not HH:MM
// (00:00–23:59) gives "03:00".
AutoZSettings readAutoZSettings(const boost::json::value& autoZ);

inline constexpr Millis kAutoZInterval{30000};

class AutoZ {
public:
  struct Parts {
    const Clock& clock;
    Scheduler& scheduler;
    KeyValueStore& store;
    std::string deviceId;
    domain::FiscalDevice& fiscal;
    std::string fiscalDeviceId;
    std::optional<std::string> deviceSerial;
    HubSend hub;
    PendingZQueue& pending; // the counter's
    std::function<AutoZSettings()> settings;
    std::function<bool()> paymentPending; // the current check has a payment pending or unknown
    std::function<void(bool ok, const std::string& text)> announce;
  };

  explicit AutoZ(Parts parts);
  ~AutoZ();
  AutoZ(const AutoZ&) = delete;
  AutoZ& operator=(const AutoZ&) = delete;

  void start();
  void stop();
  // One look at the clock; the timer calls it.
  void check();
  bool running() const { return running_; }

  // Where the local date of the last window taken is kept.
  std::string lastKey() const { return "pos:" + parts_.deviceId + ":autoZ:last"; }

private:
  void schedule();
  void run(const std::string& time);
  void finish(bool ok, const std::string& text);

  Parts parts_;
  HubCaller hub_;
  std::optional<Scheduler::TimerId> timer_;
  bool running_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kuvel::fiscal
