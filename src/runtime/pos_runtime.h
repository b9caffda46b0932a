#pragma once
// The runtime of the devices that sell through the cashier session: the counter (`POS`) and the
// waiter handheld. On top of the hub runtime it composes the session with one event factory for
// the device, the staff roster and its refresh, the device-payment link, and on the counter the
// replica, the counter configuration, the fiscal device it names, the cash drawer, caller-ID, the
// fiscal status report and the automatic Z. Every timer runs on the runtime's scheduler.
#include "base/host_port.h"
#include "domain/cashier_session.h"
#include "events/event_factory.h"
#include "fiscal/auto_z.h"
#include "fiscal/pavo_link.h"
#include "fiscal/tsm_link.h"
#include "fiscal/tsm_poller.h"
#include "fiscal/z_pending_queue.h"
#include "runtime/caller_id.h"
#include "runtime/counter_config.h"
#include "runtime/fiscal_status.h"
#include "runtime/hub_runtime.h"
#include "staff/staff_roster.h"

#include <boost/json/array.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kuvel::runtime {

inline constexpr Millis kStaffRefreshInterval{30'000};

struct SaleRuntimeServices {
  HttpClient& http;
  HostPort& host;
  Scheduler& scheduler;
  const Clock& clock;
  KeyValueStore& store;
  // The counter's replica database folder; nothing: no replica.
  std::optional<std::filesystem::path> dataFolder;
  // Extra caller-ID service from the environment (CALLERID_URL and CALLERID_TOKEN).
  std::optional<CallerIdDevice> callerIdFromEnvironment;
  // Plain HTTP to the bridge and the caller-ID service.
  fiscal::BridgeHttp plainHttp;
};

// What the screens are told; each names a push topic of the screen API.
struct SaleRuntimeEvents {
  std::function<void(const std::vector<std::string>& checkIds)> checksChanged;
  std::function<void(std::int64_t version)> catalogChanged;
  std::function<void(const boost::json::array& soldOut)> availabilityChanged;
  std::function<void()> staffChanged;
  std::function<void(const boost::json::object& config)> configChanged;
  std::function<void(const boost::json::array& calls)> calls;
  std::function<void(bool ok, const std::string& text)> autoZ;
  std::function<void(const fiscal::TsmNotice& notice)> tsm;
  std::function<void(const domain::FiscalSnapshot& snapshot)> fiscalBadge;
};

class SaleRuntime : public HubRuntime {
public:
  struct Kind {
    std::string prefix;      // "pos" or "waiter"
    Channel channel;         // POS or WAITER
    std::string defaultUser; // "cashier-demo" or "waiter-demo"
    bool counter;            // replica, configuration, fiscal device, drawer, caller-ID, status report, auto Z
  };

  SaleRuntime(SaleRuntimeServices services, const DeviceSettings& settings, Kind kind, domain::NumberRange numberRange);
  ~SaleRuntime() override;

  void start(SaleRuntimeEvents events);

  bool isCounter() const { return kind_.counter; }
  domain::CashierSession& session() { return *session_; }
  staff::StaffRoster& staff() { return *roster_; }
  CounterConfigStore* config() { return config_ ? &*config_ : nullptr; }
  fiscal::TsmLink& tsm() { return *tsm_; }
  fiscal::TsmPoller* tsmPoller() { return tsmPoller_ ? &*tsmPoller_ : nullptr; }
  domain::FiscalDevice& fiscalDevice() { return *fiscal_; }
  // False when the device sells through the cash-only stand-in: no register here reads a card.
  bool takesCards() const { return takesCards_; }
  std::shared_ptr<const Catalog> catalog() { return catalogs()->current(); }
  const boost::json::array& soldOut() const { return soldOut_; }
  const Clock& clock() const { return services_.clock; }
  std::string businessDate() const;
  HubSend hubSend();

  // A check as this device knows it: its own accepted events laid over the projection.
  std::optional<domain::Check> lookupCheck(const std::string& checkId) const;
  // Every check the device knows, the same way.
  std::vector<domain::Check> knownChecks() const;

  // The drawer pulse on the counter's printer; false without a printer or when it failed.
  void openDrawer(std::function<void(bool)> done);

private:
  void buildFiscalDevice();
  void refreshDepartments();
  void remember(const events::Event& event);
  void staffChanged();
  void configChanged(const boost::json::object& config);
  void scheduleStaffRefresh();

  SaleRuntimeServices services_;
  Kind kind_;
  SaleRuntimeEvents events_;
  std::optional<CounterConfigStore> config_;
  std::unique_ptr<events::EventFactory> factory_;
  std::vector<domain::FiscalDepartment> departments_;
  boost::json::array acquirers_;
  boost::json::array soldOut_;
  std::unique_ptr<fiscal::PavoLink> pavo_;
  std::unique_ptr<domain::FiscalDevice> fiscal_;
  bool takesCards_ = true;
  // Checks changed by this device whose events the projection has not caught up with yet.
  std::map<std::string, domain::Check> local_;
  std::unique_ptr<domain::CashierSession> session_;
  std::unique_ptr<staff::StaffRoster> roster_;
  std::unique_ptr<fiscal::TsmLink> tsm_;
  std::unique_ptr<fiscal::TsmPoller> tsmPoller_;
  std::unique_ptr<CallerIdPoller> callerId_;
  std::unique_ptr<FiscalStatusReporter> fiscalStatus_;
  std::unique_ptr<fiscal::PendingZQueue> pendingZ_;
  std::unique_ptr<fiscal::AutoZ> autoZ_;
  std::optional<Scheduler::TimerId> staffTimer_;
  std::vector<std::function<void()>> unsubscribe_;
};

// The counter: answers nothing when a required setting (all six) is missing.
std::unique_ptr<SaleRuntime> createPosRuntime(SaleRuntimeServices services, const DeviceSettings& settings,
                                              std::optional<domain::NumberRange> pairingRange);
// The waiter handheld: all settings but the QR key are required.
std::unique_ptr<SaleRuntime> createWaiterRuntime(SaleRuntimeServices services, const DeviceSettings& settings);

} // namespace kuvel::runtime
