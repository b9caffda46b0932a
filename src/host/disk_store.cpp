#include "host/disk_store.h"

#include "host/disk_files.h"
#include "host/utf8.h"

#include <algorithm>
#include <map>

namespace kuvel::host {
namespace {

// The last change of each key, in the order the keys first appear: a batch replaces each file once.
std::vector<StoreChange> lastChangeOfEachKey(std::span<const StoreChange> changes) {
  std::vector<StoreChange> out;
  std::map<std::string_view, std::size_t> at;
  for (const auto& change : changes) {
    if (auto it = at.find(change.key); it != at.end()) {
      out[it->second].value = change.value;
      continue;
    }
    at.emplace(change.key, out.size());
    out.push_back(change);
  }
  return out;
}

} // namespace

std::string DiskStore::fileName(std::string_view key) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string name;
  name.reserve(key.size() * 2);
  for (unsigned char c : key) {
    name.push_back(digits[c >> 4]);
    name.push_back(digits[c & 0x0f]);
  }
  return name;
}

std::optional<std::string> DiskStore::keyOf(std::string_view name) {
  if (name.size() % 2 != 0) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string key;
  key.reserve(name.size() / 2);
  for (std::size_t i = 0; i < name.size(); i += 2) {
    const int high = nibble(name[i]);
    const int low = nibble(name[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    key.push_back(static_cast<char>(high << 4 | low));
  }
  if (!isValidUtf8(key)) return std::nullopt;
  return key;
}

std::filesystem::path DiskStore::pathOf(std::string_view key, bool temporary) const {
  return folder_ / (fileName(key) + (temporary ? ".tmp" : ""));
}

boost::json::object DiskStore::load() const {
  auto result = loadFiles();
  const auto journal = files::read(journalPath());
  if (!journal) return result;
  for (const auto& change : journalChanges(*journal)) {
    // A change no file could hold (the empty key) failed when it was made.
    if (change.key.empty() || !isValidUtf8(change.key)) continue;
    if (!change.value) result.erase(change.key);
    else if (isValidUtf8(*change.value)) result[change.key] = *change.value;
  }
  return result;
}

void DiskStore::settleJournal() {
  if (!settled_) {
    const auto journal = files::read(journalPath());
    if (journal) {
      for (const auto& change : lastChangeOfEachKey(journalChanges(*journal))) {
        if (change.key.empty()) continue;
        if (change.value) {
          files::write(pathOf(change.key, true), *change.value, false);
          files::replace(pathOf(change.key, true), pathOf(change.key));
        } else {
          files::removeIfPresent(pathOf(change.key));
        }
        unflushed_.insert(fileName(change.key));
      }
      journalBytes_ = journal->size();
      journalOnDisk_ = true;
    }
    settled_ = true;
  }
  if (journalBytes_ == 0 && unflushed_.empty()) return;
  // Checkpoint: the files first, then the journal that covered them.
  files::flushFolder(folder_, unflushed_);
  unflushed_.clear();
  files::write(journalPath(), "", true);
  journalBytes_ = 0;
}

void DiskStore::set(std::string_view key, std::string_view value) {
  std::lock_guard lock(writeLock_);
  settleJournal();
  files::write(pathOf(key, true), value, true);
  files::replace(pathOf(key, true), pathOf(key));
  // Make the rename itself durable: the new name is an entry of the folder.
  files::flushFolder(folder_, {});
}

void DiskStore::remove(std::string_view key) {
  std::lock_guard lock(writeLock_);
  settleJournal();
  files::removeIfPresent(pathOf(key));
}

void DiskStore::commit(std::span<const StoreChange> given) {
  std::lock_guard lock(writeLock_);
  if (given.empty()) return;
  if (!settled_) settleJournal();
  const auto changes = lastChangeOfEachKey(given);
  // The new values wait in their temporary files, so a name the file system refuses fails the
  // batch before the journal holds it.
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (!changes[i].value) continue;
    try {
      files::write(pathOf(changes[i].key, true), *changes[i].value, false);
    } catch (...) {
      for (std::size_t j = 0; j < i; ++j) {
        std::error_code ignored;
        if (changes[j].value) std::filesystem::remove(pathOf(changes[j].key, true), ignored);
      }
      throw;
    }
  }
  const auto record = journalRecord(changes);
  files::appendFlushed(journalPath(), record);
  if (!journalOnDisk_) {
    // A journal made now must itself be found after a crash.
    files::flushFolder(folder_, {});
    journalOnDisk_ = true;
  }
  journalBytes_ += record.size();
  // From here on the batch is durable; a file that cannot be replaced now is written from the
  // journal before the next write (and by the next start).
  settled_ = false;
  for (const auto& change : changes) {
    if (change.value) files::replace(pathOf(change.key, true), pathOf(change.key));
    else files::removeIfPresent(pathOf(change.key));
    unflushed_.insert(fileName(change.key));
  }
  settled_ = true;
  if (journalBytes_ >= kCheckpointBytes) settleJournal();
}

} // namespace kuvel::host
