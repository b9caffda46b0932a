/*
 * Reads JSON text into C++ fields in one pass by driving Boost.JSON's push parser with a Handler
 * that keeps a stack of open containers. Each target type has a Reader with one constant Ops
 * table, saying how that type takes scalars, keys, elements and container starts and ends. For
 * each value, the handler asks the top frame's table where the value goes and gets a Slot back,
 * which is a table plus a pointer. Unknown members get skipOps, which swallows their whole
 * subtree. Members held as boost::json values are assembled on a value_stack while the capture
 * depth is above zero.
 */
#pragma once
// Reads described records straight from JSON text, without building a document first, by the rules
// of json_read.h: a missing or null member keeps its default, a member of the wrong type makes the
// whole read fail, unknown members are skipped, and of a repeated key the last one counts (an
// ordered object keeps it where the key first appeared). Members held as boost::json values are
// built as values. For large packages this is several times faster than parsing a document and
// reading it, and needs a fraction of the memory.
#include "catalog/json_read.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>
#include <boost/mp11/algorithm.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kuvel::json_stream {

// One scalar event: only the field matching kind is set. text points into the parser's input or
// the handler's buffer, so it is valid only during the event.
struct Scalar {
  enum Kind { STRING, INT64, UINT64, DOUBLE, BOOL, NULL_ } kind;
  std::string_view text;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  double d = 0;
  bool b = false;
};

struct Ops;
// Where the next value goes: the type's table and the object it writes into.
struct Slot {
  const Ops* ops = nullptr;
  void* target = nullptr;
  bool member = false; // a member of a record: null keeps its default
};

// How one C++ type takes JSON events; one constant table per type.
struct Ops {
  // capture marks values kept as boost::json trees: VALUE takes anything, while OBJECT and ARRAY
  // take only that kind of container.
  enum Capture { NONE, VALUE, OBJECT, ARRAY } capture = NONE;
  const Ops* (*resolve)(void*& target) = nullptr; // optional: makes the value and gives its type
  bool (*scalar)(void* target, const Scalar& s) = nullptr;
  // A null pointer among these is never called, because begin first refuses a container shape the
  // type does not set, or redirects through resolve: vectors set no key, and maps set no element.
  bool (*beginObject)(void* target) = nullptr;
  Slot (*key)(void* target, std::string_view key, std::uint64_t& seen) = nullptr;
  bool (*endObject)(void* target) = nullptr;
  bool (*beginArray)(void* target) = nullptr;
  Slot (*element)(void* target) = nullptr;
};

template <class T, class = void> struct Reader;
// Every supported type needs a Reader specialisation; a type without one fails to compile here.
template <class T> const Ops* opsOf() { return &Reader<T>::ops; }

inline bool noScalar(void*, const Scalar&) { return false; }
inline bool noContainer(void*) { return false; }
inline bool done(void*) { return true; }

// Everything below an unknown member.
inline Slot skipSlot();
// Accepts any scalar and any container, and hands out skip slots for their keys and elements, so a
// whole unknown subtree is consumed and written nowhere.
inline const Ops skipOps{Ops::NONE, nullptr, [](void*, const Scalar&) { return true; }, [](void*) { return true; },
                         [](void*, std::string_view, std::uint64_t&) { return skipSlot(); }, done,
                         [](void*) { return true; }, [](void*) { return skipSlot(); }};
inline Slot skipSlot() { return {&skipOps, nullptr, true}; }

template <class T> Ops scalarOps(bool (*scalar)(void*, const Scalar&)) {
  // A container where a scalar is expected fails at its begin.
  return {Ops::NONE, nullptr, scalar, noContainer, nullptr, nullptr, noContainer, nullptr};
}

template <> struct Reader<std::string> {
  static bool scalar(void* t, const Scalar& s) {
    if (s.kind != Scalar::STRING) return false;
    static_cast<std::string*>(t)->assign(s.text);
    return true;
  }
  static inline const Ops ops = scalarOps<std::string>(scalar);
};

template <> struct Reader<bool> {
  static bool scalar(void* t, const Scalar& s) {
    if (s.kind != Scalar::BOOL) return false;
    *static_cast<bool*>(t) = s.b;
    return true;
  }
  static inline const Ops ops = scalarOps<bool>(scalar);
};

inline bool readInt64(const Scalar& s, std::int64_t& out) {
  // Same integer rules as json_read: 3.0 gives 3, while 3.5 fails, as does an unsigned value or
  // double beyond 9007199254740991 in size.
  if (s.kind == Scalar::INT64) out = s.i;
  else if (s.kind == Scalar::UINT64 && s.u <= 9007199254740991ull) out = static_cast<std::int64_t>(s.u);
  else if (s.kind == Scalar::DOUBLE && std::trunc(s.d) == s.d && std::abs(s.d) <= 9007199254740991.0)
    out = static_cast<std::int64_t>(s.d);
  else return false;
  return true;
}

template <> struct Reader<std::int64_t> {
  static bool scalar(void* t, const Scalar& s) { return readInt64(s, *static_cast<std::int64_t*>(t)); }
  static inline const Ops ops = scalarOps<std::int64_t>(scalar);
};

template <> struct Reader<int> {
  static bool scalar(void* t, const Scalar& s) {
    std::int64_t wide = 0;
    if (!readInt64(s, wide) || wide < INT32_MIN || wide > INT32_MAX) return false;
    *static_cast<int*>(t) = static_cast<int>(wide);
    return true;
  }
  static inline const Ops ops = scalarOps<int>(scalar);
};

template <> struct Reader<double> {
  static bool scalar(void* t, const Scalar& s) {
    auto& out = *static_cast<double*>(t);
    // Any number kind is widened to double; strings and other kinds fail.
    if (s.kind == Scalar::INT64) out = static_cast<double>(s.i);
    else if (s.kind == Scalar::UINT64) out = static_cast<double>(s.u);
    else if (s.kind == Scalar::DOUBLE) out = s.d;
    else return false;
    return true;
  }
  static inline const Ops ops = scalarOps<double>(scalar);
};

template <> struct Reader<TimePoint> {
  static bool scalar(void* t, const Scalar& s) {
    if (s.kind != Scalar::STRING) return false;
    auto at = parseInstant(s.text);
    if (!at) return false;
    *static_cast<TimePoint*>(t) = *at;
    return true;
  }
  static inline const Ops ops = scalarOps<TimePoint>(scalar);
};

template <class E> struct Reader<E, std::enable_if_t<boost::describe::has_describe_enumerators<E>::value>> {
  static bool scalar(void* t, const Scalar& s) {
    if (s.kind != Scalar::STRING) return false;
    auto parsed = parseEnum<E>(s.text);
    if (!parsed) return false;
    *static_cast<E*>(t) = *parsed;
    return true;
  }
  static inline const Ops ops = scalarOps<E>(scalar);
};

// Values kept as JSON: scalars directly, containers built by the reader's value stack.
inline bool valueScalar(void* t, const Scalar& s) {
  // Scalars go straight into the value; only containers use the capture stack.
  auto& out = *static_cast<boost::json::value*>(t);
  switch (s.kind) {
  case Scalar::STRING: out = boost::json::string(s.text); break;
  case Scalar::INT64: out = s.i; break;
  case Scalar::UINT64: out = s.u; break;
  case Scalar::DOUBLE: out = s.d; break;
  case Scalar::BOOL: out = s.b; break;
  case Scalar::NULL_: out = nullptr; break;
  }
  return true;
}
template <> struct Reader<boost::json::value> {
  // Takes scalars itself through valueScalar and captures containers of either kind.
  static inline const Ops ops{Ops::VALUE, nullptr, valueScalar};
};
template <> struct Reader<boost::json::object> {
  // A scalar fails; a container is captured, but begin accepts only an object.
  static inline const Ops ops{Ops::OBJECT, nullptr, noScalar};
};
template <> struct Reader<boost::json::array> {
  static inline const Ops ops{Ops::ARRAY, nullptr, noScalar};
};

template <class T> struct Reader<std::optional<T>> {
  // Called when a container arrives: the optional is engaged and the slot is redirected to its
  // contents, so the container fills T.
  static const Ops* resolve(void*& t) {
    auto& o = *static_cast<std::optional<T>*>(t);
    o.emplace();
    t = &*o;
    return opsOf<T>();
  }
  static bool scalar(void* t, const Scalar& s) {
    auto& o = *static_cast<std::optional<T>*>(t);
    // This runs for elements, map values and the root only, because a record member's null is
    // dropped in Handler::scalar before any table is asked.
    if (s.kind == Scalar::NULL_) {
      o.reset();
      return true;
    }
    o.emplace();
    return opsOf<T>()->scalar(&*o, s);
  }
  static inline const Ops ops{Ops::NONE, resolve, scalar};
};

template <class T> struct Reader<std::vector<T>> {
  static inline const Ops ops{Ops::NONE, nullptr, noScalar, noContainer, nullptr, nullptr,
                              [](void* t) {
                                // beginArray clears the vector, so a read replaces the list.
                                static_cast<std::vector<T>*>(t)->clear();
                                return true;
                              },
                              [](void* t) {
                                auto& v = *static_cast<std::vector<T>*>(t);
                                // Each element is default-built before it is read, and its slot is
                                // not a member, so a null element must be accepted by T itself.
                                v.emplace_back();
                                return Slot{opsOf<T>(), &v.back(), false};
                              }};
};

// Objects read as maps: the last of a repeated key counts.
template <class Map> struct MapReader {
  using T = typename Map::mapped_type;
  static inline const Ops ops{Ops::NONE, nullptr, noScalar,
                              [](void* t) {
                                static_cast<Map*>(t)->clear();
                                return true;
                              },
                              [](void* t, std::string_view key, std::uint64_t&) {
                                // A repeated key resets the value to T{} before reading, so the
                                // last occurrence wins whole instead of merging into the first.
                                auto [it, added] = static_cast<Map*>(t)->try_emplace(std::string(key));
                                if (!added) it->second = T{};
                                return Slot{opsOf<T>(), &it->second, false};
                              },
                              done, noContainer};
};
template <class T> struct Reader<TextMap<T>> : MapReader<TextMap<T>> {};
template <class T> struct Reader<std::map<std::string, T>> : MapReader<std::map<std::string, T>> {};

template <class T> struct Reader<OrderedEntries<T>> {
  using List = OrderedEntries<T>;
  // A repeated key keeps its first place and its last value, as a parsed document would.
  static bool end(void* t) {
    // Keys are appended on every occurrence. This pass only checks whether any key repeats, and an
    // object without repeats returns before any rebuild.
    auto& list = *static_cast<List*>(t);
    std::unordered_set<std::string_view> keys;
    keys.reserve(list.size());
    bool repeated = false;
    for (const auto& entry : list)
      if (!keys.insert(entry.first).second) {
        repeated = true;
        break;
      }
    if (!repeated) return true;
    List kept;
    TextMap<std::size_t> at;
    // {"a":1,"b":2,"a":3} becomes [("a",3),("b",2)]: at maps each key to its first index, and
    // later values overwrite the entry there.
    for (auto& entry : list) {
      auto [it, added] = at.try_emplace(entry.first, kept.size());
      if (added) kept.push_back(std::move(entry));
      else kept[it->second].second = std::move(entry.second);
    }
    list = std::move(kept);
    return true;
  }
  static inline const Ops ops{Ops::NONE, nullptr, noScalar,
                              [](void* t) {
                                static_cast<List*>(t)->clear();
                                return true;
                              },
                              [](void* t, std::string_view key, std::uint64_t&) {
                                auto& list = *static_cast<List*>(t);
                                list.emplace_back(std::string(key), T{});
                                return Slot{opsOf<T>(), &list.back().second, false};
                              },
                              end, noContainer};
};

template <class T>
struct Reader<T, std::enable_if_t<boost::describe::has_describe_members<T>::value>> {
  using Members = boost::describe::describe_members<T, boost::describe::mod_public>;
  static constexpr std::size_t count = boost::mp11::mp_size<Members>::value;
  static_assert(count <= 64, "members are tracked in one 64-bit mask");
  // Names are in declaration order, so a key's index is also its bit in seen and its position in
  // Members.
  static constexpr std::array<std::string_view, count> names = [] {
    std::array<std::string_view, count> list{};
    std::size_t i = 0;
    boost::mp11::mp_for_each<Members>([&](auto member) { list[i++] = member.name; });
    return list;
  }();

  static Slot key(void* t, std::string_view key, std::uint64_t& seen) {
    std::size_t i = 0;
    while (i < count && names[i] != key) ++i;
    if (i == count) return skipSlot();
    auto& out = *static_cast<T*>(t);
    // seen is the frame's mask of keys met so far. With {"version":1,"version":2}, the second key
    // finds its bit set and resets version before reading 2.
    bool again = (seen >> i) & 1u;
    seen |= std::uint64_t{1} << i;
    return boost::mp11::mp_with_index<count>(i, [&](auto index) {
      constexpr auto pointer = boost::mp11::mp_at_c<Members, decltype(index)::value>::pointer;
      using M = std::remove_reference_t<decltype(out.*pointer)>;
      // Resetting from a default T's member makes a repeated nested record, list or map start
      // empty, as a parsed document would. This needs T to be default-constructible.
      if (again) out.*pointer = T{}.*pointer; // the last of a repeated key counts
      return Slot{opsOf<M>(), &(out.*pointer), true};
    });
  }
  // beginObject does not clear the record, so members the text lacks keep what out already held.
  // An array where a record is expected fails.
  static inline const Ops ops{Ops::NONE, nullptr, noScalar, [](void*) { return true; }, key, done, noContainer};
};

// The event handler of Boost.JSON's push parser.
class Handler {
public:
  // The handler sets no size limits of its own; the depth limit comes from readText's options.
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  // root_ is the slot for the single top-level value. Its member flag is false, so a top-level
  // null goes to the root type's scalar.
  Handler(const Ops* ops, void* target) : root_{ops, target, false} {}

  using ec_t = boost::json::error_code;
  bool on_document_begin(ec_t&) { return true; }
  bool on_document_end(ec_t&) { return true; }
  bool on_object_begin(ec_t& ec) { return begin(ec, false); }
  bool on_array_begin(ec_t& ec) { return begin(ec, true); }
  bool on_object_end(std::size_t n, ec_t& ec) { return end(ec, n, false); }
  bool on_array_end(std::size_t n, ec_t& ec) { return end(ec, n, true); }
  bool on_key_part(boost::json::string_view s, std::size_t, ec_t&) { return part(s); }
  bool on_key(boost::json::string_view s, std::size_t, ec_t& ec) {
    std::string_view key = whole(s);
    // Inside a capture the key goes onto the value stack. Otherwise the open object's table picks
    // the slot for the value that follows.
    if (captureDepth_ > 0) {
      stack_.push_key(key);
    } else {
      auto& frame = frames_.back();
      pending_ = frame.ops->key(frame.target, key, frame.seen);
    }
    // By now the key has been used or copied, so the buffered parts can be dropped.
    buffer_.clear();
    return ok(ec, true);
  }
  bool on_string_part(boost::json::string_view s, std::size_t, ec_t&) { return part(s); }
  bool on_string(boost::json::string_view s, std::size_t, ec_t& ec) {
    Scalar v{Scalar::STRING};
    v.text = whole(s);
    bool result = scalar(v);
    buffer_.clear();
    return ok(ec, result);
  }
  // Number parts are ignored, since on_int64, on_uint64 and on_double deliver the finished value.
  bool on_number_part(boost::json::string_view, ec_t&) { return true; }
  bool on_int64(std::int64_t i, boost::json::string_view, ec_t& ec) {
    Scalar v{Scalar::INT64};
    v.i = i;
    return ok(ec, scalar(v));
  }
  bool on_uint64(std::uint64_t u, boost::json::string_view, ec_t& ec) {
    Scalar v{Scalar::UINT64};
    v.u = u;
    return ok(ec, scalar(v));
  }
  bool on_double(double d, boost::json::string_view, ec_t& ec) {
    Scalar v{Scalar::DOUBLE};
    v.d = d;
    return ok(ec, scalar(v));
  }
  bool on_bool(bool b, ec_t& ec) {
    Scalar v{Scalar::BOOL};
    v.b = b;
    return ok(ec, scalar(v));
  }
  bool on_null(ec_t& ec) { return ok(ec, scalar(Scalar{Scalar::NULL_})); }
  bool on_comment_part(boost::json::string_view, ec_t&) { return true; }
  bool on_comment(boost::json::string_view, ec_t&) { return true; }

private:
  struct Frame {
    const Ops* ops;
    void* target;
    // Keys already met in this object, one bit per described member.
    std::uint64_t seen;
    bool array;
  };

  static bool ok(ec_t& ec, bool result) {
    if (!result) ec = boost::json::error::syntax; // the text is JSON, but not the record
    return result;
  }
  bool part(boost::json::string_view s) {
    buffer_.append(s.data(), s.size());
    return true;
  }
  std::string_view whole(boost::json::string_view s) {
    // Without earlier parts, the view points into the parser's input. With them, the last part is
    // appended and the view points into buffer_, valid until buffer_ is cleared.
    if (buffer_.empty()) return {s.data(), s.size()};
    buffer_.append(s.data(), s.size());
    return buffer_;
  }

  Slot next() {
    // The root slot is handed out once and then replaced with skipOps, so it is never written
    // twice.
    if (frames_.empty()) return std::exchange(root_, Slot{&skipOps, nullptr, false});
    auto& frame = frames_.back();
    // An array frame gets a fresh element for each value; an object frame uses the slot picked at
    // the last key.
    return frame.array ? frame.ops->element(frame.target) : pending_;
  }

  bool scalar(const Scalar& v) {
    if (captureDepth_ > 0) {
      switch (v.kind) {
      case Scalar::STRING: stack_.push_string(v.text); break;
      case Scalar::INT64: stack_.push_int64(v.i); break;
      case Scalar::UINT64: stack_.push_uint64(v.u); break;
      case Scalar::DOUBLE: stack_.push_double(v.d); break;
      case Scalar::BOOL: stack_.push_bool(v.b); break;
      case Scalar::NULL_: stack_.push_null(); break;
      }
      return true;
    }
    auto slot = next();
    // Checked before any table, so {"route": null} leaves a record's route as it was, even when
    // route is optional.
    if (v.kind == Scalar::NULL_ && slot.member) return true;
    return slot.ops->scalar(slot.target, v);
  }

  bool begin(ec_t& ec, bool array) {
    if (captureDepth_ > 0) {
      ++captureDepth_;
      return true;
    }
    // The slot is taken first; the loop below then resolves optionals, nested ones repeatedly,
    // down to the type that receives the container.
    auto slot = next();
    while (slot.ops->resolve) slot.ops = slot.ops->resolve(slot.target);
    switch (slot.ops->capture) {
    case Ops::NONE: break;
    case Ops::VALUE: return startCapture(slot);
    // An OBJECT capture refuses an array, and an ARRAY capture refuses an object.
    case Ops::OBJECT: return ok(ec, !array && startCapture(slot));
    case Ops::ARRAY: return ok(ec, array && startCapture(slot));
    }
    // Types refuse here the shapes they cannot hold, such as a scalar type's noContainer. On
    // success, a frame with an empty seen mask is pushed.
    if (!(array ? slot.ops->beginArray : slot.ops->beginObject)(slot.target)) return ok(ec, false);
    frames_.push_back({slot.ops, slot.target, 0, array});
    return true;
  }

  bool startCapture(const Slot& slot) {
    captured_ = slot;
    captureDepth_ = 1;
    // The value stack is reset at the start of each capture, before anything is pushed.
    stack_.reset();
    return true;
  }

  bool end(ec_t& ec, std::size_t n, bool array) {
    if (captureDepth_ > 0) {
      // n is the item count the parser reports; that many entries are taken from the top of the
      // stack.
      if (array) stack_.push_array(n);
      else stack_.push_object(n);
      if (--captureDepth_ > 0) return true;
      // Depth is back to zero, so the finished tree goes into the captured target according to its
      // capture kind.
      auto value = stack_.release();
      switch (captured_.ops->capture) {
      case Ops::OBJECT: *static_cast<boost::json::object*>(captured_.target) = std::move(value.as_object()); break;
      case Ops::ARRAY: *static_cast<boost::json::array*>(captured_.target) = std::move(value.as_array()); break;
      default: *static_cast<boost::json::value*>(captured_.target) = std::move(value); break;
      }
      return true;
    }
    auto frame = frames_.back();
    frames_.pop_back();
    // Arrays need no end step; objects run endObject, which is where ordered entries drop repeated
    // keys.
    return ok(ec, array || frame.ops->endObject(frame.target));
  }

  Slot root_;
  Slot pending_;
  std::vector<Frame> frames_;
  std::string buffer_; // a key or string that arrived in parts
  boost::json::value_stack stack_;
  Slot captured_;
  int captureDepth_ = 0;
};

// Reads `out` from a JSON text; false when the text is not JSON or not that record.
template <class T> bool readText(std::string_view text, T& out, int maxDepth = 64) {
  boost::json::parse_options options;
  // Nesting deeper than maxDepth makes the parse fail.
  options.max_depth = static_cast<std::size_t>(maxDepth);
  boost::json::basic_parser<Handler> parser(options, opsOf<T>(), &out);
  boost::json::error_code error;
  // more = false tells the parser this is the whole text; it stops after one complete value and
  // reports how many characters it used.
  std::size_t used = parser.write_some(false, text.data(), text.size(), error);
  // On false, out may already hold part of the text.
  if (error || !parser.done()) return false;
  // Only whitespace may follow the value, so "{} x" fails.
  for (std::size_t i = used; i < text.size(); ++i)
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\n' && text[i] != '\r') return false;
  return true;
}

} // namespace kuvel::json_stream
