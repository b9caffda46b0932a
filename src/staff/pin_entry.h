#pragma once
// PIN entry on one device, shared by sign-in and approvals: the staff list is searched for the
// PIN, and wrong entries are counted in an attempt record kept in the key-value store, so a lock
// survives a restart. Five wrong entries in a row lock entry for five minutes.
// The search runs off the core thread, one entry at a time in the order they came (PinQueue).
#include "base/clock.h"
#include "base/key_value_store.h"
#include "base/off_core.h"
#include "staff/pin_queue.h"
#include "staff/staff_member.h"

#include <cstdint>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::staff {

enum class PinRefusal { NO_STAFF, LOCKED, WRONG };

struct PinEntryResult {
  bool ok = false;
  std::optional<StaffMember> staff;               // who entered the PIN, on success
  std::optional<PinRefusal> reason;               // why not, otherwise
  std::string message;                            // the Turkish text to show
  std::optional<std::int64_t> retryAfterSeconds;  // while locked
};

class PinEntry {
public:
  // `key` holds the attempt record {"failed", "lockedUntil" (milliseconds since the epoch, 0 when
  // not locked)}; an unreadable record counts as none.
  PinEntry(KeyValueStore& store, std::string key, const Clock& clock, OffCore offCore = {});
  PinEntry(const PinEntry&) = delete;
  PinEntry& operator=(const PinEntry&) = delete;

  using Done = std::function<void(PinEntryResult)>;
  // The first member whose hash matches the PIN answers it: when `passes` accepts that member the
  // record is reset, otherwise the entry counts as wrong. A locked entry checks no PIN at all.
  // `done` runs on the core thread; not at all when the entry is gone by then.
  void enter(std::string pin, std::vector<StaffMember> members, std::function<bool(const StaffMember&)> passes, Done done);

private:
  PinEntryResult settle(const StaffMember* matched, const std::function<bool(const StaffMember&)>& passes);
  struct Attempts {
    std::int64_t failed = 0;
    std::int64_t lockedUntil = 0;
  };
  Attempts read() const;
  void write(const Attempts& attempts);
  std::int64_t nowMillis() const;

  KeyValueStore& store_;
  std::string key_;
  const Clock& clock_;
  PinQueue queue_;
};

} // namespace kuvel::staff
