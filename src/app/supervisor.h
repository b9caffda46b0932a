#pragma once
// The supervisor: the process the user or the log-on starts. It runs the application as a child
// (`kuvel-device` with `--child` appended) and starts it again after every abnormal end. On Linux
// it is a small program of its own, `kuvel-supervisor`, that `kuvel-device` turns into when
// started without `--child`, so the process that only waits never holds the window's libraries.
#include "base/clock.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::app {

inline constexpr const char* kChildMarker = "--child";
inline constexpr const char* kApplicationProgram = "kuvel-device";
inline constexpr const char* kSupervisorProgram = "kuvel-supervisor";

// Delays after abnormal ends: 2 seconds, and 30 seconds once four others fall within the last
// minute, so a crash loop slows down without ever giving up.
class RestartPolicy {
public:
  std::chrono::seconds delayAfterAbnormalEnd(TimePoint now);

private:
  std::vector<TimePoint> recentEnds_;
};

class ChildLauncher {
public:
  virtual ~ChildLauncher() = default;
  // Starts the child with `args` and waits for its end. Answers its exit code (an end by a
  // signal counts as abnormal), or nothing when it could not be started or waited for.
  virtual std::optional<int> runChild(const std::vector<std::string>& args) = 0;
};

class Supervisor {
public:
  enum class End { ChildEndedCleanly, RunInProcess };
  using Sleep = std::function<void(std::chrono::seconds)>;

  Supervisor(ChildLauncher& launcher, const Clock& clock, Sleep sleep) : launcher_(launcher), clock_(clock), sleep_(std::move(sleep)) {}

  // `args` are the supervisor's own arguments (without the program name).
  End run(const std::vector<std::string>& args);

private:
  ChildLauncher& launcher_;
  const Clock& clock_;
  Sleep sleep_;
  RestartPolicy policy_;
};

class ProcessLauncher final : public ChildLauncher {
public:
  explicit ProcessLauncher(std::string executable) : executable_(std::move(executable)) {}
  std::optional<int> runChild(const std::vector<std::string>& args) override;

private:
  std::string executable_;
};

// The path of the running executable, if the system can tell it.
std::optional<std::string> runningExecutable();

// The program named `name` in the folder of the program `beside`.
std::string programBeside(const std::string& beside, const std::string& name);

// Replaces this process with `program` run with `args`; comes back only when that fails.
void replaceProcess(const std::string& program, const std::vector<std::string>& args);

} // namespace kuvel::app
