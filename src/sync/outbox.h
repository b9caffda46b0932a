#pragma once
// The outbox keeps every event this device made until the cloud has it, remembers which upstream
// (hub) accepted which event, and hands the upload loop the next batch. Entries stay in the order
// they were taken, which is increasing deviceSeq.
#include "base/key_value_store.h"
#include "events/event.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::sync {

struct OutboxEntry {
  events::Event event;
  std::optional<std::string> acceptedBy; // the upstream that accepted or finally refused it
  std::optional<std::int64_t> storeSeq;  // the store position the accepting hub gave it
};

struct UploadAnswer {
  struct Accepted {
    std::int64_t deviceSeq = 0;
    std::int64_t storeSeq = 0;
    bool duplicate = false;
  };
  struct Rejected {
    std::int64_t deviceSeq = 0;
    std::string code;
    std::string message;
  };
  std::string upstreamId;
  std::vector<Accepted> accepted;
  std::vector<Rejected> rejected;
  std::int64_t cloudWatermark = 0;
};

// Where a persistent outbox keeps its entries: one record per entry under "{key}:{deviceSeq}"
// ({"event", "acceptedBy", "storeSeq"}), so each change writes only the entries it touches however
// long the list, and each taken event's deviceSeq under `lastDeviceSeqKey` (when set) so numbering
// continues. The older form, the whole list as one JSON array under `key`, is read once and
// rewritten as records.
struct OutboxStorage {
  KeyValueStore& store;
  std::string key = "kuvel.outbox";
  std::string lastDeviceSeqKey;
};

class Outbox {
public:
  // Without storage the outbox lives in memory only (a kiosk with no hub). With storage it starts
  // from what is stored; a record that cannot be read is left out (and logged).
  explicit Outbox(std::optional<OutboxStorage> storage = std::nullopt);

  // Takes a new event; `written` runs once it is on disk (at once in memory). Throws
  // std::invalid_argument "device_seq must increase ({new} after {last})".
  void enqueue(events::Event event, KeyValueStore::Written written = {});

  // The upstream now in use (nothing: none). Entries another upstream took count as unsent again.
  void setUpstream(std::optional<std::string> upstreamId);
  const std::optional<std::string>& upstream() const { return upstreamId_; }

  // The events of the first `limit` unsent entries; empty while there is no upstream.
  std::vector<events::Event> nextBatch(std::size_t limit = 100) const;

  void acknowledge(const UploadAnswer& answer);

  // The number the next event must follow: the newest one taken, stored or still in the list.
  std::int64_t lastDeviceSeq() const;

  std::size_t pendingCount() const { return entries_.size(); }
  const std::vector<OutboxEntry>& entries() const { return entries_; }

private:
  void save(const OutboxEntry& entry, KeyValueStore::Written written = {});
  void forget(const OutboxEntry& entry);
  void adoptStoredList(const std::string& text);
  OutboxEntry* entryFor(std::int64_t deviceSeq);

  std::optional<OutboxStorage> storage_;
  std::vector<OutboxEntry> entries_;
  std::optional<std::string> upstreamId_;
};

} // namespace kuvel::sync
