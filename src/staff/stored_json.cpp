/*
 * Reads the stored text and parses it as JSON; a missing key or a parse error gives nothing.
 */
#include "staff/stored_json.h"

#include <boost/json/parse.hpp>

namespace kuvel::staff {

std::optional<boost::json::value> storedJson(const KeyValueStore& store, const std::string& key) {
  const auto text = store.get(key);
  if (!text) return std::nullopt;
  boost::system::error_code error;
  auto value = boost::json::parse(*text, error);
  if (error) return std::nullopt;
  return value;
}

} // namespace kuvel::staff
