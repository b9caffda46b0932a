#pragma once
// The vocabulary of the screen API's records: described structs whose members are read from the
// params and written into the results, and from which the screens' typed client is generated.
//
//   plain member            required in params; always written
//   std::optional<T>        may be absent (or null) in params; left out of a result when empty
//   Nullable<T>             always written, null when empty; in params absent or null reads as empty
//   Edit<T>                 (params) left out, or given as a value or null
//   Outcome<T>              {"ok": true, ...T} or a Refusal {"ok": false, "message", ...}
//   boost::json values      any JSON (a record the core passes on as it holds it)
//
// `KUVEL_RECORD(Type, (members...))` describes a struct and names it in the generated client;
// a described struct without a name is written out where it is used.
#include <boost/describe/class.hpp>
#include <boost/describe/enum.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace kuvel::api {

template <class T> struct Nullable : std::optional<T> {
  using std::optional<T>::optional;
  Nullable(const std::optional<T>& value) : std::optional<T>(value) {}
  Nullable(std::optional<T>&& value) : std::optional<T>(std::move(value)) {}
};

// A param that may be left out (no change) or given, as a value or null (set or cleared).
template <class T> struct Edit {
  bool given = false;
  std::optional<T> value;
};

// A sale screen's refusal, shown as it is: the Turkish message, sometimes the domain's code, the
// permission a second person must approve, or how long PIN entry stays locked.
struct Refusal {
  std::string message;
  std::optional<std::string> code;
  std::optional<std::string> needsApproval;
  std::optional<std::int64_t> retryAfterSeconds;
};

inline Refusal refusal(std::string message) { return {std::move(message), {}, {}, {}}; }
inline Refusal refusalWithCode(std::string code, std::string message) {
  return {std::move(message), code.empty() ? std::nullopt : std::optional(std::move(code)), {}, {}};
}

template <class T> class Outcome {
public:
  Outcome(T value) : value_(std::move(value)) {}
  Outcome(Refusal refused) : value_(std::move(refused)) {}

  bool ok() const { return value_.index() == 0; }
  const T* value() const { return std::get_if<0>(&value_); }
  const Refusal* refused() const { return std::get_if<1>(&value_); }

private:
  std::variant<T, Refusal> value_;
};

// The params or data of something that carries none: `{}`.
struct Empty {};

// What an action a person reads answers: `ok`, with a text that says what happened (always for a
// refusal, sometimes for a success).
struct Done {
  bool ok = true;
  std::optional<std::string> message;

  static Done done(std::optional<std::string> message = std::nullopt) { return {true, std::move(message)}; }
  static Done refused(std::string message) { return {false, std::move(message)}; }
};

} // namespace kuvel::api

// The name the generated client gives a described struct (found by argument-dependent lookup, for
// that very type: a struct derived from a named one is not named by it).
#define KUVEL_RECORD_NAME(Type) \
  [[maybe_unused]] constexpr std::string_view apiRecordName(std::type_identity<Type>) { return #Type; }
#define KUVEL_RECORD(Type, Members) \
  BOOST_DESCRIBE_STRUCT(Type, (), Members) \
  KUVEL_RECORD_NAME(Type)

namespace kuvel::api {
KUVEL_RECORD(Refusal, (message, code, needsApproval, retryAfterSeconds))
BOOST_DESCRIBE_STRUCT(Empty, (), ())
KUVEL_RECORD(Done, (ok, message))
} // namespace kuvel::api
