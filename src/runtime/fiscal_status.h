#pragma once
// The counter tells the hub what fiscal device it works with and how that device is: 5 s after
// start, every 5 minutes, and 3 s after each configuration change (one report at a time).
#include "base/clock.h"
#include "base/hub_route.h"
#include "domain/cashier_records.h"

#include <boost/json/object.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace kuvel::runtime {

inline constexpr Millis kFiscalStatusFirst{5000};
inline constexpr Millis kFiscalStatusInterval{300'000};
inline constexpr Millis kFiscalStatusAfterChange{3000};
inline constexpr const char* kAppVersion = "0.1.0";

// The body of POST /v1/fiscal/report from the counter's `fiscal` configuration and the device's
// snapshot. No token or key goes into it.
boost::json::object fiscalStatusReport(const boost::json::value& fiscalConfig, const domain::FiscalSnapshot& snapshot);

boost::json::value fiscalStatusJson(const std::optional<domain::FiscalStatus>& status);
boost::json::value capabilitiesJson(const std::optional<domain::FiscalCapabilities>& capabilities);

class FiscalStatusReporter {
public:
  struct Parts {
    Scheduler& scheduler;
    HubSend hub;
    std::function<void(std::function<void(domain::FiscalSnapshot)>)> snapshot;
    std::function<boost::json::value()> fiscalConfig;
    std::function<void(const domain::FiscalSnapshot&)> onSnapshot; // the screens' badge follows it
  };

  explicit FiscalStatusReporter(Parts parts) : parts_(std::move(parts)) {}
  ~FiscalStatusReporter();
  FiscalStatusReporter(const FiscalStatusReporter&) = delete;
  FiscalStatusReporter& operator=(const FiscalStatusReporter&) = delete;

  void start();
  void configChanged();
  void report();

private:
  void schedule();

  Parts parts_;
  bool running_ = false;
  std::optional<Scheduler::TimerId> periodic_;
  std::optional<Scheduler::TimerId> soon_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kuvel::runtime
