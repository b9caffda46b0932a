#pragma once
// Hybrid logical clock stamps: "wallMs-counter-node", wallMs padded to 13 digits and counter to 5
// (a larger counter keeps all its digits); the node is the device identifier and may contain "-".
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kuvel::events {

struct Stamp {
  std::int64_t wallMs = 0;
  std::int64_t counter = 0;
  std::string node;

  bool operator==(const Stamp&) const = default;
};

std::string formatStamp(const Stamp& stamp);
std::optional<Stamp> parseStamp(std::string_view text);

// Orders stamps by wall time, counter and node read as numbers, so a counter past 99999 still
// sorts after 99999; texts that are not stamps sort as plain text, before every stamp.
int compareStamps(std::string_view a, std::string_view b);

// The clock of one node. Its stamps strictly increase, even when the wall clock stands still or
// is set back. Lives in memory only: after a restart it starts again from the wall time.
class HybridClock {
public:
  explicit HybridClock(std::string node) : last_{0, 0, std::move(node)} {}

  // The stamp of a new local event at wall reading `wallMs`.
  std::string tick(std::int64_t wallMs);
  // Merges a stamp issued elsewhere; answers the clock's new stamp (own node).
  std::string receive(std::string_view remote, std::int64_t wallMs);

private:
  Stamp last_;
};

} // namespace kuvel::events
