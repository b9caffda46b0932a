#pragma once
// Fills in the envelope of the events one device creates: identity, the next device sequence
// number, the clock stamp and the creation time. It neither validates, stores nor sends.
#include "base/clock.h"
#include "events/event.h"
#include "events/stamp.h"

namespace kuvel::events {

struct DeviceIdentity {
  std::string tenantId;
  std::string storeId;
  std::string deviceId;
};

class EventFactory {
public:
  // `lastDeviceSeq` is the last number this device used (0 when none); `now` is read once per event.
  EventFactory(DeviceIdentity identity, std::int64_t lastDeviceSeq, const Clock& now);

  Event create(std::string checkId, std::string type, boost::json::object payload, std::optional<std::string> userId = std::nullopt);

  // Gives back the number of an event that will never be sent. Only the most recent number can
  // come back, so a refused event leaves no hole in the device's sequence.
  void release(const Event& event);

  std::int64_t lastDeviceSeq() const { return lastDeviceSeq_; }

private:
  DeviceIdentity identity_;
  std::int64_t lastDeviceSeq_;
  const Clock& now_;
  HybridClock clock_;
};

} // namespace kuvel::events
