// The disk store's file operations on Windows.
#include "host/disk_store.h"

#include "host/os_error.h"
#include "host/utf8.h"
#include "host/wide_text_win32.h"

#include <windows.h>

namespace kuvel::host {
namespace {

struct File {
  HANDLE handle;
  explicit File(HANDLE h) : handle(h) {}
  ~File() { close(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool valid() const { return handle != INVALID_HANDLE_VALUE; }
  void close() {
    if (valid()) ::CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
  }
};

std::optional<std::string> readWhole(const std::filesystem::path& path) {
  // Shared for writing and deleting, so a reader never stands in the way of a write's rename.
  File file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::nullopt;
  std::string content;
  char buffer[8192];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.handle, buffer, sizeof buffer, &n, nullptr)) return std::nullopt;
    if (n == 0) break;
    content.append(buffer, n);
  }
  return content;
}

} // namespace

boost::json::object DiskStore::load() const {
  boost::json::object result;
  WIN32_FIND_DATAW entry{};
  HANDLE search = ::FindFirstFileExW((folder_ / L"*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return result;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const auto name = narrow(entry.cFileName);
    if (!name || name->ends_with(".tmp")) continue;
    auto key = keyOf(*name);
    if (!key) continue;
    auto value = readWhole(folder_ / entry.cFileName);
    if (!value || !isValidUtf8(*value)) continue;
    result[*key] = *value;
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  return result;
}

void DiskStore::set(std::string_view key, std::string_view value) {
  std::lock_guard lock(writeLock_);
  const auto finalPath = folder_ / fileName(key);
  const auto tempPath = folder_ / (fileName(key) + ".tmp");
  File file(::CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) throwLastOsError();
  std::size_t written = 0;
  while (written < value.size()) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(value.size() - written, 1u << 30));
    if (!::WriteFile(file.handle, value.data() + written, chunk, &n, nullptr)) throwLastOsError();
    written += n;
  }
  if (!::FlushFileBuffers(file.handle)) throwLastOsError();
  // Windows renames only a file nobody holds open without sharing.
  file.close();
  if (!::MoveFileExW(tempPath.c_str(), finalPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) throwLastOsError();
}

void DiskStore::remove(std::string_view key) {
  std::lock_guard lock(writeLock_);
  const auto path = folder_ / fileName(key);
  if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  if (!::DeleteFileW(path.c_str())) throwLastOsError();
}

} // namespace kuvel::host
