/*
 * Launches and replaces processes on POSIX. runChild spawns the executable with its own path as
 * argv[0] followed by the caller's arguments, then waits for it. replaceProcess execs in place,
 * and the two path helpers find the application beside the binary that /proc/self/exe names.
 */
#include "app/supervisor.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

extern char** environ;

namespace kuvel::app {

std::optional<int> ProcessLauncher::runChild(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(executable_.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The environment passes through unchanged. A spawn failure answers nothing, which run treats as
  // a reason to run in process.
  if (::posix_spawn(&pid, executable_.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
  int status = 0;
  pid_t waited;
  do {
    // The wait is retried when a signal interrupts it, so a handled signal does not end
    // supervision.
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != pid) return std::nullopt;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // An end by a signal maps to 128 plus its number, so it is never zero and counts as abnormal.
  // For example, signal 11 gives 139.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void replaceProcess(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
}

std::string programBeside(const std::string& beside, const std::string& name) {
  return (std::filesystem::path(beside).parent_path() / name).string();
}

std::optional<std::string> runningExecutable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return path.string();
}

} // namespace kuvel::app
