#pragma once
// An event: the envelope every change to a check carries, and the exact JSON text it was made or
// received with. What is stored and sent again is that text, byte for byte.
#include <boost/describe/class.hpp>
#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace kuvel::events {

// Members in the order the factory writes them, which is also their order in the JSON text.
struct Envelope {
  std::string id;
  std::string checkId;
  std::string tenantId;
  std::string storeId;
  std::string deviceId;
  std::int64_t deviceSeq = 0;
  std::optional<std::int64_t> storeSeq; // assigned by the hub
  std::string hlc;
  std::string occurredAt;
  std::optional<std::string> userId;
  std::int64_t schemaVersion = 1;
  std::string type;
  boost::json::object payload;
};
BOOST_DESCRIBE_STRUCT(Envelope, (), (id, checkId, tenantId, storeId, deviceId, deviceSeq, storeSeq, hlc, occurredAt, userId, schemaVersion, type, payload))

class Event {
public:
  // A new event: its text is written from the envelope.
  static Event made(Envelope envelope);
  // An event as received: the text is kept as it came. Nothing when it is not an event's JSON.
  static std::optional<Event> received(std::string text);

  const Envelope& envelope() const { return envelope_; }
  const std::string& json() const { return json_; }

private:
  Event(Envelope envelope, std::string json) : envelope_(std::move(envelope)), json_(std::move(json)) {}

  Envelope envelope_;
  std::string json_;
};

} // namespace kuvel::events
