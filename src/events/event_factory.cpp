/*
 * Numbers and stamps one device's events: each create takes the next sequence number and a single
 * clock reading, and release can hand back the newest number.
 */
#include "events/event_factory.h"

#include "base/ids.h"
#include "base/instant.h"

namespace kuvel::events {

EventFactory::EventFactory(DeviceIdentity identity, std::int64_t lastDeviceSeq, const Clock& now)
    : identity_(std::move(identity)), lastDeviceSeq_(lastDeviceSeq), now_(now), clock_(identity_.deviceId) {}

Event EventFactory::create(std::string checkId, std::string type, boost::json::object payload, std::optional<std::string> userId) {
  ++lastDeviceSeq_;
  // One reading serves both hlc and occurredAt, so the two stamps of an event agree.
  const TimePoint at = now_.now();
  return Event::made({newId(), std::move(checkId), identity_.tenantId, identity_.storeId, identity_.deviceId, lastDeviceSeq_, std::nullopt,
                      clock_.tick(unixMillis(at)), formatInstant(at), std::move(userId), 1, std::move(type), std::move(payload)});
}

void EventFactory::release(const Event& event) {
  // With last at 7, releasing event 7 sets it to 6; releasing event 5 changes nothing.
  if (event.envelope().deviceSeq == lastDeviceSeq_) --lastDeviceSeq_;
}

} // namespace kuvel::events
