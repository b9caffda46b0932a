#pragma once
// What the sale screens send the core, read one way for the counter and the kiosk.
#include "domain/build_lines.h"
#include "domain/cashier_records.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>

namespace kuvel::api {

// {productId, quantity?, quantityMilli?, note?, selections?: [{groupId, choices: [{modifierId, quantity?, children?}]}]}.
domain::OrderItemInput orderItemOf(const boost::json::object& record);

// {id, fullName, phone?, addresses?: [{id, line, district?, city?, directions?}], billing?} as the hub
// lists customers; nothing without an id and a name.
std::optional<domain::SessionCustomer> customerOf(const boost::json::value* value);

} // namespace kuvel::api
