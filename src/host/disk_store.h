#pragma once
// The disk key-value store: one file per key in one folder, named by the key's UTF-8 bytes in
// lower-case hexadecimal and holding exactly the value's bytes. A value is written to "NAME.tmp",
// flushed to the device and renamed over "NAME", so a key always has its old or its new value.
#include <boost/json/object.hpp>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kuvel::host {

class DiskStore {
public:
  explicit DiskStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

  const std::filesystem::path& folder() const { return folder_; }

  // Every readable entry; unreadable entries, temporary files and names that are not a key are
  // left out, and an unreadable folder gives an empty object. Takes no lock.
  boost::json::object load() const;

  // Throw std::system_error with the operating system's error. Writes are serialised.
  void set(std::string_view key, std::string_view value);
  void remove(std::string_view key);

  static std::string fileName(std::string_view key);
  // The key a file name stands for, if it is one (hex digits of either case, valid UTF-8).
  static std::optional<std::string> keyOf(std::string_view fileName);

private:
  std::filesystem::path folder_;
  std::mutex writeLock_;
};

} // namespace kuvel::host
