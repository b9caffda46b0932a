#include "host/power.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <system_error>
#include <thread>

extern char** environ;

namespace kuvel::host {

std::vector<std::string> shutdownCommandFromEnvironment() {
  const char* setting = std::getenv("KUVEL_SHUTDOWN_COMMAND");
  // An unset or empty setting falls back to the default. Words are split on whitespace with no
  // quoting, so no single argument can contain a space.
  std::istringstream words(setting && *setting ? setting : "systemctl poweroff");
  std::vector<std::string> command;
  for (std::string word; words >> word;) command.push_back(word);
  return command;
}

void startDetached(const std::vector<std::string>& command) {
  // An empty command is reported as "no such file" rather than being spawned.
  if (command.empty()) throw std::system_error(ENOENT, std::generic_category());
  std::vector<char*> argv;
  // posix_spawnp takes non-const char pointers, but it does not change them. The strings outlive
  // the call because command is held by the caller.
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp searches PATH for argv[0] and returns its error number instead of setting errno.
  if (int error = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ); error != 0) {
    throw std::system_error(error, std::generic_category());
  }
  // Collect the exit status in the background so no zombie is left behind.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

} // namespace kuvel::host
