/*
 * Builds the hub plumbing a paired device shares and watches its link status. The constructor
 * makes the signed requester and the address book first. It then adds the upload parts and the
 * live link as Parts asks, under storage keys of the form prefix:deviceId:name. start() starts the
 * book before the upload loop and the live link, records the first status, and then polls every
 * kStatusPoll. The listener is called only when the status object differs from the last one. The
 * destructor cancels that poll.
 */
#include "runtime/hub_runtime.h"

#include "base/base64.h"
#include "base/hub_route.h"
#include "base/log.h"
#include "catalog/fallback_catalog.h"

namespace json = boost::json;

namespace kuvel::runtime {
namespace {

const char* liveName(sync::LiveLink::Status status) {
  switch (status) {
  case sync::LiveLink::Status::CONNECTING: return "CONNECTING";
  case sync::LiveLink::Status::LIVE: return "LIVE";
  case sync::LiveLink::Status::OFFLINE: return "OFFLINE";
  }
  // Fallback for a status value outside the listed cases.
  return "OFFLINE";
}

// A bad base64url encoding and an unreadable PKCS#8 key end in the same RuntimeStartError. The
// requester is emplaced first, so construction fails before any other part is built.
Ed25519Signer signerFrom(const std::string& deviceKey) {
  const auto pkcs8 = base64UrlDecode(deviceKey);
  auto signer = pkcs8 ? Ed25519Signer::fromPkcs8(*pkcs8) : std::nullopt;
  if (!signer) throw RuntimeStartError("Cihaz anahtarı okunamadı; cihazı yeniden eşleştirin.");
  return std::move(*signer);
}

} // namespace

// Fields are taken by name in DeviceSettings order; the pairing's "privateKey" becomes deviceKey.
DeviceSettings deviceSettingsFrom(const json::object& pairing) {
  return {textOr(pairing, "hubUrl"), textOr(pairing, "tenantId"), textOr(pairing, "storeId"),
          textOr(pairing, "deviceId"), textOr(pairing, "privateKey"), textOr(pairing, "qrKey")};
}

HubRuntime::HubRuntime(HttpClient& http, Scheduler& scheduler, const Clock& clock, KeyValueStore& store, const DeviceSettings& settings, Parts parts)
    : scheduler_(scheduler), settings_(settings) {
  requester_.emplace(http, clock, settings.deviceId, signerFrom(settings.deviceKey));
  book_.emplace(http, scheduler, store, settings.hubUrl);
  // Example: prefix "pos" and device "d1" give "pos:d1:", so the outbox lives under
  // "pos:d1:outbox".
  const std::string keys = parts.prefix + ":" + settings.deviceId + ":";
  if (parts.upload) {
    outbox_.emplace(sync::OutboxStorage{store, keys + "outbox", keys + "lastDeviceSeq"});
    log_.emplace(store, keys + "logs");
    stopLoggingStorageFailures_ = sync::logStorageFailures(*log_, store, clock);
    catalogs_.emplace(store, keys + "catalog", 3, fallbackCatalog(settings.storeId));
    sync::UploadLoop::Options options;
    options.hubUrl = settings.hubUrl;
    options.addressBook = &*book_;
    options.catalogs = &*catalogs_;
    options.onCatalog = std::move(parts.onCatalog);
    options.onAvailability = std::move(parts.onAvailability);
    // The version reported to the hub is the last entry of versions(), or nothing when the
    // catalogue store holds none.
    options.catalogVersion = [this]() -> std::optional<std::int64_t> {
      const auto versions = catalogs_->versions();
      if (versions.empty()) return std::nullopt;
      return versions.back();
    };
    upload_.emplace(*requester_, scheduler, clock, *outbox_, &*log_, std::move(options));
  }
  if (parts.liveLink) {
    sync::LiveLink::Options options;
    options.hubUrl = settings.hubUrl;
    options.addressBook = &*book_;
    options.identity = {settings.tenantId, settings.storeId, settings.deviceId};
    if (parts.replicaFile) {
      // Without its replica the counter still sells; it catches up from the feed after a restart.
      try {
        replica_.emplace(*parts.replicaFile);
        options.replica = &*replica_;
      } catch (const std::exception& e) {
        logLine(LogLevel::Warn, std::string("replica: ") + e.what());
      }
    }
    liveLink_.emplace(*requester_, scheduler, clock, store, std::move(options));
  }
}

HubRuntime::~HubRuntime() {
  // Cancels the pending poll so its callback, which captures this, never runs on a destroyed
  // runtime.
  if (statusTimer_) scheduler_.cancel(*statusTimer_);
  if (stopLoggingStorageFailures_) stopLoggingStorageFailures_();
}

// The address book starts first, so the upload loop and the live link follow its current address
// from their own start.
void HubRuntime::start() {
  book_->start();
  if (upload_) upload_->start();
  if (liveLink_) liveLink_->start();
  // Recording the status now means the listener hears only later changes, not the starting state.
  lastStatus_ = linkStatus();
  statusTimer_ = scheduler_.after(kStatusPoll, [this] { watchStatus(); });
}

json::object HubRuntime::linkStatus() const {
  return {{"live", liveLink_ ? json::value(liveName(liveLink_->status())) : json::value(nullptr)},
          {"mode", upload_ ? json::value(sync::modeName(upload_->mode())) : json::value(nullptr)}};
}

void HubRuntime::watchStatus() {
  // Re-arms before comparing, so polling continues whether or not anything changed. The comparison
  // is JSON value equality.
  statusTimer_ = scheduler_.after(kStatusPoll, [this] { watchStatus(); });
  auto status = linkStatus();
  if (status == lastStatus_) return;
  lastStatus_ = std::move(status);
  if (listener_) listener_(lastStatus_);
}

} // namespace kuvel::runtime
