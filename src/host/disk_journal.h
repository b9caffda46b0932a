#pragma once
// The disk store's journal: each batch of changes is one record appended to the file "journal" in
// the store's folder and flushed once, before the keys' own files are replaced. After a crash the
// records bring back what the files lack. A record is its payload's length and CRC-32 (both 32-bit
// little-endian) and the payload: per change a byte (1 set, 0 remove), the key's length and bytes,
// and for a set the value's length and bytes. A record cut short or damaged ends the journal.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kuvel::host {

struct StoreChange {
  std::string key;
  std::optional<std::string> value; // nothing: the key is removed
};

inline constexpr std::string_view kJournalName = "journal";

std::string journalRecord(std::span<const StoreChange> changes);

// Every change of every whole record, in the order they were written.
std::vector<StoreChange> journalChanges(std::string_view journal);

} // namespace kuvel::host
