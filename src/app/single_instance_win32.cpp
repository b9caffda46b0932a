#include "app/single_instance.h"

#include "base/log.h"
#include "host/identity.h"

#include <windows.h>

namespace kuvel::app {
namespace {

// The session's namespace ("Local\") holds the objects of one log-on session; the folder's hash
// tells apart users who share it and tests that use folders of their own.
std::wstring objectName(const std::filesystem::path& runtimeFolder, const wchar_t* suffix) {
  std::wstring folder = std::filesystem::absolute(runtimeFolder).wstring();
  for (auto& c : folder) c = static_cast<wchar_t>(::towlower(c));
  const std::wstring identifier(host::kIdentifier, host::kIdentifier + std::char_traits<char>::length(host::kIdentifier));
  return L"Local\\" + identifier + L"-" + std::to_wstring(std::hash<std::wstring>{}(folder)) + suffix;
}

} // namespace

SingleInstance::SingleInstance(std::filesystem::path runtimeFolder)
    : mutexName_(objectName(runtimeFolder, L".instance")), eventName_(objectName(runtimeFolder, L".hand-over")) {}

SingleInstance::~SingleInstance() {
  if (stopEvent_) {
    ::SetEvent(stopEvent_);
    if (listener_.joinable()) listener_.join();
    ::CloseHandle(stopEvent_);
  }
  if (handOverEvent_) ::CloseHandle(handOverEvent_);
  if (mutex_) ::CloseHandle(mutex_);
}

std::filesystem::path SingleInstance::runtimeFolderFromEnvironment() {
  std::error_code ec;
  auto folder = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path(L"C:\\") : folder;
}

bool SingleInstance::acquire(std::function<void()> onHandOver) {
  // The event exists before the mutex, so a start that finds the mutex can always hand over.
  handOverEvent_ = ::CreateEventW(nullptr, FALSE, FALSE, eventName_.c_str());
  mutex_ = ::CreateMutexW(nullptr, FALSE, mutexName_.c_str());
  if (!mutex_) {
    logLine(LogLevel::Warn, "single-instance mutex unavailable: error " + std::to_string(::GetLastError()));
    return true; // better two windows than none
  }
  if (::GetLastError() == ERROR_ALREADY_EXISTS) return false;
  stopEvent_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!handOverEvent_ || !stopEvent_) {
    logLine(LogLevel::Warn, "hand-over event unavailable: error " + std::to_string(::GetLastError()));
    return true;
  }
  listener_ = std::thread([wake = handOverEvent_, stop = stopEvent_, onHandOver = std::move(onHandOver)] {
    const HANDLE events[] = {stop, wake};
    while (::WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) onHandOver();
  });
  return true;
}

void SingleInstance::handOver() {
  if (!handOverEvent_ || !::SetEvent(handOverEvent_)) logLine(LogLevel::Warn, "the running instance did not take the hand-over");
}

} // namespace kuvel::app
