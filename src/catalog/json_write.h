/*
 * One recursive template, toJson, picks a JSON form for each type through a chain of compile-time
 * tests and calls itself for every element, map value and public described member, so nested
 * records come out whole. The tests are tried top to bottom and the first match wins. That order
 * is why a vector of string-keyed pairs becomes an object and not an array. The trait templates
 * only say whether a type has a given container shape and hold no state.
 */
#pragma once
// Writes described records as JSON, the mirror of json_read.h: an empty optional member is left
// out, instants are written as UTC texts with milliseconds, enumerations by name, ordered objects
// in their order and hash maps in key order (so equal records give equal text), JSON values as
// they are.
#include "base/clock.h"
#include "base/enums.h"
#include "base/instant.h"
#include "catalog/json_read.h"

#include <boost/describe/members.hpp>
#include <boost/json.hpp>
#include <boost/mp11/algorithm.hpp>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kuvel::json_write {

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type {};
template <class T> struct IsOrderedEntries : std::false_type {};
template <class T> struct IsOrderedEntries<std::vector<std::pair<std::string, T>>> : std::true_type {};
template <class T> struct IsTextKeyedMap : std::false_type {};
template <class T, class H, class E, class A> struct IsTextKeyedMap<std::unordered_map<std::string, T, H, E, A>> : std::true_type {};
template <class T, class C, class A> struct IsTextKeyedMap<std::map<std::string, T, C, A>> : std::true_type {};

template <class T> boost::json::value toJson(const T& value) {
  if constexpr (std::is_same_v<T, TimePoint>) {
    return boost::json::value(formatInstant(value));
  } else if constexpr (boost::describe::has_describe_enumerators<T>::value) {
    return boost::json::value(enumName(value));
  } else if constexpr (IsOptional<T>::value) {
    // An optional reached here (in a vector or map, say) becomes null when empty; only a described
    // record's own members are left out instead, below.
    return value ? toJson(*value) : boost::json::value(nullptr);
  } else if constexpr (IsOrderedEntries<T>::value) {
    boost::json::object out;
    out.reserve(value.size());
    // A key repeated in the entries keeps its first position and takes the later value, so the
    // object never holds the same key twice.
    for (const auto& [key, item] : value) out.insert_or_assign(key, toJson(item));
    return out;
  } else if constexpr (IsVector<T>::value) {
    boost::json::array out;
    out.reserve(value.size());
    for (const auto& item : value) out.push_back(toJson(item));
    return out;
  } else if constexpr (IsTextKeyedMap<T>::value) {
    // Pointers are sorted instead of copies of the entries, and since map keys are unique,
    // byte-wise string order fixes one output order whatever the hash order was.
    std::vector<const typename T::value_type*> entries;
    entries.reserve(value.size());
    for (const auto& entry : value) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
    boost::json::object out;
    out.reserve(entries.size());
    for (const auto* entry : entries) out.emplace(entry->first, toJson(entry->second));
    return out;
  } else if constexpr (boost::describe::has_describe_members<T>::value) {
    boost::json::object out;
    boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>([&](auto member) {
      const auto& field = value.*member.pointer;
      // Returning from the lambda skips only this member; the for_each goes on to the next one.
      if constexpr (IsOptional<std::remove_cvref_t<decltype(field)>>::value)
        if (!field) return;
      out.emplace(member.name, toJson(field));
    });
    return out;
  } else {
    // Any other type must convert to a JSON value directly, so an unsupported member type stops
    // compilation here rather than failing at run time.
    static_assert(std::is_constructible_v<boost::json::value, const T&>, "no JSON form for this type");
    return boost::json::value(value);
  }
}

} // namespace kuvel::json_write
