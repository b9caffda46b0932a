#pragma once
// The counter's copy of the projection on disk (SQLite in WAL mode), so a restarted device shows
// its checks at once and asks the hub only for what it missed. Three tables: meta (hubId,
// cursor), checks (the whole check record by id) and events (feed items by store position).
#include "base/sqlite.h"
#include "sync/feed_item.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kuvel::sync {

// A check as the replica keeps it: its identifier and its record as JSON text.
struct StoredCheck {
  std::string id;
  std::string json;
  bool operator==(const StoredCheck&) const = default;
};

struct ReplicaContents {
  std::optional<std::string> hubId;
  std::int64_t cursor = 0;
  std::vector<StoredCheck> checks;
};

class Replica {
public:
  // Opens or creates the database (schema version 1); throws SqliteError.
  explicit Replica(const std::filesystem::path& file);
  static std::string fileName(const std::string& deviceId) { return "kuvel-replica-" + deviceId; }

  ReplicaContents load();
  // One transaction: the hub (when given), the cursor (only when it grows), the checks, and the
  // items that carry an event.
  void save(const std::optional<std::string>& hubId, std::int64_t cursor, const std::vector<StoredCheck>& checks, const std::vector<FeedItem>& items);
  // Empties all three tables and starts again at cursor 0 under `hubId`.
  void reset(const std::optional<std::string>& hubId);
  // Removes finished checks whose order is no longer being prepared and whose closedAt (else
  // openedAt) sorts before `before`, with their stored events; answers how many checks went.
  int prune(const std::string& before);

private:
  SqliteDb db_;
};

} // namespace kuvel::sync
