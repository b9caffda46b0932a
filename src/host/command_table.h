#pragma once
// The host commands by name. A call passes one JSON object of named arguments and ends with a
// JSON value or an error text; no command failure ever ends the process.
#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kuvel::host {

class WorkerPool;

// Thrown by a command with the text its caller receives.
class CommandError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct Outcome {
  bool ok = false;
  boost::json::value value; // the result when ok
  std::string error;        // the error text otherwise
};

// The named arguments of one call. Reading a missing or mistyped argument throws a CommandError
// that names the command and the argument.
class Args {
public:
  Args(std::string command, const boost::json::object& object) : command_(std::move(command)), object_(object) {}

  std::string text(const char* name) const;
  bool boolean(const char* name) const;
  std::uint32_t u32(const char* name) const;
  std::vector<std::uint8_t> bytes(const char* name) const;
  const boost::json::object& object(const char* name) const;
  const boost::json::array& array(const char* name) const;
  [[noreturn]] void bad(const char* name) const;

private:
  const boost::json::value& get(const char* name) const;

  std::string command_;
  const boost::json::object& object_;
};

class CommandTable {
public:
  enum class Runs { Immediately, OnWorker };
  using Handler = std::function<boost::json::value(const Args&)>;
  using Done = std::function<void(Outcome)>;

  explicit CommandTable(WorkerPool& workers) : workers_(workers) {}

  void add(std::string name, Runs runs, Handler handler);

  // Immediate commands finish before `call` returns; worker commands finish on a worker thread.
  void call(const std::string& name, const boost::json::value& args, Done done) const;

  // Runs any command and waits for its end (for callers that have nothing else to do).
  Outcome callAndWait(const std::string& name, const boost::json::value& args) const;

private:
  struct Entry {
    Runs runs;
    Handler handler;
  };
  static Outcome run(const std::string& name, const Handler& handler, const boost::json::object& args);

  WorkerPool& workers_;
  std::map<std::string, Entry, std::less<>> commands_;
};

} // namespace kuvel::host
