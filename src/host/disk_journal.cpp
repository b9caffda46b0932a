/*
 * Encodes a batch of store changes as one record framed by length and CRC, and reads a journal
 * back. Reading walks the records in order and stops at the first one that is cut short, fails its
 * CRC or does not parse. Only changes from whole records before that point are returned.
 */
#include "host/disk_journal.h"

#include <array>
#include <cstdint>

namespace kuvel::host {
namespace {

// CRC-32 (IEEE 802.3, reflected). The host links no compression library on every platform, and
// the journal needs nothing more than this.
std::uint32_t crc32(std::string_view bytes) {
  // The lookup table is built once, on the first call.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void putU32(std::string& out, std::uint32_t v) {
  // Little-endian: 0x01020304 is written as the bytes 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

// Reads a 32-bit number at `at`, moving past it; nothing when the text ends first.
std::optional<std::uint32_t> takeU32(std::string_view in, std::size_t& at) {
  // On failure, at is left unchanged; at must not pass in.size().
  if (in.size() - at < 4) return std::nullopt;
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  at += 4;
  return v;
}

std::optional<std::string> takeText(std::string_view in, std::size_t& at) {
  const auto size = takeU32(in, at);
  if (!size || in.size() - at < *size) return std::nullopt;
  std::string text(in.substr(at, *size));
  at += *size;
  return text;
}

// The changes of one payload; nothing when it does not read as a whole.
std::optional<std::vector<StoreChange>> payloadChanges(std::string_view payload) {
  std::vector<StoreChange> changes;
  std::size_t at = 0;
  while (at < payload.size()) {
    const char op = payload[at++];
    auto key = takeText(payload, at);
    // An op byte other than 0 or 1 rejects the whole payload.
    if (!key || (op != 0 && op != 1)) return std::nullopt;
    StoreChange change{std::move(*key), std::nullopt};
    if (op == 1) {
      change.value = takeText(payload, at);
      if (!change.value) return std::nullopt;
    }
    changes.push_back(std::move(change));
  }
  return changes;
}

} // namespace

std::string journalRecord(std::span<const StoreChange> changes) {
  std::string payload;
  for (const auto& change : changes) {
    // Setting key "a" to "xy" gives a 12-byte payload: 01, the key length 1, the byte a, the value
    // length 2, then x and y. The record is therefore 20 bytes.
    payload.push_back(change.value ? 1 : 0);
    putU32(payload, static_cast<std::uint32_t>(change.key.size()));
    payload += change.key;
    if (change.value) {
      putU32(payload, static_cast<std::uint32_t>(change.value->size()));
      payload += *change.value;
    }
  }
  std::string record;
  record.reserve(payload.size() + 8);
  putU32(record, static_cast<std::uint32_t>(payload.size()));
  // The CRC covers only the payload, not the length before it.
  putU32(record, crc32(payload));
  return record + payload;
}

std::vector<StoreChange> journalChanges(std::string_view journal) {
  std::vector<StoreChange> all;
  std::size_t at = 0;
  while (at < journal.size()) {
    const auto size = takeU32(journal, at);
    const auto crc = takeU32(journal, at);
    // A record cut short ends the reading, as after a crash in mid-append.
    if (!size || !crc || journal.size() - at < *size) break;
    const auto payload = journal.substr(at, *size);
    at += *size;
    if (crc32(payload) != *crc) break;
    auto changes = payloadChanges(payload);
    // A payload that does not parse drops all of its record's changes.
    if (!changes) break;
    for (auto& change : *changes) all.push_back(std::move(change));
  }
  return all;
}

} // namespace kuvel::host
