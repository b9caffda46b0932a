// The disk store's file operations on Windows.
#include "host/disk_store.h"

#include "host/disk_files.h"

#include "host/os_error.h"
#include "host/utf8.h"
#include "host/wide_text_win32.h"

#include <windows.h>

namespace kuvel::host {
namespace {

// Owns one handle; close releases it and marks it invalid, so the destructor never closes it a
// second time.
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

// Reads until ReadFile reports zero bytes at the end of the file; a failed open or read gives
// nullopt, which loadFiles treats as an entry to skip.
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

boost::json::object DiskStore::loadFiles() const {
  boost::json::object result;
  WIN32_FIND_DATAW entry{};
  // FindExInfoBasic leaves out the short 8.3 names; the pattern lists every entry, and the
  // directory check below also drops "." and "..".
  HANDLE search = ::FindFirstFileExW((folder_ / L"*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return result;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const auto name = narrow(entry.cFileName);
    // A name narrow cannot convert, or a temporary file, is skipped before keyOf decodes it.
    if (!name || name->ends_with(".tmp")) continue;
    auto key = keyOf(*name);
    if (!key) continue;
    // The entry is reopened by its wide name, so no conversion back is needed.
    auto value = readWhole(folder_ / entry.cFileName);
    if (!value || !isValidUtf8(*value)) continue;
    result[*key] = *value;
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  return result;
}

namespace files {
namespace {

void writeAll(HANDLE handle, std::string_view content) {
  std::size_t written = 0;
  while (written < content.size()) {
    DWORD n = 0;
    // WriteFile takes a DWORD length, so each call is capped at 2^30 bytes: a 3 GiB value takes at
    // least three calls, more when a call writes fewer bytes than asked.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - written, 1u << 30));
    if (!::WriteFile(handle, content.data() + written, chunk, &n, nullptr)) throwLastOsError();
    written += n;
  }
}

} // namespace

std::optional<std::string> read(const std::filesystem::path& path) { return readWhole(path); }

void write(const std::filesystem::path& path, std::string_view content, bool flush) {
  // CREATE_ALWAYS creates or empties the file, and share mode 0 keeps anyone else from opening it
  // while it is written.
  File file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) throwLastOsError();
  writeAll(file.handle, content);
  if (flush && !::FlushFileBuffers(file.handle)) throwLastOsError();
  // Closed here: Windows renames only a file nobody holds open without sharing.
}

void appendFlushed(const std::filesystem::path& path, std::string_view content) {
  // FILE_APPEND_DATA without other write access puts every write at the end; OPEN_ALWAYS creates
  // the journal on first use.
  File file(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) throwLastOsError();
  writeAll(file.handle, content);
  if (!::FlushFileBuffers(file.handle)) throwLastOsError();
}

void replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // MOVEFILE_REPLACE_EXISTING overwrites the old value's file, and MOVEFILE_WRITE_THROUGH returns
  // only once the move has been written to disk.
  if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) throwLastOsError();
}

void removeIfPresent(const std::filesystem::path& path) {
  // A path without attributes counts as absent, so removing a missing key does nothing; only a
  // failed delete throws.
  if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  if (!::DeleteFileW(path.c_str())) throwLastOsError();
}

void flushFolder(const std::filesystem::path& folder, const std::set<std::string>& names) {
  // Windows has no flush of a folder's entries; each file's own flush carries its data.
  for (const auto& name : names) {
    // FlushFileBuffers needs write access; full sharing lets readers keep the file open meanwhile,
    // and a file that no longer exists gives an invalid handle and is passed over.
    File file(::CreateFileW((folder / name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid() && !::FlushFileBuffers(file.handle)) throwLastOsError();
  }
}

} // namespace files
} // namespace kuvel::host
