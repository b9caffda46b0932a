/*
 * Args reads typed arguments from a call's JSON object and throws a CommandError through bad on
 * any mismatch. CommandTable maps each name to a handler and where that handler runs. call looks
 * the name up, checks that the arguments form an object, then runs the handler at once or posts it
 * to the worker pool. run turns every exception into a failed Outcome, and callAndWait blocks on a
 * promise until done fires.
 */
#include "host/command_table.h"

#include "host/os_error.h"
#include "host/worker_pool.h"

#include <future>
#include <limits>
#include <system_error>

namespace json = boost::json;

namespace kuvel::host {

void Args::bad(const char* name) const {
  throw CommandError("invalid args `" + std::string(name) + "` for command `" + command_ + "`: missing or of the wrong type");
}

const json::value& Args::get(const char* name) const {
  const json::value* v = object_.if_contains(name);
  if (!v) bad(name);
  return *v;
}

std::string Args::text(const char* name) const {
  const auto& v = get(name);
  if (!v.is_string()) bad(name);
  return std::string(v.get_string());
}

bool Args::boolean(const char* name) const {
  const auto& v = get(name);
  if (!v.is_bool()) bad(name);
  return v.get_bool();
}

std::uint32_t Args::u32(const char* name) const {
  const auto& v = get(name);
  // JSON numbers may arrive as int64 or uint64; both are accepted within 0 to 2^32 - 1, while
  // doubles such as 5.0 and negative numbers are rejected.
  if (v.is_uint64() && v.get_uint64() <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(v.get_uint64());
  if (v.is_int64() && v.get_int64() >= 0 && v.get_int64() <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(v.get_int64());
  bad(name);
}

std::vector<std::uint8_t> Args::bytes(const char* name) const {
  const auto& v = get(name);
  if (!v.is_array()) bad(name);
  std::vector<std::uint8_t> out;
  out.reserve(v.get_array().size());
  for (const auto& item : v.get_array()) {
    // Each element must be an integer from 0 to 255; one bad element rejects the whole argument.
    if (item.is_int64() && item.get_int64() >= 0 && item.get_int64() <= 255) {
      out.push_back(static_cast<std::uint8_t>(item.get_int64()));
    } else if (item.is_uint64() && item.get_uint64() <= 255) {
      out.push_back(static_cast<std::uint8_t>(item.get_uint64()));
    } else {
      bad(name);
    }
  }
  return out;
}

const json::object& Args::object(const char* name) const {
  const auto& v = get(name);
  if (!v.is_object()) bad(name);
  return v.get_object();
}

const json::array& Args::array(const char* name) const {
  const auto& v = get(name);
  if (!v.is_array()) bad(name);
  return v.get_array();
}

// Adding a name again replaces its earlier entry.
void CommandTable::add(std::string name, Runs runs, Handler handler) { commands_.insert_or_assign(std::move(name), Entry{runs, std::move(handler)}); }

Outcome CommandTable::run(const std::string& name, const Handler& handler, const json::object& args) {
  try {
    return {true, handler(Args(name, args)), {}};
  } catch (const CommandError& e) {
    return {false, nullptr, e.what()};
  } catch (const std::system_error& e) {
    return {false, nullptr, osErrorText(e.code().value())};
  } catch (const std::exception& e) {
    return {false, nullptr, e.what()};
  }
}

void CommandTable::call(const std::string& name, const json::value& args, Done done) const {
  auto it = commands_.find(name);
  // Lookup and argument errors are reported through done, never thrown.
  if (it == commands_.end()) return done({false, nullptr, "command " + name + " not found"});
  if (!args.is_object()) return done({false, nullptr, "invalid args for command `" + name + "`: expected a JSON object"});
  const Entry& entry = it->second;
  if (entry.runs == Runs::Immediately) return done(run(name, entry.handler, args.get_object()));
  // Args only refers to its object, so the name, handler and argument object are copied into the
  // task to outlive the caller's values.
  workers_.post([name, handler = entry.handler, args = args.get_object(), done = std::move(done)] { done(run(name, handler, args)); });
}

Outcome CommandTable::callAndWait(const std::string& name, const json::value& args) const {
  std::promise<Outcome> promise;
  auto future = promise.get_future();
  // For an immediate command, done runs before call returns, so the future is already ready. The
  // promise is captured by reference, which stays valid because get waits for it.
  call(name, args, [&promise](Outcome outcome) { promise.set_value(std::move(outcome)); });
  return future.get();
}

} // namespace kuvel::host
