#pragma once
// Starting a test's helper program and waiting for it.
#include "host/command_line_win32.h"

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kuvel::test {

class Process {
public:
  explicit Process(const std::vector<std::string>& command) {
    std::wstring line = host::commandLine(command);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
      ::CloseHandle(process.hThread);
      handle_ = process.hProcess;
    }
  }
  ~Process() {
    if (handle_) {
      ::TerminateProcess(handle_, 1);
      ::CloseHandle(handle_);
    }
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return handle_ != nullptr; }
  HANDLE handle() const { return handle_; }

  // The exit code, or nothing when the process is still running after `milliseconds`.
  std::optional<DWORD> wait(DWORD milliseconds) {
    if (!handle_ || ::WaitForSingleObject(handle_, milliseconds) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(handle_, &code);
    return code;
  }

private:
  HANDLE handle_ = nullptr;
};

// The path of the running test program, for helpers built beside it.
inline std::string programFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(std::wstring(path, length)).parent_path().string();
}

} // namespace kuvel::test
