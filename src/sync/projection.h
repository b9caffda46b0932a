#pragma once
// Every check of the store, rebuilt from the events the hub delivers, applied strictly in store
// order: an event that arrives before the positions below it waits until the gap is filled.
#include "domain/check.h"
#include "sync/feed_item.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace kuvel::sync {

class Projection {
public:
  struct Gap {
    std::int64_t from = 0;
    std::int64_t to = 0;
    bool operator==(const Gap&) const = default;
  };
  // A delivered event that was refused: by a rule of the check (its DomainError code) or because a
  // value left the safe range ("RANGE_FAILURE"). Either leaves the check as it was.
  struct Error {
    std::int64_t storeSeq = 0;
    std::string code;
    bool operator==(const Error&) const = default;
  };
  using Listener = std::function<void(const std::vector<std::string>& changedCheckIds)>;

  // An item this far or farther beyond the cursor is refused (and logged): no store moves that
  // much between two reads, and one bad item must not hold the device.
  static constexpr std::int64_t kMaxAhead = 10'000'000;

  std::int64_t cursor() const { return cursor_; }
  const domain::Check* get(const std::string& checkId) const;
  const std::unordered_map<std::string, domain::Check>& all() const { return checks_; }
  const std::vector<Error>& errors() const { return errors_; }
  // The highest device sequence number of `deviceId` among the events applied (or refused) so far;
  // 0 when none came since the projection started or was emptied.
  std::int64_t lastDeviceSeq(const std::string& deviceId) const;

  void receive(const std::vector<FeedItem>& items);

  // The missing ranges between the cursor and the highest position that has arrived.
  std::vector<Gap> gaps() const;

  // Fills an empty projection from the replica; false (and nothing done) when it holds anything.
  bool restore(std::int64_t cursor, std::vector<domain::Check> checks);
  // Empties it, back to cursor 0 (after a hub switch).
  void reset();

  // Answers the function that removes the listener again.
  std::function<void()> onChange(Listener listener);

private:
  // Marks the positions from..to as arrived.
  void arrive(std::int64_t from, std::int64_t to);
  void tell(const std::vector<std::string>& changed);

  std::unordered_map<std::string, domain::Check> checks_;
  std::map<std::int64_t, events::Event> buffered_;
  std::int64_t cursor_ = 0;
  std::map<std::int64_t, std::int64_t> ahead_; // arrived runs above the cursor: first position to last, apart
  std::vector<Error> errors_;
  std::unordered_map<std::string, std::int64_t> deviceSeqs_;
  std::map<std::uint64_t, Listener> listeners_;
  std::uint64_t nextListener_ = 1;
};

} // namespace kuvel::sync
