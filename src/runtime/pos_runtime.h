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
#include "fiscal/bridge_client.h"
#include "fiscal/day_report_service.h"
#include "fiscal/fiscal_badge.h"
#include "fiscal/pavo_driver.h"
#include "fiscal/pavo_link.h"
#include "fiscal/tsm_link.h"
#include "fiscal/tsm_poller.h"
#include "fiscal/z_pending_queue.h"
#include "runtime/caller_id.h"
#include "runtime/counter_config.h"
#include "runtime/fiscal_status.h"
#include "base/off_core.h"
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
// How often the counter sends the Z reports the hub has not stored yet.
inline constexpr Millis kPendingZRetryInterval{60'000};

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
  // Where PINs are checked, away from the core thread; nothing: on it.
  OffCore offCore = {};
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
  std::function<void(const fiscal::FiscalBadge& badge)> deviceBadge;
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
  // The register's back-office id that payments, receipts and Z carry: the device settings' own,
  // else the fallback catalogue's counter register.
  const std::string& fiscalDeviceId() const { return fiscalDeviceId_; }
  // The counter's day end: X and Z on its fiscal device, the Z stored on the hub or queued under
  // pos:pending-z until the hub takes it. Nothing on the waiter.
  fiscal::DayReportService* dayEnd() { return dayEnd_.get(); }
  // The Pavo terminal the counter sells on, when it does.
  fiscal::PavoLink* pavo() { return pavo_.get(); }
  fiscal::PavoDriver* pavoDriver() { return pavoDriver_; }
  // The hardware bridge of the counter's wired register (its GMP3 configuration, else the Inpos
  // register of the device settings); nothing without one.
  std::optional<fiscal::BridgeLink> bridge();
  // The header badge of the counter's Pavo terminal or wired register; nothing otherwise.
  std::optional<fiscal::FiscalBadge> deviceBadge() const;
  // Table names of the floor plan, read from the hub at start and with every staff refresh.
  std::optional<std::string> tableName(const std::string& tableId) const;
  // False when the device sells through the cash-only stand-in: no register here reads a card.
  bool takesCards() const { return takesCards_; }
  std::shared_ptr<const Catalog> catalog() { return catalogs()->current(); }
  const boost::json::array& soldOut() const { return soldOut_; }
  const Clock& clock() const { return services_.clock; }
  Scheduler& scheduler() { return services_.scheduler; }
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
  // The session's current check takes the store order's copy when that holds all of this device's events.
  void followCurrentCheck(const std::vector<std::string>& changed);
  void staffChanged();
  void configChanged(const boost::json::object& config);
  void scheduleStaffRefresh();
  void refreshTableNames();
  void retryPendingZ();
  void startDeviceBadge();

  SaleRuntimeServices services_;
  Kind kind_;
  SaleRuntimeEvents events_;
  std::optional<CounterConfigStore> config_;
  std::unique_ptr<events::EventFactory> factory_;
  std::vector<domain::FiscalDepartment> departments_;
  boost::json::array acquirers_;
  boost::json::array soldOut_;
  std::unique_ptr<fiscal::PavoLink> pavo_;
  fiscal::PavoDriver* pavoDriver_ = nullptr;
  std::unique_ptr<domain::FiscalDevice> fiscal_;
  std::string fiscalDeviceId_;
  std::map<std::string, std::string> tableNames_;
  bool takesCards_ = true;
  // Checks changed by this device whose events the projection has not caught up with yet.
  std::map<std::string, domain::Check> local_;
  // The device sequence number of this device's last event on each check.
  std::map<std::string, std::int64_t> lastOwnSeq_;
  std::unique_ptr<domain::CashierSession> session_;
  std::unique_ptr<staff::StaffRoster> roster_;
  std::unique_ptr<fiscal::TsmLink> tsm_;
  std::unique_ptr<fiscal::TsmPoller> tsmPoller_;
  std::unique_ptr<CallerIdPoller> callerId_;
  std::unique_ptr<FiscalStatusReporter> fiscalStatus_;
  std::unique_ptr<fiscal::PendingZQueue> pendingZ_;
  std::unique_ptr<fiscal::AutoZ> autoZ_;
  std::unique_ptr<fiscal::DayReportService> dayEnd_;
  std::unique_ptr<fiscal::FiscalBadgePoller> badge_;
  std::optional<Scheduler::TimerId> staffTimer_;
  std::optional<Scheduler::TimerId> pendingZTimer_;
  std::vector<std::function<void()>> unsubscribe_;
};

// The counter: answers nothing when a required setting (all six) is missing.
std::unique_ptr<SaleRuntime> createPosRuntime(SaleRuntimeServices services, const DeviceSettings& settings,
                                              std::optional<domain::NumberRange> pairingRange);
// The waiter handheld: all settings but the QR key are required.
std::unique_ptr<SaleRuntime> createWaiterRuntime(SaleRuntimeServices services, const DeviceSettings& settings);

} // namespace kuvel::runtime
