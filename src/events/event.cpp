/*
 * Builds events in two ways. One serialises an envelope to JSON through its described members. The
 * other parses received text and checks it, but keeps the text unchanged as the event's own.
 */
#include "events/event.h"


#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value_from.hpp>
#include <boost/json/value_to.hpp>

namespace kuvel::events {

Event Event::made(Envelope envelope) {
  std::string text = boost::json::serialize(boost::json::value_from(envelope));
  return Event(std::move(envelope), std::move(text));
}

std::optional<Event> Event::received(std::string text) {
  boost::system::error_code ec;
  auto value = boost::json::parse(text, ec);
  if (ec || !value.is_object()) return std::nullopt;
  // The conversion of described records wants every member; an absent optional one reads as null.
  for (const char* optional : {"storeSeq", "userId"}) {
    if (!value.get_object().contains(optional)) value.get_object().emplace(optional, nullptr);
  }
  // The nulls are added only to the parsed value, so the kept text stays byte for byte as
  // received; any member that is missing or of the wrong type gives nothing.
  auto envelope = boost::json::try_value_to<Envelope>(value);
  if (!envelope) return std::nullopt;
  return Event(std::move(*envelope), std::move(text));
}

} // namespace kuvel::events
