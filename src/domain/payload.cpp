/*
 * Reads typed fields out of JSON event payloads, and writes check lines back as JSON. Every reader
 * goes through find, which treats a null field like a missing one: optional readers return nothing
 * for both, and required ones fail. Shape faults raise std::invalid_argument naming the field,
 * while numbers outside the safe integer range raise RangeFailure. line builds a CheckLine from
 * its record, and lineRecord writes one back, with null for each absent optional.
 */
#include "domain/payload.h"

#include "base/money.h"
#include "base/range_failure.h"

#include <boost/json/serialize.hpp>

#include <cmath>

namespace kuvel::domain::payload {

namespace json = boost::json;

void malformed(std::string_view name, std::string_view expected) {
  throw std::invalid_argument("payload field " + std::string(name) + " must be " + std::string(expected));
}

const json::value* find(const json::object& payload, std::string_view name) {
  const auto* value = payload.if_contains(name);
  return value && !value->is_null() ? value : nullptr;
}

std::string text(const json::object& payload, std::string_view name) {
  auto value = optionalText(payload, name);
  if (!value) malformed(name, "a text");
  return std::move(*value);
}

std::optional<std::string> optionalText(const json::object& payload, std::string_view name) {
  const auto* value = find(payload, name);
  if (!value) return std::nullopt;
  // A present field of another type is a fault, not an absence.
  if (!value->is_string()) malformed(name, "a text");
  return std::string(value->get_string());
}

namespace {

// Nothing for a number that is not a safe integer; a fault for anything else.
std::optional<std::int64_t> readSafe(const json::value& value, std::string_view name) {
  if (value.is_int64()) {
    const auto n = value.get_int64();
    // Values beyond ±maxSafeInteger read as nothing here rather than failing.
    if (n > maxSafeInteger || n < -maxSafeInteger) return std::nullopt;
    return n;
  }
  if (value.is_uint64()) return std::nullopt; // beyond int64, so beyond the safe range
  if (value.is_double()) {
    const double d = value.get_double();
    // A double counts only when it is whole and within range: 12.0 reads as 12, while 12.5 and
    // 1e300 read as nothing.
    if (std::trunc(d) != d || std::abs(d) > static_cast<double>(maxSafeInteger)) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  // Strings, booleans, arrays and objects are shape faults, not range faults.
  malformed(name, "a number");
}

std::int64_t requireSafe(const json::value& value, std::string_view name) {
  auto n = readSafe(value, name);
  if (!n) throw RangeFailure(std::string(name) + " must be a safe integer in minor units, got " + json::serialize(value));
  return *n;
}

} // namespace

// Unlike integer, this returns nothing for an out-of-range number, leaving the caller to handle
// it; a missing or null field still fails.
std::optional<std::int64_t> safeInteger(const json::object& payload, std::string_view name) {
  const auto* value = find(payload, name);
  if (!value) malformed(name, "a number");
  return readSafe(*value, name);
}

std::int64_t integer(const json::object& payload, std::string_view name) {
  const auto* value = find(payload, name);
  if (!value) malformed(name, "a number");
  return requireSafe(*value, name);
}

// Absence yields nothing, but a present number out of range still raises RangeFailure.
std::optional<std::int64_t> optionalInteger(const json::object& payload, std::string_view name) {
  const auto* value = find(payload, name);
  if (!value) return std::nullopt;
  return requireSafe(*value, name);
}

std::vector<std::string> texts(const json::object& payload, std::string_view name) {
  auto values = optionalTexts(payload, name);
  if (!values) malformed(name, "a list of texts");
  return std::move(*values);
}

std::optional<std::vector<std::string>> optionalTexts(const json::object& payload, std::string_view name) {
  const auto* value = find(payload, name);
  if (!value) return std::nullopt;
  if (!value->is_array()) malformed(name, "a list of texts");
  std::vector<std::string> values;
  values.reserve(value->get_array().size());
  for (const auto& item : value->get_array()) {
    if (!item.is_string()) malformed(name, "a list of texts");
    values.emplace_back(item.get_string());
  }
  return values;
}

// The returned array, like record's returned object, refers into payload and must not outlive it.
const json::array& list(const json::object& payload, std::string_view name) {
  const auto* value = find(payload, name);
  if (!value || !value->is_array()) malformed(name, "a list");
  return value->get_array();
}

const json::object& record(const json::object& payload, std::string_view name) {
  const auto* value = find(payload, name);
  if (!value || !value->is_object()) malformed(name, "a record");
  return value->get_object();
}

// Requires id, lineType, name, shortName, quantityMilli, unitPriceMinor, taxCategoryCode and
// taxRateBp; the first missing one throws, so no partly filled line is returned.
CheckLine line(const json::value& value) {
  if (!value.is_object()) malformed("lines", "a list of line records");
  const auto& p = value.get_object();
  CheckLine made;
  made.id = text(p, "id");
  made.parentLineId = optionalText(p, "parentLineId");
  made.lineType = enumeration<LineType>(p, "lineType");
  made.productId = optionalText(p, "productId");
  made.modifierGroupId = optionalText(p, "modifierGroupId");
  made.modifierId = optionalText(p, "modifierId");
  made.modifierAction = optionalEnumeration<ModifierAction>(p, "modifierAction");
  made.name = text(p, "name");
  made.shortName = text(p, "shortName");
  made.quantityMilli = integer(p, "quantityMilli");
  made.unitPriceMinor = integer(p, "unitPriceMinor");
  made.taxCategoryCode = text(p, "taxCategoryCode");
  made.taxRateBp = integer(p, "taxRateBp");
  made.kitchenRouteCode = optionalText(p, "kitchenRouteCode");
  made.note = optionalText(p, "note");
  made.allocationWeightMinor = optionalInteger(p, "allocationWeightMinor");
  return made;
}

json::object lineRecord(const CheckLine& l) {
  // Absent optionals become explicit nulls, which find reads back as absent.
  auto orNull = [](const std::optional<std::string>& v) { return v ? json::value(*v) : json::value(nullptr); };
  json::object o;
  o["id"] = l.id;
  o["parentLineId"] = orNull(l.parentLineId);
  o["lineType"] = std::string(enumName(l.lineType));
  o["productId"] = orNull(l.productId);
  o["modifierGroupId"] = orNull(l.modifierGroupId);
  o["modifierId"] = orNull(l.modifierId);
  o["modifierAction"] = l.modifierAction ? json::value(std::string(enumName(*l.modifierAction))) : json::value(nullptr);
  o["name"] = l.name;
  o["shortName"] = l.shortName;
  o["quantityMilli"] = l.quantityMilli;
  o["unitPriceMinor"] = l.unitPriceMinor;
  o["taxCategoryCode"] = l.taxCategoryCode;
  o["taxRateBp"] = l.taxRateBp;
  o["kitchenRouteCode"] = orNull(l.kitchenRouteCode);
  o["note"] = orNull(l.note);
  o["allocationWeightMinor"] = l.allocationWeightMinor ? json::value(*l.allocationWeightMinor) : json::value(nullptr);
  return o;
}

} // namespace kuvel::domain::payload
