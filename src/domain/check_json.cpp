/*
 * Converts a Check to and from Boost.JSON through its described members. Writing drops the listed
 * fields that are still null, on the check itself and on each line and payment. Reading first
 * walks the described members, writing null for each missing optional member and failing on any
 * missing required one. Only then does it hand the value to try_value_to, so an incomplete record
 * gives nothing rather than an exception.
 */
#include "domain/check_json.h"

#include <boost/describe/members.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value_from.hpp>
#include <boost/json/value_to.hpp>
#include <boost/mp11/algorithm.hpp>

#include <initializer_list>

namespace kuvel::domain {
namespace {

namespace json = boost::json;

// Check fields that are left out of the output while null; a field that has a value is kept.
const std::initializer_list<std::string_view> kCheckLaterFields{
    "voidReasonCode", "voidedByUserId", "voidApprovedByUserId", "mergedIntoCheckId", "mergedFromCheckIds", "customer",
    "pickupAt",       "loyalty",        "vouchersIssued",       "vouchersRedeemed",  "courier"};
const std::initializer_list<std::string_view> kLineLaterFields{"voidApprovedByUserId"};
const std::initializer_list<std::string_view> kPaymentLaterFields{"accountId"};

// Erases a name only when it is present with a null value; absent names and non-null values are
// left alone.
void dropUnset(json::object& object, std::initializer_list<std::string_view> names) {
  for (auto name : names) {
    auto found = object.find(name);
    if (found != object.end() && found->value().is_null()) object.erase(found);
  }
}

void dropUnsetIn(json::object& object, std::string_view list, std::initializer_list<std::string_view> names) {
  // at and as_array throw when the named list is missing or is not an array.
  for (auto& item : object.at(list).as_array()) dropUnset(item.as_object(), names);
}

// Compile-time tests that let completeMember tell optionals and vectors apart.
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};

// Boost.JSON reads a described record only when every member is there; a member that may be absent
// is an optional, so it reads as null. Nested records are completed the same way.
template <class T> bool complete(json::value& value);

template <class T> bool completeMember(json::value& value) {
  if constexpr (IsOptional<T>::value) {
    // A null optional needs nothing more; a present one is completed as its inner type.
    return value.is_null() || complete<typename T::value_type>(value);
  } else if constexpr (IsVector<T>::value) {
    // A vector member must be an array, and one failing element fails the whole member.
    if (!value.is_array()) return false;
    for (auto& item : value.as_array())
      if (!complete<typename T::value_type>(item)) return false;
    return true;
  } else {
    return complete<T>(value);
  }
}

template <class T> bool complete(json::value& value) {
  // Types without described members, such as strings and numbers, pass here; try_value_to judges
  // them later.
  if constexpr (boost::describe::has_describe_members<T>::value) {
    auto* object = value.if_object();
    if (!object) return false;
    bool ok = true;
    boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>([&](auto member) {
      using Member = std::remove_cvref_t<decltype(std::declval<T&>().*member.pointer)>;
      // Once a member has failed, the remaining members are skipped.
      if (!ok) return;
      auto* found = object->if_contains(member.name);
      if (!found) {
        // An absent optional member is written into the object as null, which is why the value is
        // taken by non-const reference.
        if constexpr (IsOptional<Member>::value) object->emplace(member.name, nullptr);
        else ok = false;
        return;
      }
      ok = completeMember<Member>(*found);
    });
    return ok;
  } else {
    return true;
  }
}

} // namespace

json::value checkToJson(const Check& check) {
  json::value value = json::value_from(check);
  auto& object = value.as_object();
  dropUnset(object, kCheckLaterFields);
  dropUnsetIn(object, "lines", kLineLaterFields);
  dropUnsetIn(object, "payments", kPaymentLaterFields);
  return value;
}

std::string checkToText(const Check& check) { return json::serialize(checkToJson(check)); }

std::optional<Check> checkFromJson(json::value value) {
  // complete changes the value it is given, which is why checkFromJson takes its argument by
  // value.
  if (!complete<Check>(value)) return std::nullopt;
  auto check = json::try_value_to<Check>(value);
  if (!check) return std::nullopt;
  return std::move(*check);
}

std::optional<Check> checkFromText(std::string_view text) {
  boost::system::error_code ec;
  auto value = json::parse(text, ec);
  // Text that is not valid JSON gives nothing rather than an exception.
  if (ec) return std::nullopt;
  return checkFromJson(std::move(value));
}

} // namespace kuvel::domain
