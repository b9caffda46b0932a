#pragma once
// The kiosk's runtime: everything its screen works with, for a kiosk linked to the store hub or one
// working alone. It composes the hardware settings and the fiscal device and printer they choose,
// the flow settings and look (taken again from every catalogue), the technician PIN gate, the
// outbox (on disk when linked, in memory alone), the device log and catalogue store, the upload
// loop when linked, the ordering session, the day-end report service and staff sign-in, and owns
// the timers of the pending Z retry and the roster refresh.
#include "base/clock.h"
#include "base/host_port.h"
#include "base/http_client.h"
#include "base/key_value_store.h"
#include "catalog/availability.h"
#include "catalog/catalog_store.h"
#include "events/event_factory.h"
#include "fiscal/bridge_endpoint.h"
#include "fiscal/day_report_service.h"
#include "fiscal/fiscal_settings.h"
#include "fiscal/z_pending_queue.h"
#include "printing/hub_print.h"
#include "printing/kiosk_printing.h"
#include "printing/printer_settings.h"
#include "printing/store_printing.h"
#include "runtime/hub_runtime.h"
#include "runtime/kiosk_config.h"
#include "runtime/kiosk_fiscal.h"
#include "runtime/kiosk_settings.h"
#include "staff/kiosk_sign_in.h"
#include "staff/technician_pin_gate.h"
#include "sync/device_log.h"
#include "sync/hub_requester.h"
#include "sync/kiosk_session.h"
#include "sync/outbox.h"
#include "sync/upload_loop.h"

#include <boost/json/object.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::runtime {

// The device settings a kiosk reads; every one may be missing (empty).
struct KioskEnv {
  DeviceSettings device;
  std::optional<std::string> staffPin;          // STAFF_PIN: a fixed technician PIN
  std::optional<fiscal::BridgeEndpoint> bridge; // BRIDGE_URL and BRIDGE_TOKEN: the default bridge
};

// Local options from the device's own settings.
struct KioskOptions {
  domain::FiscalDevice* fiscal = nullptr; // a fiscal device given from outside; else composed
  std::optional<std::string> fiscalDeviceId;
  std::optional<std::vector<domain::FiscalDepartment>> fiscalDepartments;
  std::optional<printing::PrinterSettings> printer; // the device settings' printer
  fiscal::DeviceFiscalSetting deviceFiscal;         // the device settings' fiscal device
};

struct KioskServices {
  HostPort& host;
  KeyValueStore& store; // loaded
  HttpClient& http;
  Scheduler& scheduler;
  const Clock& clock;
  OffCore offCore = {}; // where staff PINs are checked, away from the core thread
};

// What a kiosk's local numbers and storage keys are.
inline constexpr domain::NumberRange kLinkedKioskRange{900, 919};
inline constexpr domain::NumberRange kAloneKioskRange{100, 899};
inline constexpr const char* kDefaultKioskId = "kiosk-1";

class KioskRuntime {
public:
  static constexpr Millis kPendingZRetry{60'000};
  static constexpr Millis kRosterRefresh{300'000};

  // Throws RuntimeStartError when linked and the device key cannot be read.
  KioskRuntime(KioskServices services, KioskEnv env, KioskOptions options = {});
  ~KioskRuntime();
  KioskRuntime(const KioskRuntime&) = delete;
  KioskRuntime& operator=(const KioskRuntime&) = delete;

  // Starts the upload loop and the timers (linked only).
  void start();

  bool linked() const { return upload_.has_value(); }
  const std::string& deviceId() const { return deviceId_; }
  TimePoint now() const { return services_.clock.now(); }
  // The hub address, also the base of hub-relative picture paths; empty alone.
  // The store's active hub (the paired one, or the standby that took over); empty alone.
  std::string hubUrl() const { return book_ ? book_->current() : std::string(); }

  sync::KioskSession& session() { return *session_; }
  // A signed request to the store hub; answers nothing alone or when no hub answered.
  HubSend hub() {
    return [this, alive = alive_](const std::string& m, const std::string& p, const std::string& b, HubAnswered done) {
      if (!*alive) return done(std::nullopt);
      hubSend(m, p, b, std::move(done));
    };
  }
  HostPort& host() { return services_.host; }
  sync::UploadLoop* link() { return upload_ ? &*upload_ : nullptr; }
  sync::Outbox& outbox() { return outbox_; }
  sync::DeviceLog& deviceLog() { return *log_; }
  domain::FiscalDevice& fiscal() { return *fiscal_; }
  fiscal::PavoDriver* pavo() { return composed_ ? composed_->pavo() : nullptr; }
  const std::string& fiscalDeviceId() const { return fiscalDeviceId_; }
  fiscal::DayReportService& staff() { return *staff_; }
  staff::KioskSignIn& signIn() { return *signIn_; }
  staff::TechnicianPinGate& staffPin() { return pinGate_; }
  KioskConfigStore& config() { return config_; }
  const KioskSettings& settings() const { return settings_; }
  const std::vector<domain::FiscalDepartment>& departments() const { return departments_; }
  // Whether a local printer serves this kiosk (else the hub prints, or nothing).
  bool hasPrinter() const { return printers_.local.has_value(); }

  // Listeners return their remover.
  std::function<void()> onAppearanceChange(std::function<void(const boost::json::value&)> listener);
  std::function<void()> onAvailabilityChange(std::function<void(const boost::json::array&)> listener);
  std::function<void()> onCatalogChange(std::function<void()> listener);
  std::function<void()> onLinkStatus(std::function<void(const boost::json::object&)> listener);
  const boost::json::array& availability() const { return availabilityJson_; }
  // {"live": null (a kiosk has no live link), "mode": the upload loop's mode, null alone}.
  boost::json::object linkStatus() const;

  // The checks of a business date: the hub's for this device when linked and it answers, else
  // the ones the session knows.
  void checksOf(const std::string& businessDate, std::function<void(std::vector<domain::Check>)> done);
  void printSlip(const printing::KioskSlipJob& job, printing::PrintAnswered done);
  void printDoc(const printing::PrintDoc& doc, const std::string& label, printing::PrintAnswered done);
  // {itemType, itemId, available, until} posted with status SOLD_OUT; false alone or when refused.
  void setAvailability(boost::json::object entry, std::function<void(bool)> done);
  // A device log entry of kind STAFF.
  void log(LogLevel level, std::string_view message, const boost::json::object& context = {});

private:
  template <class F> using Listeners = std::map<int, F>;

  void hubSend(const std::string& method, const std::string& path, const std::string& body, HubAnswered done);
  void applyCatalog(const std::shared_ptr<const Catalog>& catalog);
  void takeAvailability(const boost::json::array& entries);
  void accept(const events::Event& event);
  void printDayEnd(const fiscal::LocalDayEndPrint& job, std::function<void(bool)> printed);
  void retryPendingZ();
  void refreshRoster();
  template <class F> std::function<void()> listen(Listeners<F>& to, F listener);

  KioskServices services_;
  KioskEnv env_;
  KioskOptions options_;
  std::string deviceId_;
  std::string storeId_;
  std::string tenantId_;
  std::string keys_; // "kiosk:{id}:"
  KioskConfigStore config_;
  std::unique_ptr<KioskFiscalDevice> composed_;
  domain::FiscalDevice* fiscal_ = nullptr;
  std::string fiscalDeviceId_;
  KioskSettings settings_ = defaultKioskSettings();
  staff::TechnicianPinGate pinGate_;
  std::vector<domain::FiscalDepartment> departments_;
  printing::KioskPrinters printers_;
  printing::StorePrinting storePrinting_;
  std::optional<sync::HubRequester> requester_;
  std::optional<sync::HubAddressBook> book_; // outlives the upload loop that follows it
  sync::Outbox outbox_;
  std::optional<sync::DeviceLog> log_;
  std::optional<CatalogStore> catalogs_;
  std::optional<sync::UploadLoop> upload_;
  std::optional<events::EventFactory> factory_;
  std::unique_ptr<sync::KioskSession> session_;
  std::optional<fiscal::PendingZQueue> pendingZ_;
  std::unique_ptr<fiscal::DayReportService> staff_;
  std::unique_ptr<staff::KioskSignIn> signIn_;
  std::vector<AvailabilityEntry> availabilityEntries_;
  boost::json::array availabilityJson_;
  AvailabilityFn available_;
  Listeners<std::function<void(const boost::json::value&)>> appearanceListeners_;
  Listeners<std::function<void(const boost::json::array&)>> availabilityListeners_;
  Listeners<std::function<void()>> catalogListeners_;
  Listeners<std::function<void(const boost::json::object&)>> linkListeners_;
  int nextListener_ = 0;
  std::function<void()> stopWatchingMode_;
  std::function<void()> stopLoggingStorageFailures_;
  std::optional<Scheduler::TimerId> zTimer_;
  std::optional<Scheduler::TimerId> rosterTimer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kuvel::runtime
