/*
 * Keeps the development hub's state in one SQLite file: a `meta` key/value table for single values
 * (upstream id, hub pair roles, release, catalogue package, availability version, kept values) and
 * one table each for codes, devices, events, per-date order numbers, availability entries and
 * logs. Each method prepares its own statement per call, and writes that must land together run
 * inside `db_.transaction`. An absent meta key reads as an empty string, so every reader here
 * treats empty as "not set". The constructor must run first, since it creates the schema and the
 * upstream id.
 */
#include "devhub/hub_store.h"

#include "base/ids.h"

#include <algorithm>

namespace kuvel::devhub {

HubStore::HubStore(const std::filesystem::path& file) : db_(file) {
  // A standby hub in another process may hold the write lock for a moment.
  db_.exec("PRAGMA busy_timeout=2000");
  // `IF NOT EXISTS` lets every open of an existing file, including one by the second hub of a
  // pair, run the same script without touching stored rows.
  db_.exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
           "CREATE TABLE IF NOT EXISTS codes (code TEXT PRIMARY KEY, deviceType TEXT NOT NULL, used INTEGER NOT NULL, expiresAt TEXT NOT NULL);"
           "CREATE TABLE IF NOT EXISTS devices (deviceId TEXT PRIMARY KEY, deviceType TEXT NOT NULL, name TEXT NOT NULL,"
           " publicKey TEXT NOT NULL, platform TEXT NOT NULL, lastDeviceSeq INTEGER NOT NULL);"
           "CREATE TABLE IF NOT EXISTS events (storeSeq INTEGER PRIMARY KEY, eventId TEXT UNIQUE NOT NULL, deviceId TEXT NOT NULL,"
           " deviceSeq INTEGER NOT NULL, json TEXT NOT NULL);"
           "CREATE TABLE IF NOT EXISTS order_numbers (businessDate TEXT PRIMARY KEY, last INTEGER NOT NULL);"
           "CREATE TABLE IF NOT EXISTS availability (itemType TEXT NOT NULL, itemId TEXT NOT NULL, entry TEXT NOT NULL, PRIMARY KEY (itemType, itemId));"
           "CREATE TABLE IF NOT EXISTS logs (id TEXT PRIMARY KEY, deviceId TEXT NOT NULL, level TEXT NOT NULL, message TEXT NOT NULL, occurredAt TEXT NOT NULL)");
  // An upstream id is made only when the file has none, so it survives restarts and changes only
  // through `renewUpstreamId`.
  if (meta("upstreamId").empty()) renewUpstreamId();
}

// Returns an empty string both for a missing key and for a stored empty value; callers cannot tell
// these apart.
std::string HubStore::meta(const std::string& key) {
  SqliteStatement read(db_, "SELECT value FROM meta WHERE key = ?");
  read.bind(1, key);
  return read.step() ? read.text(0) : std::string();
}

void HubStore::setMeta(const std::string& key, const std::string& value) {
  SqliteStatement(db_, "INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)").bind(1, key).bind(2, value).run();
}

std::string HubStore::activeHub() { return meta("activeHub"); }

void HubStore::setActiveHub(const std::string& url) { setMeta("activeHub", url); }

// Standbys are stored as one newline-joined text: "a\nb" splits into {"a","b"}, and an empty or
// missing value gives an empty list.
std::vector<std::string> HubStore::standbyHubs() {
  std::vector<std::string> urls;
  const std::string stored = meta("standbyHubs");
  std::string_view text = stored;
  while (!text.empty()) {
    const auto end = text.find('\n');
    urls.emplace_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return urls;
}

// An already listed address is skipped, so the list keeps first-announcement order. It is rejoined
// with newlines only between entries, with no trailing newline.
void HubStore::addStandbyHub(const std::string& url) {
  auto urls = standbyHubs();
  if (std::find(urls.begin(), urls.end(), url) != urls.end()) return;
  urls.push_back(url);
  std::string text;
  for (const auto& one : urls) text += (text.empty() ? "" : "\n") + one;
  setMeta("standbyHubs", text);
}

std::optional<std::string> HubStore::release() {
  auto text = meta("release");
  if (text.empty()) return std::nullopt;
  return text;
}

void HubStore::setRelease(const std::string& descriptionJson) { setMeta("release", descriptionJson); }

// The body alone decides whether a package exists; version and hash are read only once a body was
// found.
std::optional<CatalogPackage> HubStore::catalogPackage() {
  const auto body = meta("catalogBody");
  if (body.empty()) return std::nullopt;
  return CatalogPackage{std::stoll(meta("catalogVersion")), meta("catalogHash"), body};
}

// All three keys are written in one transaction, so a reader never pairs one package's version
// with another's body.
void HubStore::setCatalogPackage(const CatalogPackage& package) {
  db_.transaction([&] {
    setMeta("catalogVersion", std::to_string(package.version));
    setMeta("catalogHash", package.contentHash);
    setMeta("catalogBody", package.body);
  });
}

std::string HubStore::upstreamId() { return meta("upstreamId"); }

void HubStore::renewUpstreamId() { setMeta("upstreamId", newId()); }

// `OR REPLACE` means adding an existing code overwrites its type, used flag and expiry.
void HubStore::addCode(const ActivationCode& code) {
  SqliteStatement(db_, "INSERT OR REPLACE INTO codes (code, deviceType, used, expiresAt) VALUES (?, ?, ?, ?)")
      .bind(1, code.code)
      .bind(2, code.deviceType)
      .bind(3, std::int64_t{code.used})
      .bind(4, code.expiresAt)
      .run();
}

std::optional<ActivationCode> HubStore::code(const std::string& code) {
  SqliteStatement read(db_, "SELECT code, deviceType, used, expiresAt FROM codes WHERE code = ?");
  read.bind(1, code);
  if (!read.step()) return std::nullopt;
  return ActivationCode{read.text(0), read.text(1), read.integer(2) != 0, read.text(3)};
}

void HubStore::markCodeUsed(const std::string& code) { SqliteStatement(db_, "UPDATE codes SET used = 1 WHERE code = ?").bind(1, code).run(); }

// Filters only on the used flag, not on `expiresAt`. Results are ordered by code text, and `used`
// is set to false because the query admits no other value.
std::vector<ActivationCode> HubStore::openCodes() {
  std::vector<ActivationCode> codes;
  SqliteStatement read(db_, "SELECT code, deviceType, used, expiresAt FROM codes WHERE used = 0 ORDER BY code");
  while (read.step()) codes.push_back({read.text(0), read.text(1), false, read.text(3)});
  return codes;
}

// Replacing an existing device also overwrites its `lastDeviceSeq` with the passed value.
void HubStore::addDevice(const Device& d) {
  SqliteStatement(db_, "INSERT OR REPLACE INTO devices (deviceId, deviceType, name, publicKey, platform, lastDeviceSeq) VALUES (?, ?, ?, ?, ?, ?)")
      .bind(1, d.deviceId)
      .bind(2, d.deviceType)
      .bind(3, d.name)
      .bind(4, d.publicKey)
      .bind(5, d.platform)
      .bind(6, d.lastDeviceSeq)
      .run();
}

std::optional<Device> HubStore::device(const std::string& deviceId) {
  SqliteStatement read(db_, "SELECT deviceId, deviceType, name, publicKey, platform, lastDeviceSeq FROM devices WHERE deviceId = ?");
  read.bind(1, deviceId);
  if (!read.step()) return std::nullopt;
  return Device{read.text(0), read.text(1), read.text(2), read.text(3), read.text(4), read.integer(5)};
}

void HubStore::setLastDeviceSeq(const std::string& deviceId, std::int64_t seq) {
  SqliteStatement(db_, "UPDATE devices SET lastDeviceSeq = ? WHERE deviceId = ?").bind(1, seq).bind(2, deviceId).run();
}

std::optional<std::int64_t> HubStore::storeSeqOfEvent(const std::string& eventId) {
  SqliteStatement read(db_, "SELECT storeSeq FROM events WHERE eventId = ?");
  read.bind(1, eventId);
  if (!read.step()) return std::nullopt;
  return read.integer(0);
}

// The caller chooses `storeSeq`. Because `storeSeq` is the primary key and `eventId` is unique, a
// reused position or a repeated event makes the INSERT fail rather than add a row.
void HubStore::appendEvent(std::int64_t storeSeq, const std::string& eventId, const std::string& deviceId, std::int64_t deviceSeq, const std::string& json) {
  db_.transaction([&] {
    SqliteStatement(db_, "INSERT INTO events (storeSeq, eventId, deviceId, deviceSeq, json) VALUES (?, ?, ?, ?, ?)")
        .bind(1, storeSeq)
        .bind(2, eventId)
        .bind(3, deviceId)
        .bind(4, deviceSeq)
        .bind(5, json)
        .run();
    // The device's last sequence number moves in the same transaction as the event row, so the two
    // cannot drift apart.
    setLastDeviceSeq(deviceId, deviceSeq);
  });
}

// `after` is exclusive: with after=5 and limit=3, events 6, 7 and 8 come back if present, in store
// order.
std::vector<StoredEvent> HubStore::eventsAfter(std::int64_t after, std::int64_t limit) {
  std::vector<StoredEvent> events;
  SqliteStatement read(db_, "SELECT storeSeq, json FROM events WHERE storeSeq > ? ORDER BY storeSeq LIMIT ?");
  read.bind(1, after).bind(2, limit);
  while (read.step()) events.push_back({read.integer(0), read.text(1)});
  return events;
}

std::int64_t HubStore::lastStoreSeq() {
  // `COALESCE` turns the NULL that `MAX` gives on an empty table into 0, so the first event goes
  // at 1.
  SqliteStatement read(db_, "SELECT COALESCE(MAX(storeSeq), 0) FROM events");
  return read.step() ? read.integer(0) : 0;
}

// The read and the write share a transaction, so two callers on the same date cannot get the same
// number.
std::int64_t HubStore::nextOrderNumber(const std::string& businessDate) {
  std::int64_t next = 1;
  db_.transaction([&] {
    SqliteStatement read(db_, "SELECT last FROM order_numbers WHERE businessDate = ?");
    read.bind(1, businessDate);
    // The first number of a date is 1. After that, last=41 gives 42, and last=99999 gives 99999 %
    // 99999 + 1 = 1, so numbers wrap within five digits.
    if (read.step()) next = read.integer(0) % 99999 + 1;
    SqliteStatement(db_, "INSERT OR REPLACE INTO order_numbers (businessDate, last) VALUES (?, ?)").bind(1, businessDate).bind(2, next).run();
  });
  return next;
}

void HubStore::addLog(const std::string& deviceId, const std::string& id, const std::string& level, const std::string& message, const std::string& occurredAt) {
  // `OR IGNORE` keeps the first row for a log id, so a resent batch adds nothing.
  SqliteStatement(db_, "INSERT OR IGNORE INTO logs (id, deviceId, level, message, occurredAt) VALUES (?, ?, ?, ?, ?)")
      .bind(1, id)
      .bind(2, deviceId)
      .bind(3, level)
      .bind(4, message)
      .bind(5, occurredAt)
      .run();
}

std::int64_t HubStore::logCount() {
  SqliteStatement read(db_, "SELECT COUNT(*) FROM logs");
  return read.step() ? read.integer(0) : 0;
}

std::int64_t HubStore::availabilityVersion() {
  const auto text = meta("availabilityVersion");
  // Reads as 0 until the first `setAvailability`.
  return text.empty() ? 0 : std::stoll(text);
}

std::vector<std::string> HubStore::availabilityEntries() {
  std::vector<std::string> entries;
  SqliteStatement read(db_, "SELECT entry FROM availability ORDER BY itemType, itemId");
  while (read.step()) entries.push_back(read.text(0));
  return entries;
}

// Every call bumps the version by one, even if the entry text is unchanged; the bump happens in
// the same transaction as the row, so the version never lags the entries.
void HubStore::setAvailability(const std::string& itemType, const std::string& itemId, const std::string& entryJson) {
  db_.transaction([&] {
    SqliteStatement(db_, "INSERT OR REPLACE INTO availability (itemType, itemId, entry) VALUES (?, ?, ?)").bind(1, itemType).bind(2, itemId).bind(3, entryJson).run();
    setMeta("availabilityVersion", std::to_string(availabilityVersion() + 1));
  });
}

// The value is made once and stored. If `make` returns an empty string, it is stored but reads as
// unset, so the next call makes it again.
std::string HubStore::keep(const std::string& key, const std::function<std::string()>& make) {
  auto value = meta(key);
  if (value.empty()) {
    value = make();
    setMeta(key, value);
  }
  return value;
}

} // namespace kuvel::devhub
