/*
 * Starts the Windows shutdown command, or the one given in KUVEL_SHUTDOWN_COMMAND, as a detached
 * process with no console window.
 */
#include "host/power.h"

#include "host/command_line_win32.h"

#include <windows.h>

#include <cstdlib>
#include <sstream>
#include <system_error>

namespace kuvel::host {

std::vector<std::string> shutdownCommandFromEnvironment() {
  const char* setting = std::getenv("KUVEL_SHUTDOWN_COMMAND");
  // An unset or empty setting falls back to the default. Words are split on whitespace with no
  // quoting of their own.
  std::istringstream words(setting && *setting ? setting : "shutdown /s /t 0");
  std::vector<std::string> command;
  for (std::string word; words >> word;) command.push_back(word);
  return command;
}

void startDetached(const std::vector<std::string>& command) {
  if (command.empty()) throw std::system_error(ERROR_FILE_NOT_FOUND, std::system_category());
  // CreateProcessW may write into the command line it is given, so it gets the mutable buffer of
  // this wstring.
  std::wstring line = commandLine(command);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // With no application name, Windows takes the program from the first word of the line and
  // searches for it.
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category());
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
}

} // namespace kuvel::host
