#pragma once
// An ordered item as the screens send it:
// {productId, quantity?, quantityMilli?, note?, selections?: [{groupId, choices: [{modifierId, quantity?, children?}]}]}.
#include "domain/build_lines.h"

#include <boost/json/object.hpp>

namespace kuvel::api {

domain::OrderItemInput orderItemOf(const boost::json::object& record);

} // namespace kuvel::api
