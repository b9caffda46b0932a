#pragma once
// What the sale screens send the core, read one way for the counter and the kiosk.
#include "api/record.h"
#include "domain/build_lines.h"
#include "domain/cashier_records.h"

#include <boost/json/object.hpp>

#include <optional>
#include <string>
#include <vector>

// An address of a customer as the hub lists it, read straight into the session's record.
namespace kuvel::domain {
BOOST_DESCRIBE_STRUCT(CustomerAddress, (), (id, line, district, city, directions))
KUVEL_RECORD_NAME(CustomerAddress)
} // namespace kuvel::domain

namespace kuvel::api {

struct OptionGroupChoice;

struct ChosenOption {
  std::string modifierId;
  std::optional<std::int64_t> quantity; // 1
  std::optional<std::vector<OptionGroupChoice>> children; // for an option that links a product: its groups' choices
};

struct OptionGroupChoice {
  std::string groupId;
  std::vector<ChosenOption> choices;
};

// One ordered item with its nested option choices.
struct OrderedItem {
  std::string productId;
  std::optional<std::int64_t> quantity; // whole pieces, 1 when neither quantity is given
  std::optional<std::int64_t> quantityMilli;
  std::optional<std::int64_t> labelAmountMinor; // a scale's price label: the quantity follows from it
  std::optional<std::vector<OptionGroupChoice>> selections;
  std::optional<std::string> note;
};

KUVEL_RECORD(ChosenOption, (modifierId, quantity, children))
KUVEL_RECORD(OptionGroupChoice, (groupId, choices))
KUVEL_RECORD(OrderedItem, (productId, quantity, quantityMilli, labelAmountMinor, selections, note))


// A customer as the hub lists them (their other members pass unread).
struct CustomerRecord {
  std::string id;
  std::string fullName;
  std::optional<std::string> phone;
  std::optional<std::vector<domain::CustomerAddress>> addresses;
  std::optional<boost::json::object> billing;
};
KUVEL_RECORD(CustomerRecord, (id, fullName, phone, addresses, billing))

domain::OrderItemInput orderItemOf(const OrderedItem& item);

// Nothing when the id or the name is empty.
std::optional<domain::SessionCustomer> customerOf(const CustomerRecord& customer);

} // namespace kuvel::api
