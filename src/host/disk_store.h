#pragma once
// The disk key-value store: one file per key in one folder, named by the key's UTF-8 bytes in
// lower-case hexadecimal and holding exactly the value's bytes. A single value is written to
// "NAME.tmp", flushed to the device and renamed over "NAME", so a key always has its old or its new
// value. A batch of changes (`commit`) costs one flush whatever its size: it is appended to the
// folder's journal (disk_journal.h) and flushed, then each file is replaced without a flush of its
// own. Once the journal passes kCheckpointBytes, or before a single write, the files are flushed
// together and the journal goes; a start after a crash writes the journal into the files first.
#include "host/disk_journal.h"

#include <boost/json/object.hpp>

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace kuvel::host {

class DiskStore {
public:
  static constexpr std::size_t kCheckpointBytes = 1 << 20;

  explicit DiskStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

  const std::filesystem::path& folder() const { return folder_; }

  // Every readable entry, with the journal's changes laid over the files; unreadable entries,
  // temporary files and names that are not a key are left out, and an unreadable folder gives an
  // empty object. Takes no lock.
  boost::json::object load() const;

  // Throw std::system_error with the operating system's error. Writes are serialised.
  void set(std::string_view key, std::string_view value);
  void remove(std::string_view key);
  // All changes durable with one flush. A failure before the journal record is flushed changes
  // nothing; one after it is mended by the next start.
  void commit(std::span<const StoreChange> changes);

  static std::string fileName(std::string_view key);
  // The key a file name stands for, if it is one (hex digits of either case, valid UTF-8).
  static std::optional<std::string> keyOf(std::string_view fileName);

private:
  // Lists the files that are keys (platform part).
  boost::json::object loadFiles() const;
  std::filesystem::path journalPath() const { return folder_ / kJournalName; }
  std::filesystem::path pathOf(std::string_view key, bool temporary = false) const;
  // Writes what a journal left behind into the files and removes it; flushes the files the journal
  // covered. Runs under the write lock before any write.
  void settleJournal();

  std::filesystem::path folder_;
  std::mutex writeLock_;
  bool settled_ = false;              // the journal's changes are all in the files
  bool journalOnDisk_ = false;        // the journal's name is durable in the folder
  std::size_t journalBytes_ = 0;      // what this run appended since the last checkpoint
  std::set<std::string> unflushed_;   // file names replaced since then, not yet flushed
};

} // namespace kuvel::host
