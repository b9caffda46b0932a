/*
 * Turns JSON into described records by compile-time dispatch on the target type, and records back
 * into JSON by the same rules. `read` recurses through the value and builds a dotted path such as
 * "lines.2.name", so the first problem found names the exact place; reading stops at that first
 * problem. `readParams` applies this to a method's params object. `recordOf` applies it to JSON
 * the core already holds, where a mismatch throws. `write` mirrors the member rules: optional
 * members are omitted when empty, `Nullable` members are written as null, and `Edit` members
 * appear only when given.
 */
#pragma once
// Reads the screen API's params into their records and writes results from theirs (see record.h).
// A param of the wrong kind, or a required one missing, is named in a Turkish problem text.
#include "api/record.h"
#include "catalog/json_write.h"
#include "domain/check.h"
#include "domain/check_json.h"

#include <boost/describe/enumerators.hpp>
#include <boost/describe/members.hpp>
#include <boost/json.hpp>
#include <boost/mp11/algorithm.hpp>

#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace kuvel::api::record_json {

// `Nullable` counts as optional for reading, so absence or null leaves it empty; `IsNullable`
// separates it again for writing, where it is always written.
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsOptional<Nullable<T>> : std::true_type {};
template <class T> struct IsNullable : std::false_type {};
template <class T> struct IsNullable<Nullable<T>> : std::true_type {};
template <class T> struct IsEdit : std::false_type {};
template <class T> struct IsEdit<Edit<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};
template <class T> struct IsTextMap : std::false_type {};
// Both comparator forms of a string-keyed map are treated as JSON objects.
template <class T> struct IsTextMap<std::map<std::string, T, std::less<>>> : std::true_type {};
template <class T> struct IsTextMap<std::map<std::string, T>> : std::true_type {};
template <class T> struct IsOutcome : std::false_type {};
template <class T> struct IsOutcome<Outcome<T>> : std::true_type {};

// JSON-typed members are copied as they are and are never reported as missing.
template <class T> constexpr bool isJson = std::is_same_v<T, boost::json::value> || std::is_same_v<T, boost::json::object> || std::is_same_v<T, boost::json::array>;
template <class T> constexpr bool isRecord = boost::describe::has_describe_members<T>::value;
template <class T> constexpr bool isEnum = boost::describe::has_describe_enumerators<T>::value;

using Problem = std::optional<std::string>;

// Extends a problem path. For example, "" and "lines" give "lines", and "lines" and "0" give
// "lines.0".
inline std::string joined(const std::string& path, std::string_view name) { return path.empty() ? std::string(name) : path + "." + std::string(name); }

// Accepts only whole numbers within ±9007199254740991 (2^53−1). For example, 3.0 gives 3, while
// 3.5 and 2^60 give nothing. A double is accepted only when its truncation equals itself.
inline std::optional<std::int64_t> safeInteger(const boost::json::value& v) {
  constexpr std::int64_t maxSafe = 9007199254740991;
  if (v.is_int64() && std::abs(v.get_int64()) <= maxSafe) return v.get_int64();
  if (v.is_uint64() && v.get_uint64() <= static_cast<std::uint64_t>(maxSafe)) return static_cast<std::int64_t>(v.get_uint64());
  if (v.is_double() && std::trunc(v.get_double()) == v.get_double() && std::fabs(v.get_double()) <= static_cast<double>(maxSafe))
    return static_cast<std::int64_t>(v.get_double());
  return std::nullopt;
}

// Lists the enum's names in the order they are described, joined by ", ", for the refusal text.
template <class E> std::string enumChoices() {
  std::string names;
  boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto e) { names += (names.empty() ? "" : ", ") + std::string(e.name); });
  return names;
}

template <class T> Problem read(const boost::json::value& v, T& out, const std::string& path);

// `mp_for_each` cannot break, so every later member returns early once `problem` is set. For an
// `Edit`, `given` records whether the key was present at all, and a null given value resets its
// optional, which means "clear". For other members, an absent or null key is a problem only when
// the member is required; otherwise the member keeps its default value.
template <class T> Problem readMembers(const boost::json::object& object, T& out, const std::string& path) {
  Problem problem;
  boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public | boost::describe::mod_inherited>>([&](auto member) {
    using Member = std::remove_cvref_t<decltype(out.*member.pointer)>;
    if (problem) return;
    const auto* found = object.if_contains(member.name);
    if constexpr (IsEdit<Member>::value) {
      auto& edit = out.*member.pointer;
      edit.given = found != nullptr;
      if (found) problem = read(*found, edit.value, joined(path, member.name));
    } else if (!found || found->is_null()) {
      if constexpr (!IsOptional<Member>::value && !isJson<Member>) problem = joined(path, member.name) + " gerekli";
    } else {
      problem = read(*found, out.*member.pointer, joined(path, member.name));
    }
  });
  return problem;
}

template <class T> Problem read(const boost::json::value& v, T& out, const std::string& path) {
  // At the top level the problem text names "params" instead of an empty path.
  const std::string& where = path.empty() ? std::string("params") : path;
  if constexpr (isJson<T>) {
    if constexpr (std::is_same_v<T, boost::json::value>) out = v;
    else if constexpr (std::is_same_v<T, boost::json::object>) {
      if (!v.is_object()) return where + " kayıt olmalı";
      out = v.get_object();
    } else {
      if (!v.is_array()) return where + " liste olmalı";
      out = v.get_array();
    }
    return std::nullopt;
  } else if constexpr (IsOptional<T>::value) {
    if (v.is_null()) {
      out.reset();
      return std::nullopt;
    }
    typename T::value_type value{};
    if (auto problem = read(v, value, path)) return problem;
    out = std::move(value);
    return std::nullopt;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!v.is_string()) return where + " metin olmalı";
    out.assign(v.get_string().data(), v.get_string().size());
    return std::nullopt;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!v.is_bool()) return where + " true ya da false olmalı";
    out = v.get_bool();
    return std::nullopt;
  } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, int>) {
    const auto value = safeInteger(v);
    // An `int` must also fit in 32 bits. For example, 3000000000 is refused for `int` but accepted
    // for `std::int64_t`.
    if (!value || (std::is_same_v<T, int> && (*value < INT32_MIN || *value > INT32_MAX))) return where + " tam sayı olmalı";
    out = static_cast<T>(*value);
    return std::nullopt;
  } else if constexpr (std::is_same_v<T, double>) {
    // Any JSON number is accepted for a double, including integers.
    if (!v.is_number()) return where + " sayı olmalı";
    out = v.to_number<double>();
    return std::nullopt;
  } else if constexpr (isEnum<T>) {
    // Enums are read from their described name as a string; any other value lists the valid names.
    if (!v.is_string() || !boost::describe::enum_from_string(std::string(v.get_string()).c_str(), out)) {
      return where + " şunlardan biri olmalı: " + enumChoices<T>();
    }
    return std::nullopt;
  } else if constexpr (IsVector<T>::value) {
    if (!v.is_array()) return where + " liste olmalı";
    // The target is cleared first, and the first bad item stops the read with its index in the
    // path.
    out.clear();
    for (std::size_t i = 0; i < v.get_array().size(); ++i) {
      typename T::value_type item{};
      if (auto problem = read(v.get_array()[i], item, joined(path, std::to_string(i)))) return problem;
      out.push_back(std::move(item));
    }
    return std::nullopt;
  } else if constexpr (IsTextMap<T>::value) {
    if (!v.is_object()) return where + " kayıt olmalı";
    out.clear();
    // Each key is added to the path, so a bad entry is named as "field.key".
    for (const auto& [key, item] : v.get_object()) {
      typename T::mapped_type value{};
      if (auto problem = read(item, value, joined(path, key))) return problem;
      out.emplace(std::string(key), std::move(value));
    }
    return std::nullopt;
  } else {
    // Anything else must be a described struct, or compilation fails here.
    static_assert(isRecord<T>, "no params form for this type");
    if (!v.is_object()) return where + " kayıt olmalı";
    return readMembers(v.get_object(), out, path);
  }
}

// The params of a method: a problem text for BAD_PARAMS, or nothing once `out` holds them.
template <class T> Problem readParams(const boost::json::object& params, T& out) { return readMembers(params, out, ""); }

// A record the core holds as JSON (a lower level's form), read into its description. A mismatch
// is the core's own fault and throws, which answers INTERNAL.
template <class T> T recordOf(const boost::json::value& json) {
  // A mismatch is thrown as `std::logic_error`, not returned, because it is the core's own data.
  T out{};
  if (auto problem = read(json, out, "")) throw std::logic_error("record does not match its description: " + *problem);
  return out;
}

template <class T> boost::json::value write(const T& value);

// An `Edit` is written only when given, and as null when its value is empty. A plain optional is
// omitted when empty. `Nullable` and plain members are always written.
template <class T> void writeMembers(const T& value, boost::json::object& out) {
  boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public | boost::describe::mod_inherited>>([&](auto member) {
    const auto& field = value.*member.pointer;
    using Member = std::remove_cvref_t<decltype(field)>;
    if constexpr (IsEdit<Member>::value) {
      if (field.given) out.insert_or_assign(member.name, write(field.value));
    } else if constexpr (IsOptional<Member>::value && !IsNullable<Member>::value) {
      if (field) out.insert_or_assign(member.name, write(*field));
    } else {
      out.insert_or_assign(member.name, write(field));
    }
  });
}

template <class T> boost::json::value write(const T& value) {
  // A `Check` is written in the domain's own JSON form, not member by member.
  if constexpr (std::is_same_v<T, domain::Check>) {
    return domain::checkToJson(value);
  } else if constexpr (IsOutcome<T>::value) {
    // `ok` and the members of either the value or the `Refusal` are written into one flat object.
    // For example, a refusal gives {"ok": false, "message": …}, and its empty optionals such as
    // `code` are left out.
    boost::json::object out{{"ok", value.ok()}};
    if (value.ok()) writeMembers(*value.value(), out);
    else writeMembers(*value.refused(), out);
    return out;
  } else if constexpr (IsOptional<T>::value) {
    return value ? write(*value) : boost::json::value(nullptr);
  } else if constexpr (IsVector<T>::value) {
    boost::json::array out;
    out.reserve(value.size());
    for (const auto& item : value) out.push_back(write(item));
    return out;
  } else if constexpr (IsTextMap<T>::value) {
    boost::json::object out;
    for (const auto& [key, item] : value) out.emplace(key, write(item));
    return out;
  } else if constexpr (isRecord<T> && !isEnum<T>) {
    boost::json::object out;
    writeMembers(value, out);
    return out;
  } else {
    // Scalars and enums go to `json_write::toJson`.
    return json_write::toJson(value);
  }
}

} // namespace kuvel::api::record_json
