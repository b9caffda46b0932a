/*
 * Keeps the outbox entries in memory, sorted by deviceSeq, and mirrors each one to the key-value
 * store as its own record under "{key}:{deviceSeq}". The constructor loads those records, sorts
 * them, then folds in any list left in the older single-array form and deletes that list. enqueue
 * appends and persists. setUpstream and acknowledge change acceptedBy and storeSeq and rewrite
 * only the records they touch. acknowledge also drops the leading entries at or below the cloud
 * watermark along with their records, and entryFor's binary search relies on the sorted order.
 */
#include "sync/outbox.h"

#include "base/log.h"
#include "events/device_sequence.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace json = boost::json;

namespace kuvel::sync {
namespace {

std::int64_t seqOf(const OutboxEntry& entry) { return entry.event.envelope().deviceSeq; }

// Answers nothing when the item is not an object, or its event is missing, is not an object, or is
// not accepted by Event::received. acceptedBy and storeSeq are read only when they have the right
// JSON type, so a stored null reads back as empty.
std::optional<OutboxEntry> readEntry(const json::value& item) {
  const auto* object = item.if_object();
  const auto* event = object ? object->if_contains("event") : nullptr;
  // The stored event is the text this device wrote; serialising it again gives the same bytes.
  auto parsed = event && event->is_object() ? events::Event::received(json::serialize(*event)) : std::nullopt;
  if (!parsed) return std::nullopt;
  OutboxEntry entry{std::move(*parsed), std::nullopt, std::nullopt};
  if (const auto* by = object->if_contains("acceptedBy"); by && by->is_string()) entry.acceptedBy = std::string(by->get_string());
  if (const auto* seq = object->if_contains("storeSeq"); seq && seq->is_int64()) entry.storeSeq = seq->get_int64();
  return entry;
}

// Builds the record by hand so the event's stored JSON goes in unchanged. acceptedBy is escaped
// through json::serialize, and an empty field becomes null, which readEntry reads back as empty.
std::string writeEntry(const OutboxEntry& entry) {
  std::string text;
  text.reserve(entry.event.json().size() + 80);
  text += R"({"event":)";
  text += entry.event.json();
  text += R"(,"acceptedBy":)";
  text += entry.acceptedBy ? json::serialize(json::string(*entry.acceptedBy)) : "null";
  text += R"(,"storeSeq":)";
  text += entry.storeSeq ? std::to_string(*entry.storeSeq) : "null";
  return text + "}";
}

// Assumes the key starts with the prefix, as keysStartingWith ensures. An empty remainder,
// trailing characters, overflow, zero or a negative number answer nothing: "kuvel.outbox:7" gives
// 7, while "kuvel.outbox:7x" and "kuvel.outbox:0" are skipped.
std::optional<std::int64_t> numberAfter(std::string_view key, std::string_view prefix) {
  const auto digits = key.substr(prefix.size());
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc{} || end != digits.data() + digits.size() || value <= 0) return std::nullopt;
  return value;
}

} // namespace

Outbox::Outbox(std::optional<OutboxStorage> storage) : storage_(std::move(storage)) {
  if (!storage_) return;
  auto& store = storage_->store;
  const std::string prefix = storage_->key + ":";
  for (const auto& key : store.keysStartingWith(prefix)) {
    const auto seq = numberAfter(key, prefix);
    if (!seq) continue;
    boost::system::error_code ec;
    const auto record = json::parse(*store.get(key), ec);
    auto entry = ec ? std::nullopt : readEntry(record);
    // A record whose event carries a different deviceSeq than its key is treated like one that
    // does not parse.
    if (!entry || seqOf(*entry) != *seq) {
      logLine(LogLevel::Error, "outbox: record " + key + " cannot be read");
      continue;
    }
    entries_.push_back(std::move(*entry));
  }
  // Whatever order the store lists the keys in, sorting restores increasing deviceSeq, which
  // enqueue's check and entryFor's binary search depend on.
  std::sort(entries_.begin(), entries_.end(), [](const OutboxEntry& a, const OutboxEntry& b) { return seqOf(a) < seqOf(b); });
  // Runs after the records are loaded, so entryFor can spot list entries that already have a
  // record.
  if (auto list = store.get(storage_->key)) adoptStoredList(*list);
}

// The list in its older form: every entry becomes its own record, and the list goes in the same
// batch of writes, so a crash leaves one form or the other.
void Outbox::adoptStoredList(const std::string& text) {
  boost::system::error_code ec;
  const auto list = json::parse(text, ec);
  if (!ec && list.is_array()) {
    for (const auto& item : list.get_array()) {
      auto entry = readEntry(item);
      // When an entry already exists as a record, the record wins and the list's copy is skipped.
      // Unreadable list items are dropped without a log line.
      if (!entry || entryFor(seqOf(*entry))) continue;
      save(*entry);
      entries_.push_back(std::move(*entry));
    }
    std::sort(entries_.begin(), entries_.end(), [](const OutboxEntry& a, const OutboxEntry& b) { return seqOf(a) < seqOf(b); });
  } else {
    logLine(LogLevel::Error, "outbox: the stored list cannot be read");
  }
  // The old key is removed even when the list could not be parsed, so the conversion is tried only
  // once.
  storage_->store.remove(storage_->key);
}

void Outbox::enqueue(events::Event event, KeyValueStore::Written written) {
  const auto seq = event.envelope().deviceSeq;
  // With the last entry at 12, enqueueing 11 or 12 throws and 13 is taken.
  if (!entries_.empty() && seq <= seqOf(entries_.back())) {
    throw std::invalid_argument("device_seq must increase (" + std::to_string(seq) + " after " + std::to_string(seqOf(entries_.back())) + ")");
  }
  entries_.push_back({std::move(event), std::nullopt, std::nullopt});
  // The record and the number go to the disk in one batch.
  save(entries_.back(), std::move(written));
  // Kept apart from the entries, so lastDeviceSeq still knows the newest number after acknowledge
  // has removed every entry.
  if (storage_ && !storage_->lastDeviceSeqKey.empty()) events::writeLastDeviceSeq(storage_->store, storage_->lastDeviceSeqKey, seq);
}

std::int64_t Outbox::lastDeviceSeq() const {
  std::int64_t last = entries_.empty() ? 0 : seqOf(entries_.back());
  // For example, when acknowledge has emptied the list and 40 is stored, the answer is 40.
  if (storage_ && !storage_->lastDeviceSeqKey.empty()) last = std::max(last, events::readLastDeviceSeq(storage_->store, storage_->lastDeviceSeqKey));
  return last;
}

void Outbox::setUpstream(std::optional<std::string> upstreamId) {
  // With the same upstream again, no record is rewritten.
  if (upstreamId == upstreamId_) return;
  upstreamId_ = std::move(upstreamId);
  for (auto& entry : entries_) {
    // Entries that another upstream accepted or finally refused become unsent again. When the
    // upstream is cleared to nothing, every marked entry is cleared.
    if (entry.acceptedBy && entry.acceptedBy != upstreamId_) {
      entry.acceptedBy.reset();
      save(entry);
    }
  }
}

std::vector<events::Event> Outbox::nextBatch(std::size_t limit) const {
  std::vector<events::Event> batch;
  if (!upstreamId_) return batch;
  for (const auto& entry : entries_) {
    if (batch.size() >= limit) break;
    if (!entry.acceptedBy) batch.push_back(entry.event);
  }
  return batch;
}

OutboxEntry* Outbox::entryFor(std::int64_t deviceSeq) {
  // Binary search by deviceSeq, valid only while entries_ stays sorted.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), deviceSeq, [](const OutboxEntry& e, std::int64_t seq) { return seqOf(e) < seq; });
  return it != entries_.end() && seqOf(*it) == deviceSeq ? &*it : nullptr;
}

void Outbox::acknowledge(const UploadAnswer& answer) {
  for (const auto& accepted : answer.accepted) {
    if (auto* entry = entryFor(accepted.deviceSeq)) {
      entry->acceptedBy = answer.upstreamId;
      entry->storeSeq = accepted.storeSeq;
      save(*entry);
    }
  }
  for (const auto& rejected : answer.rejected) {
    // A sequence gap or conflict is settled by sending again; any other refusal is final.
    if (rejected.code == "SEQ_GAP" || rejected.code == "SEQ_CONFLICT") continue;
    // A final refusal is marked with the upstream just like an acceptance, so nextBatch stops
    // offering it; its storeSeq stays empty.
    if (auto* entry = entryFor(rejected.deviceSeq)) {
      entry->acceptedBy = answer.upstreamId;
      save(*entry);
    }
  }
  // Entries are removed whatever their acceptedBy. Because the list is sorted, the first entry
  // above the watermark ends the removed prefix: with seqs 5, 6, 9 and watermark 6, entries 5 and
  // 6 are forgotten and 9 stays.
  const auto kept = std::find_if(entries_.begin(), entries_.end(), [&](const OutboxEntry& e) { return seqOf(e) > answer.cloudWatermark; });
  for (auto it = entries_.begin(); it != kept; ++it) forget(*it);
  entries_.erase(entries_.begin(), kept);
}

void Outbox::save(const OutboxEntry& entry, KeyValueStore::Written written) {
  // Without storage, `written` runs at once with a default result; otherwise the store runs it
  // when this write completes.
  if (!storage_) {
    if (written) written({});
    return;
  }
  storage_->store.set(storage_->key + ":" + std::to_string(seqOf(entry)), writeEntry(entry), std::move(written));
}

void Outbox::forget(const OutboxEntry& entry) {
  if (storage_) storage_->store.remove(storage_->key + ":" + std::to_string(seqOf(entry)));
}

} // namespace kuvel::sync
