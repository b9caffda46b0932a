#pragma once
// What the hub's feed delivers: an event at its store position, or a skip item saying that the
// positions from `skipFrom` to `storeSeq` carry nothing for this device.
#include "events/event.h"

#include <cstdint>
#include <optional>

namespace kuvel::sync {

struct FeedItem {
  std::int64_t storeSeq = 0;
  std::optional<events::Event> event;
  std::optional<std::int64_t> skipFrom;
};

} // namespace kuvel::sync
