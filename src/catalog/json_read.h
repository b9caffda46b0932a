/*
 * Converts parsed Boost.JSON values into C++ fields through overloads of read(), one per target
 * type. They recurse through optionals, vectors, maps, ordered entries and structs described with
 * Boost.Describe. A false result from any nested read propagates up, and out may be left partly
 * written. The header also provides TextMap, a hash map searchable by string_view, and wordHash
 * for tables keyed by text.
 */
#pragma once
// Reads described records from JSON leniently: a missing or null member keeps its default, a
// member of the wrong type makes the whole read fail. (Boost.JSON's own conversion needs every
// member present, which packages from upstream do not promise.)
#include "base/clock.h"
#include "base/enums.h"
#include "base/instant.h"

#include <boost/describe/members.hpp>
#include <boost/json.hpp>
#include <boost/mp11/algorithm.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kuvel {

// A hash map that can be searched with a string_view.
struct TextHash {
  using is_transparent = void;
  // is_transparent together with equal_to<> lets find() take a string_view without building a
  // std::string.
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
// A quicker hash of a text for tables the catalogue keeps itself: 8 bytes a step, one mix at the end,
// good in its low bits.
inline std::uint64_t wordHash(std::string_view text) {
  // The length seeds h, so texts that differ only by trailing zero bytes still differ. Each full
  // 8-byte block is mixed in with an xor, a multiply and a shift: a 10-byte text mixes bytes 0 to
  // 7, then bytes 2 to 9 as the tail.
  constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = text.size() * k;
  const char* p = text.data();
  std::size_t n = text.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    // memcpy reads the block in the host's byte order, so hashes of texts of 8 bytes or more
    // differ between byte orders and are not fit for storing.
    std::memcpy(&word, p, 8);
    h = (h ^ word) * k;
    h ^= h >> 29;
  }
  // Texts shorter than 8 bytes are packed byte by byte, so "abc" gives 'a' | 'b' << 8 | 'c' << 16
  // on any host.
  if (n > 0) {
    std::uint64_t word = 0;
    if (text.size() >= 8) // the last 8 bytes, overlapping the ones already taken
      std::memcpy(&word, text.data() + text.size() - 8, 8);
    else
      for (std::size_t i = 0; i < n; ++i) word |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    h = (h ^ word) * k;
  }
  // The final mix spreads high bits into the low bits that pick a bucket.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

template <class T> using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

// An object kept in the order it was written.
template <class T> using OrderedEntries = std::vector<std::pair<std::string, T>>;

namespace json_read {

inline bool read(const boost::json::value& v, boost::json::value& out) { out = v; return true; }
inline bool read(const boost::json::value& v, boost::json::object& out) {
  if (!v.is_object()) return false;
  out = v.as_object();
  return true;
}
inline bool read(const boost::json::value& v, boost::json::array& out) {
  if (!v.is_array()) return false;
  out = v.as_array();
  return true;
}
inline bool read(const boost::json::value& v, std::string& out) {
  if (!v.is_string()) return false;
  out.assign(v.as_string().data(), v.as_string().size());
  return true;
}
inline bool read(const boost::json::value& v, bool& out) {
  if (!v.is_bool()) return false;
  out = v.as_bool();
  return true;
}
inline bool read(const boost::json::value& v, std::int64_t& out) {
  // Whole numbers in any JSON number form are taken: 3.0 reads as 3, 3.5 fails, and an unsigned
  // value or double beyond 9007199254740991 in size fails.
  if (v.is_int64()) out = v.as_int64();
  else if (v.is_uint64() && v.as_uint64() <= 9007199254740991ull) out = static_cast<std::int64_t>(v.as_uint64());
  else if (v.is_double() && std::trunc(v.as_double()) == v.as_double() && std::abs(v.as_double()) <= 9007199254740991.0)
    out = static_cast<std::int64_t>(v.as_double());
  else return false;
  return true;
}
inline bool read(const boost::json::value& v, int& out) {
  std::int64_t wide = 0;
  // Range-checked through the 64-bit read, so 3000000000 fails instead of wrapping.
  if (!read(v, wide) || wide < INT32_MIN || wide > INT32_MAX) return false;
  out = static_cast<int>(wide);
  return true;
}
inline bool read(const boost::json::value& v, double& out) {
  if (!v.is_number()) return false;
  out = v.to_number<double>();
  return true;
}
inline bool read(const boost::json::value& v, TimePoint& out) {
  if (!v.is_string()) return false;
  auto at = parseInstant(v.as_string());
  if (!at) return false;
  out = *at;
  return true;
}

template <class E, class = std::enable_if_t<boost::describe::has_describe_enumerators<E>::value>>
bool read(const boost::json::value& v, E& out) {
  if (!v.is_string()) return false;
  auto parsed = parseEnum<E>(v.as_string());
  if (!parsed) return false;
  out = *parsed;
  return true;
}

// These are declared before any definition so that each template body can call the others, for
// example for a vector of optional records.
template <class T> bool read(const boost::json::value& v, std::optional<T>& out);
template <class T> bool read(const boost::json::value& v, std::vector<T>& out);
template <class T> bool read(const boost::json::value& v, TextMap<T>& out);
template <class T> bool read(const boost::json::value& v, std::map<std::string, T>& out);
template <class T> bool read(const boost::json::value& v, OrderedEntries<T>& out);
template <class T, class = std::enable_if_t<boost::describe::has_describe_members<T>::value>, class = void>
bool read(const boost::json::value& v, T& out);

template <class T> bool read(const boost::json::value& v, std::optional<T>& out) {
  // JSON null empties the optional; any other value must read as T.
  if (v.is_null()) {
    out.reset();
    return true;
  }
  T value{};
  if (!read(v, value)) return false;
  out = std::move(value);
  return true;
}

template <class T> bool read(const boost::json::value& v, std::vector<T>& out) {
  if (!v.is_array()) return false;
  // Cleared first, so a read replaces the list; if an element fails, the earlier elements stay in
  // out.
  out.clear();
  out.reserve(v.as_array().size());
  for (const auto& item : v.as_array()) {
    T value{};
    if (!read(item, value)) return false;
    out.push_back(std::move(value));
  }
  return true;
}

// A JSON object read member by member into a keyed container; `put` adds one key and value.
template <class T, class Container, class Put> bool readObject(const boost::json::value& v, Container& out, Put put) {
  if (!v.is_object()) return false;
  // If a key appears twice in v, the map readers keep the first value, while OrderedEntries keeps
  // both entries.
  out.clear();
  for (const auto& [key, item] : v.as_object()) {
    T value{};
    if (!read(item, value)) return false;
    put(std::string(key), std::move(value));
  }
  return true;
}

template <class T> bool read(const boost::json::value& v, TextMap<T>& out) {
  return readObject<T>(v, out, [&out](std::string key, T value) { out.emplace(std::move(key), std::move(value)); });
}

template <class T> bool read(const boost::json::value& v, std::map<std::string, T>& out) {
  return readObject<T>(v, out, [&out](std::string key, T value) { out.emplace(std::move(key), std::move(value)); });
}

template <class T> bool read(const boost::json::value& v, OrderedEntries<T>& out) {
  return readObject<T>(v, out, [&out](std::string key, T value) { out.emplace_back(std::move(key), std::move(value)); });
}

// out is not reset: a member that is absent or null in v keeps the value out already had. Reading
// stops at the first failing member, after the earlier members were written.
template <class T, class, class> bool read(const boost::json::value& v, T& out) {
  const auto* object = v.if_object();
  if (!object) return false;
  bool ok = true;
  // Only public described members are visited, and keys in v that name no member are ignored.
  boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>([&](auto member) {
    if (!ok) return;
    const auto* found = object->if_contains(member.name);
    if (!found || found->is_null()) return;
    ok = read(*found, out.*member.pointer);
  });
  return ok;
}

} // namespace json_read
} // namespace kuvel
