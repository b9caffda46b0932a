#pragma once
// How the core reaches the platform: host commands called by name with one JSON object of
// arguments, answering a JSON value or an error text.
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <functional>
#include <optional>
#include <string>

namespace kuvel {

struct CommandOutcome {
  std::optional<boost::json::value> value; // set on success (null for "nothing to report")
  std::string error;                        // the error text otherwise

  bool ok() const { return value.has_value(); }
  static CommandOutcome success(boost::json::value v) { return {std::move(v), {}}; }
  static CommandOutcome failure(std::string text) { return {std::nullopt, std::move(text)}; }
};

class HostPort {
public:
  using Done = std::function<void(CommandOutcome)>;
  virtual ~HostPort() = default;
  // `done` runs later on the core thread, never inside `call`.
  virtual void call(std::string name, boost::json::object args, Done done) = 0;
};

} // namespace kuvel
