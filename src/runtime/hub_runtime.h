#pragma once
// What every paired device that talks to the store hub shares: the signed hub requester, the hub
// address book that follows the store's active hub, the outbox, the device log, the catalogue
// store, the upload loop and the live link, as its type needs them, and the link status the
// screens show. The runtimes of the device types build on it.
#include "base/clock.h"
#include "base/http_client.h"
#include "base/key_value_store.h"
#include "sync/address_book.h"
#include "catalog/catalog_store.h"
#include "sync/device_log.h"
#include "sync/hub_requester.h"
#include "sync/live_link.h"
#include "sync/outbox.h"
#include "sync/replica.h"
#include "sync/upload_loop.h"

#include <boost/json/object.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace kuvel::runtime {

// The identity and hub address a runtime works with, from the pairing record.
struct DeviceSettings {
  std::string hubUrl;
  std::string tenantId;
  std::string storeId;
  std::string deviceId;
  std::string deviceKey; // PKCS#8, base64url
  std::string qrKey;
};

DeviceSettings deviceSettingsFrom(const boost::json::object& pairing);

// A runtime that cannot be built; its text is shown on the start error screen.
class RuntimeStartError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class HubRuntime {
public:
  struct Parts {
    std::string prefix;    // "pos", "waiter", "kiosk", "kitchen": the first part of the storage keys
    bool upload = true;    // outbox, device log, catalogue store and upload loop
    bool liveLink = true;  // feed catch-up and live socket
    std::optional<std::filesystem::path> replicaFile; // the counter's replica database, when the platform has one
    std::function<void(std::shared_ptr<const Catalog>)> onCatalog; // a newer catalogue arrived
    std::function<void(const boost::json::array&)> onAvailability; // the latest availability entries
  };
  static constexpr Millis kStatusPoll{1000};

  // Throws RuntimeStartError when the device key cannot be read. `store` must be loaded.
  HubRuntime(HttpClient& http, Scheduler& scheduler, const Clock& clock, KeyValueStore& store, const DeviceSettings& settings, Parts parts);
  virtual ~HubRuntime();
  HubRuntime(const HubRuntime&) = delete;
  HubRuntime& operator=(const HubRuntime&) = delete;

  void start();

  // {"live": "CONNECTING"|"LIVE"|"OFFLINE" (null without a live link), "mode": "NORMAL"|... (null without upload)}
  boost::json::object linkStatus() const;
  // Called whenever the link status changes (looked at every second).
  void onLinkStatus(std::function<void(const boost::json::object&)> listener) { listener_ = std::move(listener); }

  sync::HubRequester& hub() { return *requester_; }
  // The address of the store's active hub: the paired one, or the standby that took over.
  std::string hubUrl() const { return book_->current(); }
  sync::HubAddressBook& addressBook() { return *book_; }
  sync::Outbox* outbox() { return outbox_ ? &*outbox_ : nullptr; }
  sync::DeviceLog* log() { return log_ ? &*log_ : nullptr; }
  CatalogStore* catalogs() { return catalogs_ ? &*catalogs_ : nullptr; }
  sync::UploadLoop* upload() { return upload_ ? &*upload_ : nullptr; }
  sync::LiveLink* liveLink() { return liveLink_ ? &*liveLink_ : nullptr; }
  const DeviceSettings& settings() const { return settings_; }

private:
  void watchStatus();

  Scheduler& scheduler_;
  DeviceSettings settings_;
  std::optional<sync::HubRequester> requester_;
  std::optional<sync::HubAddressBook> book_; // outlives the upload loop and the live link that follow it
  std::optional<sync::Replica> replica_;
  std::optional<sync::Outbox> outbox_;
  std::optional<sync::DeviceLog> log_;
  std::optional<CatalogStore> catalogs_;
  std::optional<sync::UploadLoop> upload_;
  std::optional<sync::LiveLink> liveLink_;
  boost::json::object lastStatus_;
  std::function<void(const boost::json::object&)> listener_;
  std::optional<Scheduler::TimerId> statusTimer_;
  std::function<void()> stopLoggingStorageFailures_;
};

} // namespace kuvel::runtime
