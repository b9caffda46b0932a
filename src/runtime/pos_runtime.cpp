/*
 * Builds and runs the sale runtime of a POS or waiter device on top of HubRuntime. The constructor
 * wires the event factory, the cashier session, the staff roster and the TSM link; start()
 * subscribes to the hub projection and the roster, and on counters it also starts caller id, TSM
 * polling, fiscal status, pending Z retries, automatic Z and the device badge. Each check lives in
 * two places: local_ holds copies advanced by this device's own events, and the projection holds
 * the hub's view. lookupCheck chooses whichever copy has seen more events. The destructor stops
 * the timers and the callback parts before the members go.
 */
#include "runtime/pos_runtime.h"

#include "base/base64.h"
#include "base/log.h"
#include "base/random.h"
#include "catalog/fallback_catalog.h"
#include "catalog/settings.h"
#include "domain/apply_event.h"
#include "domain/payment_log.h"
#include "events/business_date.h"
#include "fiscal/pavo_codes.h"
#include "printing/fiscal_images.h"
#include "sync/hub_api_floor.h"
#include "runtime/local_printer.h"
#include "runtime/local_settings.h"
#include "runtime/pos_fiscal.h"

#include <boost/json/serialize.hpp>

#include <algorithm>

namespace json = boost::json;

namespace kuvel::runtime {
namespace {

// A key that is empty, fails to decode as base64url or decodes to no bytes is replaced by 32
// random bytes, drawn afresh on each call.
std::string qrKeyBytes(const std::string& qrKey) {
  const auto decoded = qrKey.empty() ? std::nullopt : base64UrlDecode(qrKey);
  if (decoded && !decoded->empty()) return std::string(decoded->begin(), decoded->end());
  std::string random(32, '\0');
  randomBytes(std::span(reinterpret_cast<std::uint8_t*>(random.data()), random.size()));
  return random;
}

// The ids come from the fallback catalog's constants, not from the current catalog.
domain::PaymentMethodIds fallbackPaymentMethods() {
  domain::PaymentMethodIds ids;
  ids.cash = std::string(fallback::cashPaymentMethodId);
  ids.card = std::string(fallback::cardPaymentMethodId);
  ids.mealCard = std::string(fallback::mealCardPaymentMethodId);
  ids.bankTransfer = std::string(fallback::bankTransferPaymentMethodId);
  ids.onAccount = std::string(fallback::onAccountPaymentMethodId);
  return ids;
}

// Posts to the hub for the printing module.
class HubPrintThrough final : public printing::HubPrintPort {
public:
  explicit HubPrintThrough(HubSend send) : send_(std::move(send)) {}
  // Every call sends POST, with the body object serialized to JSON text.
  void post(std::string path, json::object body, std::function<void(std::optional<HubAnswer>)> answered) override {
    send_("POST", path, json::serialize(body), std::move(answered));
  }

private:
  HubSend send_;
};

} // namespace

SaleRuntime::SaleRuntime(SaleRuntimeServices services, const DeviceSettings& settings, Kind kind, domain::NumberRange numberRange)
    : HubRuntime(services.http, services.scheduler, services.clock, services.store, settings,
                 Parts{kind.prefix, true, true,
                       kind.counter && services.dataFolder
                           ? std::optional(*services.dataFolder / sync::Replica::fileName(settings.deviceId))
                           : std::nullopt,
                       [this](std::shared_ptr<const Catalog> catalog) {
                         // Runs on each catalog change. Departments and acquirers are re-read
                         // before listeners hear of the new version; a null catalog still triggers
                         // the refresh but sends no event.
                         refreshDepartments();
                         if (events_.catalogChanged && catalog) events_.catalogChanged(catalog->version);
                       },
                       [this](const json::array& entries) {
                         // The sold-out list is kept in soldOut_ as well as passed to listeners.
                         soldOut_ = entries;
                         if (events_.availabilityChanged) events_.availabilityChanged(soldOut_);
                       }}),
      services_(std::move(services)), kind_(std::move(kind)) {
  // Prefix for this device's store keys: kind prefix "pos" and device id "d1" give "pos:d1:", so
  // the roster below lives under "pos:d1:staff".
  const std::string keys = kind_.prefix + ":" + settings.deviceId + ":";
  // Numbers continue from the larger of the stored number and the outbox's newest event.
  const std::int64_t lastSeq = outbox()->lastDeviceSeq();
  // One factory for everything on this device that creates events, so device sequence numbers
  // never repeat.
  factory_ = std::make_unique<events::EventFactory>(events::DeviceIdentity{settings.tenantId, settings.storeId, settings.deviceId}, lastSeq,
                                                    services_.clock);

  // Only counters get a counter config. config_ stays empty on other kinds, and each later use of
  // it is guarded by kind_.counter, by the early return in start(), or by a check of config_.
  if (kind_.counter) {
    config_.emplace(services_.store, counterConfigKey(settings.deviceId));
    adoptCallerIdDevice(*config_, services_.callerIdFromEnvironment);
  }
  // fiscal_ does not exist yet here, so it is not configured; buildFiscalDevice configures it, and
  // re-reads departments when a Pavo driver is chosen. buildFiscalDevice must run before the
  // session is made, because config.fiscal takes a raw pointer from fiscal_.
  refreshDepartments();
  buildFiscalDevice();

  domain::CashierSessionConfig config;
  config.storeId = settings.storeId;
  config.userId = kind_.defaultUser;
  config.channel = kind_.channel;
  // Every event the session makes goes to the outbox, which wakes the upload once the event is
  // written. It also goes to remember(), so the local copy of its check advances before the hub
  // answers.
  config.outbox = [this](const events::Event& event) {
    outbox()->enqueue(event, upload()->wakeWhenWritten());
    remember(event);
  };
  config.qrKey = qrKeyBytes(settings.qrKey);
  config.catalog = [this] { return catalogs()->current(); };
  config.catalogFor = [this](std::int64_t version) { return catalogs()->get(version); };
  config.lookupCheck = [this](const std::string& checkId) { return lookupCheck(checkId); };
  // Returns the first non-voided check rebuilt from sourceCheckId. knownChecks returns copies, so
  // moving out of one affects nothing else.
  config.lookupRebuilt = [this](const std::string& sourceCheckId) -> std::optional<domain::Check> {
    for (auto& check : knownChecks())
      if (check.sourceCheckId == sourceCheckId && check.status != CheckStatus::VOIDED) return std::move(check);
    return std::nullopt;
  };
  config.fiscal = fiscal_.get();
  config.fiscalDeviceId = fiscalDeviceId_;
  // Departments are read at call time, so later refreshes reach the session without rebuilding it.
  config.departments = [this] { return departments_; };
  config.paymentMethodIds = fallbackPaymentMethods();
  config.paymentLog = [this](const domain::PaymentLogEntry& entry) {
    log()->add(entry.error ? LogLevel::Warn : LogLevel::Info, domain::paymentLogText(entry), json::object{{"kind", "PAYMENT"}},
               services_.clock.now());
  };
  config.businessDate = [this] { return businessDate(); };
  config.orderNumber = [this](const std::string& date, std::function<void(std::optional<std::int64_t>)> done) {
    upload()->orderNumber(date, std::move(done));
  };
  config.numberRange = numberRange;
  config.now = &services_.clock;
  config.afterWrites = [this](std::function<void(const std::string&)> done) { services_.store.afterWrites(std::move(done)); };
  session_ = std::make_unique<domain::CashierSession>(std::move(config), *factory_);
  // The default user stands until the roster reports a signed-in person in staffChanged.
  session_->setUser(kind_.defaultUser);

  // The roster's fetch asks the hub for /v1/staff and reports nothing when the request brought no
  // answer at all.
  roster_ = std::make_unique<staff::StaffRoster>(services_.store, keys + "staff", services_.clock, [this](auto done) {
    hub().request(hubUrl(), "GET", "/v1/staff", "", [done](std::optional<HubAnswer> answer) {
      if (!answer) return done(std::nullopt);
      done(staff::StaffAnswer{answer->status, answer->body});
    });
  }, services_.offCore);

  fiscal::TsmLink::Parts tsm;
  tsm.hub = hubSend();
  // Same choice as lookupCheck, but it returns a pointer into local_ or the projection, valid only
  // until that map next changes.
  tsm.checkOf = [this](const std::string& checkId) -> const domain::Check* {
    const auto found = local_.find(checkId);
    const auto* projected = liveLink()->projection().get(checkId);
    if (found != local_.end() && (!projected || projected->eventCount < found->second.eventCount)) return &found->second;
    return projected;
  };
  tsm.tableName = [this](const std::string& tableId) { return tableName(tableId); };
  tsm.departments = [this] { return departments_; };
  tsm.acquirers = [this] { return acquirers_; };
  // Worked out on every call from the counter's fiscal config and the catalog's fiscal.tsm_mode; a
  // non-counter passes a default counter setting.
  tsm.mode = [this] {
    const auto catalog = catalogs()->current();
    const auto store = catalog ? settingValue(&catalog->settings, "fiscal.tsm_mode") : json::value(nullptr);
    const auto counter = config_ ? fiscal::readCounterFiscal(config_->get()["fiscal"]) : fiscal::CounterFiscalSetting{};
    return fiscal::resolveTsmMode(counter, store);
  };
  tsm.apply = [this](const std::string& checkId, const json::value& result, const json::array& acquirers) {
    // A payment the session refuses is reported as REFUSED with its code, or with "" when it has
    // none.
    const auto paid = session_->applyDevicePayment(checkId, result, acquirers);
    if (paid.ok) return fiscal::TsmApplyOutcome{fiscal::TsmApplyOutcome::Kind::APPLIED, "", paid.message};
    return fiscal::TsmApplyOutcome{fiscal::TsmApplyOutcome::Kind::REFUSED, paid.code.value_or(""), paid.message};
  };
  tsm.currentCheckId = [this]() -> std::optional<std::string> {
    if (const auto* check = session_->current()) return check->id;
    return std::nullopt;
  };
  tsm_ = std::make_unique<fiscal::TsmLink>(std::move(tsm));
}

SaleRuntime::~SaleRuntime() {
  // Timers are cancelled and subscriptions removed before the callback parts are reset, so none of
  // them fires while the runtime is being torn down.
  if (staffTimer_) services_.scheduler.cancel(*staffTimer_);
  if (pendingZTimer_) services_.scheduler.cancel(*pendingZTimer_);
  for (const auto& remove : unsubscribe_) remove();
  // The parts that call back into the session go before it.
  badge_.reset();
  autoZ_.reset();
  dayEnd_.reset();
  fiscalStatus_.reset();
  callerId_.reset();
  tsmPoller_.reset();
}

HubSend SaleRuntime::hubSend() {
  // Each hub call made by this runtime's parts goes through upload()'s request; the lambda
  // captures this and must not outlive the runtime.
  return [this](const std::string& method, const std::string& path, const std::string& body, HubAnswered done) {
    upload()->request(method, path, body, std::move(done));
  };
}

// Empty when the current time has no business date.
std::string SaleRuntime::businessDate() const { return events::businessDate(services_.clock.now()).value_or(""); }

void SaleRuntime::refreshDepartments() {
  const auto catalog = catalogs()->current();
  const auto* settings = catalog ? &catalog->settings : nullptr;
  const auto departments = settingValue(settings, "fiscal.departments");
  if (pavoDriver_) departments_ = fiscal::pavoDepartments(); // the terminal takes items by tax group, not by department
  else departments_ = departments.is_array() ? domain::readDepartments(departments.get_array()) : std::vector<domain::FiscalDepartment>{};
  const auto acquirers = settingValue(settings, "payment.acquirers");
  acquirers_ = acquirers.is_array() ? acquirers.get_array() : json::array{};
  // Acquirers are passed to the fiscal device each time they are re-read.
  if (fiscal_) fiscal_->configure(acquirers_);
}

void SaleRuntime::buildFiscalDevice() {
  // The device's local settings are read afresh from the store on every build.
  const auto local = readLocalSettings(services_.store);
  const auto* deviceFiscal = local.if_contains("fiscal");
  const auto device = fiscal::readDeviceFiscal(deviceFiscal ? *deviceFiscal : json::value(nullptr));
  fiscal::FiscalDriverChoice choice; // a waiter without a register of its own sells on the simulated device
  fiscal::CounterFiscalSetting counter;
  if (kind_.counter) {
    counter = fiscal::readCounterFiscal(config_->get()["fiscal"]);
    choice = counterDriver(counter, device);
  } else if (device.kind == "INPOS") {
    choice = fiscal::deviceDriver(device, false);
  }
  // Without a register id from the choice, the fallback catalog's counter id is used.
  fiscalDeviceId_ = choice.fiscalDeviceId.value_or(std::string(fallback::counterFiscalDeviceId));
  auto made = makeCounterFiscalDevice(
      choice, CounterFiscalParts{services_.scheduler, services_.clock, services_.store, services_.plainHttp, hubSend(), settings().deviceId,
                                 [this](const fiscal::PavoDocument& document) {
                                   const auto widthMm = document.widthMm;
                                   printing::FiscalImageDestinations to;
                                   // Receipt pictures from the Pavo terminal are printed through
                                   // the hub; a failure is only logged and does not reach the
                                   // sale.
                                   to.hub = std::make_shared<HubPrintThrough>(hubSend());
                                   printing::printFiscalImages({document.transactionId, document.customerPng, document.merchantPng, widthMm}, to,
                                                               [this](std::optional<std::string> error) {
                                                                 if (error) {
                                                                   log()->add(LogLevel::Warn, "Fiş görseli yazdırılamadı: " + *error,
                                                                              json::object{{"kind", "PRINTER"}}, services_.clock.now());
                                                                 }
                                                               });
                                 },
                                 counter.merchantCopy.value_or(true)});
  // The link is kept beside the device because the Pavo driver refers to it.
  pavo_ = std::move(made.pavo);
  pavoDriver_ = made.pavoDriver;
  fiscal_ = std::move(made.device);
  // takesCards_ is false only when the choice is cash-only.
  takesCards_ = !choice.cashOnly;
  fiscal_->configure(acquirers_);
  // departments_ depends on pavoDriver_, which was only just set, so departments are read again
  // for Pavo.
  if (pavoDriver_) refreshDepartments();
}

// Replaces the session's copy of its open check with the projection's. This happens only when that
// check is among the changed ids and the store order already holds every event this device made on
// it.
void SaleRuntime::followCurrentCheck(const std::vector<std::string>& changed) {
  const auto* current = session_->current();
  if (!current || std::find(changed.begin(), changed.end(), current->id) == changed.end()) return;
  const auto& projection = liveLink()->projection();
  const auto* stored = projection.get(current->id);
  if (!stored) return;
  // Only a store order that holds every event of this device on the check may replace its copy:
  // those made since the start, and those still waiting in the outbox from before it.
  const auto applied = projection.lastDeviceSeq(settings().deviceId);
  // Example: own events on this check up to seq 42, with the projection having applied this device
  // only up to 40, keep the session's copy.
  if (const auto own = lastOwnSeq_.find(current->id); own != lastOwnSeq_.end() && own->second > applied) return;
  // Own events for this check still waiting in the outbox with a higher seq also keep the
  // session's copy.
  for (const auto& entry : outbox()->entries()) {
    const auto& envelope = entry.event.envelope();
    if (envelope.checkId == current->id && envelope.deviceSeq > applied) return;
  }
  session_->follow(*stored);
}

void SaleRuntime::remember(const events::Event& event) {
  const auto& envelope = event.envelope();
  // The newest own seq per check is what followCurrentCheck compares against the projection.
  lastOwnSeq_[envelope.checkId] = envelope.deviceSeq;
  // The event is applied over whichever copy lookupCheck prefers, or over nothing for a check's
  // first event.
  const auto base = lookupCheck(envelope.checkId);
  try {
    local_[envelope.checkId] = domain::applyEvent(base ? &*base : nullptr, envelope);
  } catch (const std::exception&) {
    // The session accepted it on its own copy; the projection will bring the hub's view.
    local_.erase(envelope.checkId);
  }
}

std::optional<domain::Check> SaleRuntime::lookupCheck(const std::string& checkId) const {
  const auto found = local_.find(checkId);
  const auto* projected = const_cast<SaleRuntime*>(this)->liveLink()->projection().get(checkId);
  // The local copy wins only with strictly more events than the projected one; on equal counts the
  // projection is returned.
  if (found != local_.end() && (!projected || projected->eventCount < found->second.eventCount)) return found->second;
  if (projected) return *projected;
  return std::nullopt;
}

std::vector<domain::Check> SaleRuntime::knownChecks() const {
  std::vector<domain::Check> checks;
  const auto& all = const_cast<SaleRuntime*>(this)->liveLink()->projection().all();
  // Every projected id goes through lookupCheck so a fresher local copy wins; it always finds a
  // value there because the id is projected. Checks known only locally are added after.
  for (const auto& [id, check] : all) checks.push_back(*lookupCheck(id));
  for (const auto& [id, check] : local_) {
    if (!all.contains(id)) checks.push_back(check);
  }
  return checks;
}

void SaleRuntime::start(SaleRuntimeEvents events) {
  events_ = std::move(events);
  // The projection listener is added before HubRuntime::start, so changes made while it starts are
  // not missed.
  unsubscribe_.push_back(liveLink()->projection().onChange([this](const std::vector<std::string>& changed) {
    for (const auto& id : changed) {
      const auto found = local_.find(id);
      const auto* projected = liveLink()->projection().get(id);
      // Once the store order holds as many events as this device applied, the projection is current.
      if (found != local_.end() && projected && projected->eventCount >= found->second.eventCount) local_.erase(found);
    }
    // Local copies are pruned first, so followCurrentCheck and the listeners see the state after
    // pruning.
    followCurrentCheck(changed);
    if (events_.checksChanged) events_.checksChanged(changed);
  }));
  HubRuntime::start();

  unsubscribe_.push_back(roster_->onChange([this] { staffChanged(); }));
  roster_->refresh();
  refreshTableNames();
  scheduleStaffRefresh();

  // Waiters stop here; everything below is for counters only.
  if (!kind_.counter) return;
  unsubscribe_.push_back(config_->onChange([this](const json::object& config) { configChanged(config); }));

  const auto config = config_->get();
  callerId_ = std::make_unique<CallerIdPoller>(CallerIdPoller::Parts{
      services_.scheduler, services_.clock, services_.store, services_.plainHttp, hubSend(), callerIdDeviceOf(config),
      [this](const json::array& calls) {
        const auto* show = config_->get()["callerId"].as_object().if_contains("show");
        // Calls reach the screen only while callerId.show in the counter config is true.
        if (show && show->is_bool() && show->get_bool() && events_.calls) events_.calls(calls);
      }});
  callerId_->start();

  tsmPoller_ = std::make_unique<fiscal::TsmPoller>(fiscal::TsmPoller::Parts{*tsm_, services_.scheduler,
                                                                            [this](const fiscal::TsmNotice& notice) {
                                                                              if (events_.tsm) events_.tsm(notice);
                                                                            },
                                                                            [this] { upload()->kick(); }});
  tsmPoller_->start();

  fiscalStatus_ = std::make_unique<FiscalStatusReporter>(FiscalStatusReporter::Parts{
      services_.scheduler, hubSend(), [this](std::function<void(domain::FiscalSnapshot)> done) { session_->fiscalSnapshot(std::move(done)); },
      [this] { return json::value(config_->get()["fiscal"]); },
      [this](const domain::FiscalSnapshot& snapshot) {
        if (events_.fiscalBadge) events_.fiscalBadge(snapshot);
      }});
  fiscalStatus_->start();

  // One queue for every Z the hub has not stored, taken by hand or automatically.
  const auto side = fiscal::counterDayEnd(settings().deviceId, fiscalDeviceId_);
  pendingZ_ = std::make_unique<fiscal::PendingZQueue>(services_.store, fiscal::pendingZKey(side));
  dayEnd_ = std::make_unique<fiscal::DayReportService>(
      fiscal::DayReportService::Parts{hubSend(), *fiscal_, *pendingZ_, services_.clock, [this] { return knownChecks(); }, {}, {}}, side);
  // Pending Z entries are retried on a timer and also whenever the upload mode changes.
  pendingZTimer_ = services_.scheduler.after(kPendingZRetryInterval, [this] { retryPendingZ(); });
  unsubscribe_.push_back(upload()->onModeChange([this](sync::Mode) {
    if (!pendingZ_->entries().empty()) dayEnd_->retryPendingZ([](std::size_t) {});
  }));
  autoZ_ = std::make_unique<fiscal::AutoZ>(fiscal::AutoZ::Parts{
      services_.clock, services_.scheduler, services_.store, settings().deviceId.empty() ? std::string("pos") : settings().deviceId, *fiscal_,
      fiscalDeviceId_, std::nullopt, hubSend(), *pendingZ_,
      [this] { return fiscal::readAutoZSettings(config_->get()["autoZ"]); }, [this] { return !session_->openPayments().empty(); },
      [this](bool ok, const std::string& text) {
        if (events_.autoZ) events_.autoZ(ok, text);
      }});
  autoZ_->start();
  startDeviceBadge();
}

void SaleRuntime::retryPendingZ() {
  // The timer is re-armed before retrying, so retries continue however this attempt turns out.
  pendingZTimer_ = services_.scheduler.after(kPendingZRetryInterval, [this] { retryPendingZ(); });
  if (!pendingZ_->entries().empty()) dayEnd_->retryPendingZ([](std::size_t) {});
}

std::optional<fiscal::BridgeLink> SaleRuntime::bridge() {
  // Non-counters have no bridge here. A counter's own bridge comes first, then the one its device
  // settings give.
  if (!config_) return std::nullopt;
  auto endpoint = fiscal::counterBridge(fiscal::readCounterFiscal(config_->get()["fiscal"]));
  if (!endpoint) {
    const auto local = readLocalSettings(services_.store);
    const auto* deviceFiscal = local.if_contains("fiscal");
    const auto choice = fiscal::deviceDriver(fiscal::readDeviceFiscal(deviceFiscal ? *deviceFiscal : json::value(nullptr)), false);
    endpoint = choice.bridge;
  }
  if (!endpoint) return std::nullopt;
  return fiscal::BridgeLink{*endpoint, services_.plainHttp, &services_.scheduler};
}

void SaleRuntime::startDeviceBadge() {
  fiscal::FiscalBadgePoller::Read read;
  // Pavo is pinged through its link and otherwise the bridge's info is read. With neither, no
  // poller is made and deviceBadge returns nothing.
  if (pavo_) {
    read = [this](std::function<void(fiscal::FiscalBadge)> done) {
      pavo_->ping([this, done](fiscal::PavoTextAnswer ping) { done(fiscal::pavoBadge(ping, pavo_->terminal())); });
    };
  } else if (auto link = bridge()) {
    // The client is shared into the read lambda so it lives as long as the poller.
    auto client = std::make_shared<fiscal::BridgeClient>(std::move(*link));
    read = [client](std::function<void(fiscal::FiscalBadge)> done) {
      client->info([done](fiscal::BridgeAnswer info) { done(fiscal::bridgeBadge(info)); });
    };
  } else {
    return; // the simulated register has no badge
  }
  badge_ = std::make_unique<fiscal::FiscalBadgePoller>(std::move(read), services_.scheduler, [this](const fiscal::FiscalBadge& badge) {
    if (events_.deviceBadge) events_.deviceBadge(badge);
  });
  badge_->start();
}

std::optional<fiscal::FiscalBadge> SaleRuntime::deviceBadge() const { return badge_ ? badge_->current() : std::nullopt; }

std::optional<std::string> SaleRuntime::tableName(const std::string& tableId) const {
  const auto found = tableNames_.find(tableId);
  return found == tableNames_.end() ? std::nullopt : std::optional(found->second);
}

void SaleRuntime::refreshTableNames() {
  // floor is captured by its own callback, which keeps the API object alive until the answer
  // arrives.
  auto floor = std::make_shared<sync::FloorApi>(HubCaller(hubSend()));
  floor->floor([this, floor](HubResult<sync::FloorPlan> plan) {
    if (!plan.ok()) return; // the names known so far stay
    tableNames_.clear();
    for (const auto& table : plan.value()->tables) tableNames_[table.id] = table.name;
  });
}

void SaleRuntime::scheduleStaffRefresh() {
  staffTimer_ = services_.scheduler.after(kStaffRefreshInterval, [this] {
    roster_->refresh();
    refreshTableNames();
    scheduleStaffRefresh();
  });
}

void SaleRuntime::staffChanged() {
  const auto* person = roster_->current();
  // With nobody signed in on the roster, the session falls back to the kind's default user.
  session_->setUser(person ? std::optional<std::string>(person->userId) : std::optional<std::string>(kind_.defaultUser));
  if (events_.staffChanged) events_.staffChanged();
}

void SaleRuntime::configChanged(const json::object& config) {
  if (fiscalStatus_) fiscalStatus_->configChanged();
  if (events_.configChanged) events_.configChanged(config);
}

void SaleRuntime::openDrawer(std::function<void(bool)> done) {
  std::optional<printing::PrinterSettings> printer;
  // The counter's printing.local printer comes before the device's own printer setting. With
  // neither, done(false) is called at once and nothing is sent.
  if (config_) printer = printing::readPrinterSettings(config_->get()["printing"].as_object()["local"]);
  if (!printer) printer = localPrinter(readLocalSettings(services_.store));
  if (!printer) return done(false);
  kickDrawer(services_.host, *printer, [this, done](std::optional<std::string> error) {
    if (error) {
      log()->add(LogLevel::Warn, "Çekmece açılamadı: " + *error, json::object{{"kind", "PRINTER"}}, services_.clock.now());
    }
    done(!error);
  });
}

namespace {

// All five connection fields must be non-empty; the QR key is required only when needsQrKey is
// set.
bool allSet(const DeviceSettings& settings, bool needsQrKey) {
  for (const auto* value : {&settings.hubUrl, &settings.tenantId, &settings.storeId, &settings.deviceId, &settings.deviceKey}) {
    if (value->empty()) return false;
  }
  return !needsQrKey || !settings.qrKey.empty();
}

} // namespace

std::unique_ptr<SaleRuntime> createPosRuntime(SaleRuntimeServices services, const DeviceSettings& settings,
                                              std::optional<domain::NumberRange> pairingRange) {
  if (!allSet(settings, true)) return nullptr;
  // A POS is a counter with prefix "pos", channel POS and default user "cashier-demo"; without a
  // pairing range it numbers from 920 to 939.
  return std::make_unique<SaleRuntime>(std::move(services), settings, SaleRuntime::Kind{"pos", Channel::POS, "cashier-demo", true},
                                       pairingRange.value_or(domain::NumberRange{920, 939}));
}

} // namespace kuvel::runtime
