/*
 * Walks a JSON value against a TypeDesc recursively and returns the first mismatch as a message
 * naming the dotted path to it. check dispatches on the description's kind. Records and outcomes
 * go through checkMembers, which requires each non-optional member and recurses into each present
 * one. List items and map entries recurse with their index or key appended to the path, and
 * members the description does not name are never looked at.
 */
#include "api/type_check.h"

#include <algorithm>

namespace kuvel::api {
namespace {

using Kind = TypeDesc::Kind;

// Joins a path segment; the root has an empty path, so member "lines" gives "lines" and then item
// 0 gives "lines.0".
std::string at(const std::string& path, std::string_view name) { return path.empty() ? std::string(name) : path + "." + std::string(name); }

std::optional<std::string> problem(const std::string& path, const std::string& expected) {
  // An empty path means the root value itself, so its message reads "the value: a text expected".
  return (path.empty() ? std::string("the value") : path) + ": " + expected + " expected";
}

// Declared ahead because check and checkMembers call each other.
std::optional<std::string> check(const TypeDesc& desc, const boost::json::value& value, const std::string& path);

std::optional<std::string> checkMembers(const TypeDesc& desc, const boost::json::object& object, const std::string& path) {
  for (const auto& member : desc.members) {
    const auto* found = object.if_contains(member.name);
    if (!found) {
      // An absent optional member is skipped; a present one is still checked below against its own
      // description.
      if (member.optional) continue;
      return problem(at(path, member.name), "a member");
    }
    if (auto wrong = check(*member.type, *found, at(path, member.name))) return wrong;
  }
  return std::nullopt;
}

std::optional<std::string> check(const TypeDesc& desc, const boost::json::value& value, const std::string& path) {
  switch (desc.kind) {
  case Kind::Null: return value.is_null() ? std::nullopt : problem(path, "null");
  case Kind::Text: return value.is_string() ? std::nullopt : problem(path, "a text");
  case Kind::Boolean: return value.is_bool() ? std::nullopt : problem(path, "true or false");
  // Only JSON integers pass; a value parsed as a double, such as 3.0, is refused here although
  // Number would take it.
  case Kind::Integer: return value.is_int64() || value.is_uint64() ? std::nullopt : problem(path, "an integer");
  case Kind::Number: return value.is_number() ? std::nullopt : problem(path, "a number");
  case Kind::Any: return std::nullopt;
  case Kind::AnyRecord: return value.is_object() ? std::nullopt : problem(path, "a record");
  case Kind::AnyList: return value.is_array() ? std::nullopt : problem(path, "a list");
  case Kind::Enum: {
    // Must be a string equal to one of the enumerator names collected for the enumeration; a
    // non-string or unknown name fails.
    const bool known = value.is_string() && std::find(desc.options.begin(), desc.options.end(), std::string_view(value.get_string())) != desc.options.end();
    return known ? std::nullopt : problem(path, "one of its names");
  }
  // Null passes; anything else must match the inner description, reported at the same path.
  case Kind::Nullable: return value.is_null() ? std::nullopt : check(*desc.element, value, path);
  case Kind::List: {
    if (!value.is_array()) return problem(path, "a list");
    // Stops at the first bad item, so later items go unchecked.
    for (std::size_t i = 0; i < value.get_array().size(); ++i)
      if (auto wrong = check(*desc.element, value.get_array()[i], at(path, std::to_string(i)))) return wrong;
    return std::nullopt;
  }
  case Kind::Map: {
    if (!value.is_object()) return problem(path, "a record");
    for (const auto& [key, item] : value.get_object())
      if (auto wrong = check(*desc.element, item, at(path, key))) return wrong;
    return std::nullopt;
  }
  case Kind::Record: return value.is_object() ? checkMembers(desc, value.get_object(), path) : problem(path, "a record");
  case Kind::Outcome: {
    const auto* object = value.if_object();
    const auto* ok = object ? object->if_contains("ok") : nullptr;
    // An outcome must be an object with a boolean ok; a missing or non-boolean ok is reported at
    // path.ok.
    if (!ok || !ok->is_bool()) return problem(at(path, "ok"), "true or false");
    // Both branches check members on the same object, so success fields and Refusal fields sit
    // beside ok rather than under it.
    return ok->get_bool() ? checkMembers(*desc.element, *object, path) : checkMembers(typeOf<Refusal>(), *object, path);
  }
  }
  // Every enumerated kind returns inside the switch; this covers a value outside the enumeration.
  return std::nullopt;
}

} // namespace

// Starts at the root with an empty path.
std::optional<std::string> shapeProblem(const TypeDesc& desc, const boost::json::value& value) { return check(desc, value, ""); }

} // namespace kuvel::api
