#pragma once
// The file operations the disk store is built from, one form per platform (disk_store_posix.cpp,
// disk_store_win32.cpp). Failures throw std::system_error with the operating system's error.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kuvel::host::files {

// The whole content; nothing when the file cannot be read.
std::optional<std::string> read(const std::filesystem::path& path);
// Creates or truncates the file (owner only) and writes `content`; `flush` forces it to the device.
void write(const std::filesystem::path& path, std::string_view content, bool flush);
// Appends `content` and forces the file's data to the device.
void appendFlushed(const std::filesystem::path& path, std::string_view content);
// Renames `from` over `to` in one step.
void replace(const std::filesystem::path& from, const std::filesystem::path& to);
// Deletes the file; nothing to do when its status cannot be read.
void removeIfPresent(const std::filesystem::path& path);
// Forces the named files of `folder` (already written) and the folder's entries to the device.
void flushFolder(const std::filesystem::path& folder, const std::set<std::string>& names);

} // namespace kuvel::host::files
