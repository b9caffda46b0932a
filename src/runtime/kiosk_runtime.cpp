/*
 * Runs a kiosk, either linked to a store hub or working alone. The constructor builds, in order:
 * the address book and signed requester when linked, the fiscal device from stored hardware
 * settings unless options supply one, the log and catalogue store, the upload loop when linked,
 * the printers, the ordering session, and finally day-end reporting and staff sign-in. Every event
 * the session makes passes through accept into the outbox. Linked, start() starts the book and
 * loop and arms the pending-Z and roster timers, which re-arm themselves. Listeners live in
 * id-keyed maps and are removed by the function each registration returns.
 */
#include "runtime/kiosk_runtime.h"

#include "base/base64.h"
#include "base/instant.h"
#include "catalog/catalog_write.h"
#include "catalog/fallback_catalog.h"
#include "catalog/json_read.h"
#include "catalog/settings.h"
#include "domain/check_json.h"
#include "domain/payable_portion.h"
#include "events/business_date.h"
#include "fiscal/pavo_codes.h"
#include "printing/fiscal_images.h"
#include "printing/host_printer.h"
#include "printing/printer_choice.h"
#include "printing/render_slip.h"
#include "printing/slip_data.h"

#include <boost/json/serialize.hpp>

namespace json = boost::json;

namespace kuvel::runtime {
namespace {

// The cash QR key of a kiosk that was given none (it works alone, so no counter reads its tokens).
constexpr std::string_view kDemoQrKey = KUVEL_KIOSK_DEMO_QR_KEY;

// Empty means unset; the device id, store id and tenant id fall back this way when the pairing
// left them out.
std::string orDefault(const std::string& value, std::string_view fallback) { return value.empty() ? std::string(fallback) : value; }

// Linked only when the hub URL, device id and device key are all present. Any empty one makes the
// kiosk run alone, with no outbox storage, book, requester or upload loop.
bool isLinked(const KioskEnv& env) { return !env.device.hubUrl.empty() && !env.device.deviceId.empty() && !env.device.deviceKey.empty(); }

std::string withoutTrailingSlashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// A bad key stops construction with a RuntimeStartError before the fiscal device or session exist.
Ed25519Signer signerFrom(const std::string& deviceKey) {
  const auto pkcs8 = base64UrlDecode(deviceKey);
  auto signer = pkcs8 ? Ed25519Signer::fromPkcs8(*pkcs8) : std::nullopt;
  if (!signer) throw RuntimeStartError("Cihaz anahtarı okunamadı; cihazı yeniden eşleştirin.");
  return std::move(*signer);
}

// Accepts only text that is wholly an integer: "42" gives 42 and "42x" gives nothing through the
// used count. "abc", or a value out of range, throws inside stoll and also gives nothing.
std::optional<std::int64_t> storedNumber(const KeyValueStore& store, const std::string& key) {
  const auto text = store.get(key);
  if (!text) return std::nullopt;
  try {
    std::size_t used = 0;
    const auto n = std::stoll(*text, &used);
    return used == text->size() ? std::optional(n) : std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The hub's print routes over the kiosk's signed requests.
class HubPrinting final : public printing::HubPrintPort {
public:
  explicit HubPrinting(sync::UploadLoop& loop) : loop_(loop) {}
  // The body is serialised and sent through the upload loop's request, so it is signed like every
  // other hub call. The answer is passed on untouched.
  void post(std::string path, json::object body, std::function<void(std::optional<HubAnswer>)> answered) override {
    loop_.request("POST", path, json::serialize(body), std::move(answered));
  }

private:
  sync::UploadLoop& loop_;
};

// Copies the Z number, its comparison status name, both totals in minor units and their difference
// into the slip's form.
printing::DayEndZ dayEndZ(const fiscal::ZInformation& z) {
  return {z.zNo, std::string(fiscal::zStatusName(z.comparison.status)), z.comparison.ours.totalMinor, z.comparison.device.totalMinor,
          z.comparison.differenceMinor};
}

} // namespace

// The initialisers read env_ and deviceId_, so env_ must stay declared before deviceId_, storeId_
// and tenantId_, and deviceId_ before keys_, and keys_ before config_. With no device id, every
// key starts "kiosk:" plus kDefaultKioskId.
KioskRuntime::KioskRuntime(KioskServices services, KioskEnv env, KioskOptions options)
    : services_(services), env_(std::move(env)), options_(std::move(options)),
      deviceId_(orDefault(env_.device.deviceId, kDefaultKioskId)),
      storeId_(orDefault(env_.device.storeId, fallback::storeId)),
      tenantId_(orDefault(env_.device.tenantId, "tenant-demo")),
      keys_("kiosk:" + deviceId_ + ":"),
      config_(services.store, keys_ + "config"),
      pinGate_(services.clock, staff::technicianPin(env_.staffPin, nullptr, nullptr)),
      outbox_(isLinked(env_) ? std::optional(sync::OutboxStorage{services.store, keys_ + "outbox", keys_ + "lastDeviceSeq"}) : std::nullopt) {
  auto& store = services_.store;
  const bool linked = isLinked(env_);
  if (linked) {
    book_.emplace(services_.http, services_.scheduler, store, env_.device.hubUrl);
    requester_.emplace(services_.http, services_.clock, deviceId_, signerFrom(env_.device.deviceKey));
  }

  // Hardware settings and the fiscal device they choose.
  if (options_.fiscal) {
    // A device given in the options is used as it is; no KioskFiscalDevice is built and pavo()
    // stays unavailable.
    fiscal_ = options_.fiscal;
  } else {
    const auto hardware = config_.get();
    const auto bridge = fiscal::kioskBridgeEndpoint(fiscal::readKioskBridge(hardware.at("bridge")), env_.bridge.value_or(fiscal::defaultBridgeEndpoint()),
                                                    "http://127.0.0.1");
    const auto choice = fiscal::kioskDriver(fiscal::readKioskFiscal(hardware.at("fiscal")), options_.deviceFiscal, bridge, true);
    // The hub sender and the Pavo picture printer capture this. Pictures go to whatever local and
    // hub printers printers_ holds when a document arrives, and a print failure is only logged.
    composed_ = std::make_unique<KioskFiscalDevice>(
        choice, KioskFiscalParts{services_.host, services_.http, store, services_.scheduler, services_.clock,
                                 [this](const std::string& m, const std::string& p, const std::string& b, HubAnswered done) { hubSend(m, p, b, std::move(done)); },
                                 keys_ + "pavo:lastOrderNo",
                                 [this](const fiscal::PavoDocument& document) {
                                   printing::FiscalImageDestinations to{printers_.local, printers_.hub, std::nullopt};
                                   printing::printFiscalImages({document.transactionId, document.customerPng, document.merchantPng, document.widthMm}, to,
                                                               [this](std::optional<std::string> error) {
                                                                 if (error) log(LogLevel::Warn, "Yazarkasa belgesi yazdırılamadı: " + *error, {{"kind", "PRINTER"}});
                                                               });
                                 }});
    fiscal_ = &composed_->device();
    if (choice.fiscalDeviceId) fiscalDeviceId_ = *choice.fiscalDeviceId;
  }
  // The fiscal device id comes from the options first, then the driver choice, then the fallback
  // id.
  if (options_.fiscalDeviceId) fiscalDeviceId_ = *options_.fiscalDeviceId;
  if (fiscalDeviceId_.empty()) fiscalDeviceId_ = fallback::kioskFiscalDeviceId;

  log_.emplace(store, keys_ + "logs");
  stopLoggingStorageFailures_ = sync::logStorageFailures(*log_, store, services_.clock);
  catalogs_.emplace(store, keys_ + "catalog", 3, fallbackCatalog(storeId_));
  if (linked) {
    sync::UploadLoop::Options loop;
    // The loop starts at the book's current address, which can be a standby rather than the paired
    // URL.
    loop.hubUrl = book_->current();
    loop.addressBook = &*book_;
    loop.catalogs = &*catalogs_;
    loop.catalogVersion = [this]() -> std::optional<std::int64_t> {
      const auto versions = catalogs_->versions();
      if (versions.empty()) return std::nullopt;
      return versions.back();
    };
    // A new catalogue goes to the session, then to the kiosk's own settings, then to listeners.
    // session_ is created further down, and the loop is only started in start().
    loop.onCatalog = [this](std::shared_ptr<const Catalog> catalog) {
      session_->offerCatalog(catalog);
      applyCatalog(catalog);
      // Iterating a copy of the map lets a listener remove itself while it is being called.
      for (auto& [id, listener] : std::map(catalogListeners_)) listener();
    };
    loop.onAvailability = [this](const json::array& entries) { takeAvailability(entries); };
    upload_.emplace(*requester_, services_.scheduler, services_.clock, outbox_, &*log_, std::move(loop));
    // Mode changes reach link listeners as they happen, with no polling. The remover is called in
    // the destructor.
    stopWatchingMode_ = upload_->onModeChange([this](sync::Mode) {
      const auto status = linkStatus();
      for (auto& [id, listener] : std::map(linkListeners_)) listener(status);
    });
  }

  // The local printer, else the hub's printer for this kiosk.
  const auto kioskPrinter = printing::readPrinterSettings(config_.get().at("printer"));
  const auto choice = printing::chooseKioskPrinter(kioskPrinter, options_.printer, true, linked);
  // Only a host-transport choice that names a printer becomes printers_.local. Without it, day-end
  // printing and local Pavo pictures have no local target.
  if (choice.transport == printing::Transport::HOST && choice.printer) {
    auto printer = std::make_shared<printing::HostPrinter>(services_.host, choice.printer->name);
    printers_.local = printing::makePrinterTarget(*choice.printer, printer, printer);
  }
  if (upload_) {
    printers_.hub = std::make_shared<HubPrinting>(*upload_);
    // Lets a print job kick the upload loop and continue once the kick has run.
    printers_.flushOutbox = [this](std::function<void()> then) { upload_->kick(std::move(then)); };
  }
  printers_.deviceId = deviceId_;
  printers_.clock = &services_.clock;

  // Until availability arrives, a linked kiosk treats every item as available. A lone kiosk hides
  // only fallback::applePieId.
  if (linked) {
    available_ = [](ItemType, std::string_view) { return true; };
  } else {
    available_ = [](ItemType, std::string_view id) { return id != fallback::applePieId; };
  }
  // Applied before the session is built, so departments_, settings_ and the PIN are ready for its
  // config.
  applyCatalog(catalogs_->current());

  // The ordering session.
  const auto lastSeq = std::max(storedNumber(store, keys_ + "lastDeviceSeq").value_or(0), outbox_.lastDeviceSeq());
  factory_.emplace(events::DeviceIdentity{tenantId_, storeId_, deviceId_}, lastSeq, services_.clock);
  sync::KioskSessionConfig c;
  c.catalog = catalogs_->current();
  if (upload_) {
    c.numberSource = [this](const std::string& date, std::function<void(std::optional<std::int64_t>)> done) { upload_->orderNumber(date, std::move(done)); };
  }
  // Linked and lone kiosks draw display numbers from different ranges. The last stored number is
  // nothing when unset or unreadable.
  c.numberRange = linked ? kLinkedKioskRange : kAloneKioskRange;
  c.lastDisplayNumber = storedNumber(store, keys_ + "lastDisplayNumber");
  c.fiscal = fiscal_;
  c.fiscalDeviceId = fiscalDeviceId_;
  c.paymentLog = [this](const domain::PaymentLogEntry& entry) {
    // "ERROR" and "WARN" map to their levels; any other level text is logged as Info.
    log_->add(entry.level == "ERROR" ? LogLevel::Error : entry.level == "WARN" ? LogLevel::Warn : LogLevel::Info, domain::paymentLogText(entry),
              json::object{{"kind", "PAYMENT"}, {"checkId", entry.checkId}, {"event", entry.event}}, services_.clock.now());
  };
  c.footerLines = footerLines(settings_.slipFooter);
  c.departments = departments_;
  // A qrKey that decodes to at least one byte is used as raw bytes. A missing, undecodable or
  // empty key falls back to kDemoQrKey.
  if (const auto key = base64UrlDecode(env_.device.qrKey); key && !key->empty()) {
    c.qrKey.assign(key->begin(), key->end());
  } else {
    c.qrKey = kDemoQrKey;
  }
  c.paymentMethodIds = {std::string(fallback::cardPaymentMethodId), std::string(fallback::mealCardPaymentMethodId),
                        std::string(fallback::cashPaymentMethodId)};
  c.cashQrExpiryMinutes = settings_.cashQrExpiryMinutes;
  // The business date is empty when the clock's time gives none.
  c.businessDate = [this] { return events::businessDate(services_.clock.now()).value_or(""); };
  // Calls through available_ at call time, so later takeAvailability results apply without
  // rebuilding the session.
  c.isAvailable = [this](ItemType type, std::string_view id) { return available_(type, id); };
  c.clock = &services_.clock;
  c.store = &store;
  c.unsettledKey = keys_ + "unsettledChecks";
  session_ = std::make_unique<sync::KioskSession>(*factory_, [this](const events::Event& e) { accept(e); }, std::move(c));

  // Day end and staff sign-in.
  pendingZ_.emplace(store, keys_ + "pendingZ");
  auto side = fiscal::kioskDayEnd(deviceId_, fiscalDeviceId_);
  side.deviceName = "Kiosk 1";
  fiscal::DayReportService::Parts parts{
      [this](const std::string& m, const std::string& p, const std::string& b, HubAnswered done) { hubSend(m, p, b, std::move(done)); },
      *fiscal_,
      *pendingZ_,
      services_.clock,
      [this] { return session_->knownChecks(); },
      {},
      printers_.local ? fiscal::LocalDayEndPrinter([this](const fiscal::LocalDayEndPrint& job, std::function<void(bool)> printed) {
        printDayEnd(job, std::move(printed));
      })
                      : fiscal::LocalDayEndPrinter{}};
  staff_ = std::make_unique<fiscal::DayReportService>(std::move(parts), std::move(side));
  // The roster comes from the hub's staff route, and no answer reaches the sign-in as nothing. A
  // lone kiosk always gets nothing, because hubSend answers at once.
  signIn_ = std::make_unique<staff::KioskSignIn>(store, keys_ + "staff", pinGate_, [this](std::function<void(std::optional<staff::StaffAnswer>)> done) {
    hubSend("GET", "/v1/staff", "", [done = std::move(done)](std::optional<HubAnswer> answer) {
      if (!answer) return done(std::nullopt);
      done(staff::StaffAnswer{answer->status, std::move(answer->body)});
    });
  }, services_.offCore);
  // Last, after the catalogue set the PIN: a lock-out outlives a restart.
  pinGate_.keepIn(store, keys_ + "staff:attempts");
}

// Clears alive_ first so pending hub answers are dropped. It then releases the storage-failure
// hook, both timers and the mode watcher, and stops the loop.
KioskRuntime::~KioskRuntime() {
  *alive_ = false;
  if (stopLoggingStorageFailures_) stopLoggingStorageFailures_();
  if (zTimer_) services_.scheduler.cancel(*zTimer_);
  if (rosterTimer_) services_.scheduler.cancel(*rosterTimer_);
  if (stopWatchingMode_) stopWatchingMode_();
  if (upload_) upload_->stop();
}

void KioskRuntime::start() {
  // A lone kiosk starts nothing, so no timers run and the roster is never refreshed.
  if (!upload_) return;
  book_->start();
  upload_->start();
  signIn_->refresh();
  zTimer_ = services_.scheduler.after(kPendingZRetry, [this] { retryPendingZ(); });
  rosterTimer_ = services_.scheduler.after(kRosterRefresh, [this] { refreshRoster(); });
}

void KioskRuntime::retryPendingZ() {
  // Re-arms before the retry, so a retry that never answers still leaves the next one scheduled.
  // The reported count is ignored.
  zTimer_ = services_.scheduler.after(kPendingZRetry, [this] { retryPendingZ(); });
  staff_->retryPendingZ([](std::size_t) {});
}

void KioskRuntime::refreshRoster() {
  rosterTimer_ = services_.scheduler.after(kRosterRefresh, [this] { refreshRoster(); });
  signIn_->refresh();
}

void KioskRuntime::hubSend(const std::string& method, const std::string& path, const std::string& body, HubAnswered done) {
  // Without an upload loop, the answer is nothing and is delivered before this returns.
  if (!upload_) return done(std::nullopt);
  upload_->request(method, path, body, std::move(done));
}

void KioskRuntime::applyCatalog(const std::shared_ptr<const Catalog>& catalog) {
  if (!catalog) return;
  // Departments come from the options first, then the Pavo terminal's fixed list, then the
  // catalogue's fiscal.departments setting.
  if (options_.fiscalDepartments) departments_ = *options_.fiscalDepartments;
  else if (composed_ && composed_->pavo()) departments_ = fiscal::pavoDepartments();
  else departments_ = domain::readDepartments(settingValue(&catalog->settings, "fiscal.departments").as_array());
  refreshKioskSettings(settings_, *catalog, deviceId_);
  // A PIN from the environment wins. Otherwise the catalogue sets it when it has this kiosk's own
  // settings object or any store settings.
  if (!env_.staffPin) {
    const auto* own = catalog->kioskSettings.if_contains(deviceId_);
    const auto* ownSettings = own && own->is_object() ? &own->get_object() : nullptr;
    if (ownSettings || !catalog->settings.empty()) pinGate_.setPin(staff::technicianPin(std::nullopt, ownSettings, &catalog->settings));
  }
  fiscal_->configure(settingValue(&catalog->settings, "payment.acquirers").as_array());
  storePrinting_ = printing::readStorePrinting(catalogJson(*catalog));
  // Appearance listeners hear the refreshed appearance on every applied catalogue, even when it
  // did not change.
  for (auto& [id, listener] : std::map(appearanceListeners_)) listener(settings_.appearance);
}

void KioskRuntime::takeAvailability(const json::array& entries) {
  std::vector<AvailabilityEntry> read;
  for (const auto& entry : entries) {
    AvailabilityEntry one;
    // Entries that do not read are left out of the rules, but availabilityJson_ keeps the array as
    // received, so listeners see every entry.
    if (json_read::read(entry, one)) read.push_back(std::move(one));
  }
  availabilityEntries_ = std::move(read);
  availabilityJson_ = entries;
  // Replaces the predicate the session reaches through isAvailable.
  available_ = kuvel::availability(availabilityEntries_, services_.clock);
  for (auto& [id, listener] : std::map(availabilityListeners_)) listener(availabilityJson_);
}

// The outbox's hook: the device sequence goes to disk with every event (the persistent outbox
// writes it itself), and a CHECK_OPENED remembers its display number when it came from this kiosk's
// own range; a linked kiosk leaves the hub's numbers (below 900) out of it.
void KioskRuntime::accept(const events::Event& event) {
  // The write hook wakes the upload loop once the event is stored; a lone kiosk passes an empty
  // hook.
  outbox_.enqueue(event, upload_ ? upload_->wakeWhenWritten() : KeyValueStore::Written{});
  const auto& envelope = event.envelope();
  // A linked outbox records the sequence itself; a lone kiosk stores it here for the next start.
  if (!linked()) services_.store.set(keys_ + "lastDeviceSeq", std::to_string(envelope.deviceSeq));
  if (envelope.type != "CHECK_OPENED") return;
  const auto number = integerAt(envelope.payload, "displayNumber");
  // Linked, only numbers at or above kLinkedKioskRange.start are stored; alone, every number found
  // is stored. A CHECK_OPENED without a displayNumber stores nothing.
  if (number && (!linked() || *number >= kLinkedKioskRange.start)) services_.store.set(keys_ + "lastDisplayNumber", std::to_string(*number));
}

void KioskRuntime::printDayEnd(const fiscal::LocalDayEndPrint& job, std::function<void(bool)> printed) {
  printing::DayEndOptions options;
  options.storeName = storePrinting_.storeName;
  options.deviceName = job.deviceName;
  options.printedAt = job.printedAt;
  // The Z part is added only when the job carries one.
  if (job.z) options.z = dayEndZ(*job.z);
  const auto data = printing::buildDayEndData(job.report, options);
  printing::printTemplate(*printers_.local, storePrinting_, printing::SlipType::DAY_END_REPORT, data,
                          [this, printed = std::move(printed)](std::optional<std::string> error) {
                            if (error) log(LogLevel::Warn, "Gün sonu raporu yazdırılamadı: " + *error, {{"kind", "PRINTER"}});
                            // printed gets false on any print error, after the warning is logged.
                            printed(!error);
                          });
}

// Ids come from one counter shared by all four lists. The remover captures the map by reference,
// so it must not run after the runtime is destroyed.
template <class F> std::function<void()> KioskRuntime::listen(Listeners<F>& to, F listener) {
  const int id = nextListener_++;
  to.emplace(id, std::move(listener));
  return [&to, id] { to.erase(id); };
}

std::function<void()> KioskRuntime::onAppearanceChange(std::function<void(const json::value&)> listener) {
  return listen(appearanceListeners_, std::move(listener));
}
std::function<void()> KioskRuntime::onAvailabilityChange(std::function<void(const json::array&)> listener) {
  return listen(availabilityListeners_, std::move(listener));
}
std::function<void()> KioskRuntime::onCatalogChange(std::function<void()> listener) { return listen(catalogListeners_, std::move(listener)); }
std::function<void()> KioskRuntime::onLinkStatus(std::function<void(const json::object&)> listener) {
  return listen(linkListeners_, std::move(listener));
}

json::object KioskRuntime::linkStatus() const {
  // A kiosk has no live link, so "live" is always null, and "mode" is null when alone.
  return {{"live", nullptr}, {"mode", upload_ ? json::value(sync::modeName(upload_->mode())) : json::value(nullptr)}};
}

void KioskRuntime::checksOf(const std::string& businessDate, std::function<void(std::vector<domain::Check>)> done) {
  auto known = [this, businessDate] {
    std::vector<domain::Check> checks;
    for (auto& check : session_->knownChecks()) {
      if (check.businessDate == businessDate) checks.push_back(std::move(check));
    }
    return checks;
  };
  // A lone kiosk answers at once from the session's checks of that date.
  if (!upload_) return done(known());
  const auto path = pathWithQuery("/v1/checks", {{"date", businessDate}, {"scope", std::string("DEVICE")}});
  upload_->request("GET", path, "", [alive = alive_, known, done = std::move(done)](std::optional<HubAnswer> answer) {
    if (!*alive) return;
    // No answer, a status other than 200, or no checks array all fall back to the local checks.
    // Hub entries that do not parse are skipped.
    const auto listed = answer && answer->status == 200 ? arrayAt(answer->body, "checks") : std::nullopt;
    if (!listed) return done(known());
    std::vector<domain::Check> checks;
    for (const auto& entry : *listed) {
      if (auto check = domain::checkFromJson(entry)) checks.push_back(std::move(*check));
    }
    done(std::move(checks));
  });
}

void KioskRuntime::printSlip(const printing::KioskSlipJob& job, printing::PrintAnswered done) {
  const auto* check = session_->checkState(job.checkId);
  // An empty footer setting is passed as none.
  const std::optional<std::string> footer = settings_.slipFooter.empty() ? std::nullopt : std::optional(settings_.slipFooter);
  printing::printKioskSlip(printers_, job, check, storePrinting_, footer, std::move(done));
}

void KioskRuntime::printDoc(const printing::PrintDoc& doc, const std::string& label, printing::PrintAnswered done) {
  printing::printKioskDocument(printers_, doc, label, std::move(done));
}

void KioskRuntime::setAvailability(json::object entry, std::function<void(bool)> done) {
  // Alone, it answers false at once. Linked, the entry is sent as SOLD_OUT whatever status it
  // carried.
  if (!upload_) return done(false);
  entry["status"] = "SOLD_OUT";
  upload_->setAvailability(entry, std::move(done));
}

void KioskRuntime::log(LogLevel level, std::string_view message, const json::object& context) {
  // kind defaults to STAFF. A context kind such as PRINTER overrides it, because the context is
  // copied over afterwards.
  json::object full{{"kind", "STAFF"}};
  for (const auto& [name, value] : context) full[name] = value;
  log_->add(level, message, std::move(full), services_.clock.now());
}

} // namespace kuvel::runtime
