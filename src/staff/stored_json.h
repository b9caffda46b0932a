#pragma once
// A JSON value kept under a key of the key-value store; nothing when absent or unreadable.
#include "base/key_value_store.h"

#include <boost/json/value.hpp>

#include <optional>
#include <string>

namespace kuvel::staff {

std::optional<boost::json::value> storedJson(const KeyValueStore& store, const std::string& key);

} // namespace kuvel::staff
