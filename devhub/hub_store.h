#pragma once
// The development hub's state in SQLite: activation codes, devices with their keys, and the store
// order of events.
#include "base/sqlite.h"
#include "catalog/catalog_store.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::devhub {

struct Device {
  std::string deviceId;
  std::string deviceType;
  std::string name;
  std::string publicKey; // base64url of the raw Ed25519 key
  std::string platform;
  std::int64_t lastDeviceSeq = 0;
};

struct StoredEvent {
  std::int64_t storeSeq = 0;
  std::string json; // the event as served, storeSeq filled in
};

struct ActivationCode {
  std::string code;
  std::string deviceType; // or "HUB" for a hub's own enrolment
  bool used = false;
  std::string expiresAt;  // ISO instant
};

class HubStore {
public:
  explicit HubStore(const std::filesystem::path& file); // throws SqliteError

  // The identifier of this hub's store order; a new one means devices must read the feed again.
  std::string upstreamId();
  void renewUpstreamId();

  void addCode(const ActivationCode& code);
  std::optional<ActivationCode> code(const std::string& code);
  void markCodeUsed(const std::string& code);
  std::vector<ActivationCode> openCodes();

  void addDevice(const Device& device);
  std::optional<Device> device(const std::string& deviceId);
  void setLastDeviceSeq(const std::string& deviceId, std::int64_t seq);

  // Store order.
  std::optional<std::int64_t> storeSeqOfEvent(const std::string& eventId);
  // Places an event at `storeSeq` (the next position) and moves its device's last number on.
  void appendEvent(std::int64_t storeSeq, const std::string& eventId, const std::string& deviceId, std::int64_t deviceSeq, const std::string& json);
  std::vector<StoredEvent> eventsAfter(std::int64_t after, std::int64_t limit);
  std::int64_t lastStoreSeq();

  // Display numbers handed out per business date.
  std::int64_t nextOrderNumber(const std::string& businessDate);

  void addLog(const std::string& deviceId, const std::string& id, const std::string& level, const std::string& message, const std::string& occurredAt);
  std::int64_t logCount();

  // Availability: entries by item, and a version that grows with every change.
  std::int64_t availabilityVersion();
  std::vector<std::string> availabilityEntries(); // each entry's JSON text
  void setAvailability(const std::string& itemType, const std::string& itemId, const std::string& entryJson);

  // The application release the cloud's update route describes (JSON text); nothing until one is
  // published.
  std::optional<std::string> release();
  void setRelease(const std::string& descriptionJson);

  // The catalogue package the hub hands out; nothing until one is set.
  std::optional<CatalogPackage> catalogPackage();
  void setCatalogPackage(const CatalogPackage& package);

  // A value kept for the life of the hub (its QR key, say), made by `make` the first time.
  std::string keep(const std::string& key, const std::function<std::string()>& make);

  // A hub pair sharing this store: the address of the hub that was promoted last (empty: the one
  // started first stays active), and the standbys that announced themselves.
  std::string activeHub();
  void setActiveHub(const std::string& url);
  std::vector<std::string> standbyHubs();
  void addStandbyHub(const std::string& url);

  // The database itself, for the store services that keep tables of their own.
  SqliteDb& db() { return db_; }

private:
  std::string meta(const std::string& key);
  void setMeta(const std::string& key, const std::string& value);

  SqliteDb db_;
};

} // namespace kuvel::devhub
