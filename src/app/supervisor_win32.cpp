/*
 * Launches processes on Windows. runChild joins the executable and arguments into one command
 * line, creates the process, waits for it without a time limit and answers its exit code.
 * runningExecutable asks for the module path, growing its buffer until the path fits.
 */
#include "app/supervisor.h"

#include "host/command_line_win32.h"
#include "host/wide_text_win32.h"

#include <windows.h>

namespace kuvel::app {

std::optional<int> ProcessLauncher::runChild(const std::vector<std::string>& args) {
  std::vector<std::string> words{executable_};
  words.insert(words.end(), args.begin(), args.end());
  std::wstring line = host::commandLine(words);
  const std::wstring program = host::widen(executable_);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The command line goes in as a mutable buffer, since CreateProcessW may write into it; handles
  // are not inherited.
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return std::nullopt;
  ::CloseHandle(process.hThread);
  DWORD code = 0;
  // A failed wait or exit-code query answers nothing, and the process handle is closed in either
  // case.
  const bool ended = ::WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 && ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);
  if (!ended) return std::nullopt;
  // An end by an exception (0xC0000005 and the like) is a non-zero code like any other.
  return static_cast<int>(code);
}

std::optional<std::string> runningExecutable() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    // A length equal to the buffer size means the path was cut off, so the buffer doubles and the
    // call repeats, for example 260 then 520.
    if (length < path.size()) {
      path.resize(length);
      return host::narrow(path);
    }
    path.resize(path.size() * 2);
  }
}

} // namespace kuvel::app
