#pragma once
// How a session changes a check: the event factory makes the event, `applyEvent` accepts or refuses
// it at once, and only an accepted event is handed to the outbox. A refused event gives its device
// sequence number back, so the next event takes it and the device's numbering has no holes.
#include "domain/check.h"
#include "events/event_factory.h"

#include <boost/json/object.hpp>

#include <functional>
#include <optional>
#include <string>

namespace kuvel::domain {

// Receives every accepted event, in order.
using EventSink = std::function<void(const events::Event&)>;

struct Emitted {
  events::Event event;
  Check check; // the check after the event
};

class CheckEmitter {
public:
  CheckEmitter(events::EventFactory& factory, EventSink sink) : factory_(factory), sink_(std::move(sink)) {}

  // Applies the event to `check` when it has `checkId`, else to nothing (a new check). A refusal
  // (DomainError or RangeFailure) reaches the caller and nothing is handed on.
  Emitted emit(const Check* check, const std::string& checkId, const std::string& type, boost::json::object payload,
               const std::optional<std::string>& userId = std::nullopt);

  std::int64_t lastDeviceSeq() const { return factory_.lastDeviceSeq(); }

private:
  events::EventFactory& factory_;
  EventSink sink_;
};

// Local order numbers, used when the hub gives none: `start` when there is no last number or the
// last one is below `start` or at or above `end`, else the next one; so they run start…end and
// begin again.
struct NumberRange {
  std::int64_t start = 0;
  std::int64_t end = 0;
};
// Throws DomainError RANGE_INVALID "range end before start" when `end` is below `start`.
std::int64_t nextLocalNumber(std::optional<std::int64_t> last, NumberRange range);

} // namespace kuvel::domain
