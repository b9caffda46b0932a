#include "sync/outbox.h"

#include "events/device_sequence.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <stdexcept>

namespace json = boost::json;

namespace kuvel::sync {
namespace {

std::vector<OutboxEntry> readEntries(const std::string& text) {
  boost::system::error_code ec;
  const auto list = json::parse(text, ec);
  if (ec || !list.is_array()) return {};
  std::vector<OutboxEntry> entries;
  for (const auto& item : list.get_array()) {
    const auto* object = item.if_object();
    const auto* event = object ? object->if_contains("event") : nullptr;
    // The stored event is the text this device wrote; serialising it again gives the same bytes.
    auto parsed = event && event->is_object() ? events::Event::received(json::serialize(*event)) : std::nullopt;
    if (!parsed) return {};
    OutboxEntry entry{std::move(*parsed), std::nullopt, std::nullopt};
    if (const auto* by = object->if_contains("acceptedBy"); by && by->is_string()) entry.acceptedBy = std::string(by->get_string());
    if (const auto* seq = object->if_contains("storeSeq"); seq && seq->is_int64()) entry.storeSeq = seq->get_int64();
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string writeEntries(const std::vector<OutboxEntry>& entries) {
  std::size_t size = 2;
  for (const auto& entry : entries) size += entry.event.json().size() + 80;
  std::string text;
  text.reserve(size);
  text += "[";
  for (const auto& entry : entries) {
    if (text.size() > 1) text += ",";
    text += R"({"event":)";
    text += entry.event.json();
    text += R"(,"acceptedBy":)";
    text += entry.acceptedBy ? json::serialize(json::string(*entry.acceptedBy)) : "null";
    text += R"(,"storeSeq":)";
    text += entry.storeSeq ? std::to_string(*entry.storeSeq) : "null";
    text += "}";
  }
  return text + "]";
}

} // namespace

Outbox::Outbox(std::optional<OutboxStorage> storage) : storage_(std::move(storage)) {
  if (storage_) {
    if (auto text = storage_->store.get(storage_->key)) entries_ = readEntries(*text);
  }
}

void Outbox::enqueue(events::Event event, KeyValueStore::Written written) {
  const auto seq = event.envelope().deviceSeq;
  if (!entries_.empty() && seq <= entries_.back().event.envelope().deviceSeq) {
    throw std::invalid_argument("device_seq must increase (" + std::to_string(seq) + " after " +
                                std::to_string(entries_.back().event.envelope().deviceSeq) + ")");
  }
  entries_.push_back({std::move(event), std::nullopt, std::nullopt});
  // The list reaches the disk before the number: a process killed between the two writes still
  // finds its newest number in the list (see lastDeviceSeq), and a number is never taken twice.
  save(std::move(written));
  if (storage_ && !storage_->lastDeviceSeqKey.empty()) events::writeLastDeviceSeq(storage_->store, storage_->lastDeviceSeqKey, seq);
}

std::int64_t Outbox::lastDeviceSeq() const {
  std::int64_t last = entries_.empty() ? 0 : entries_.back().event.envelope().deviceSeq;
  if (storage_ && !storage_->lastDeviceSeqKey.empty()) last = std::max(last, events::readLastDeviceSeq(storage_->store, storage_->lastDeviceSeqKey));
  return last;
}

void Outbox::setUpstream(std::optional<std::string> upstreamId) {
  if (upstreamId == upstreamId_) return;
  upstreamId_ = std::move(upstreamId);
  bool changed = false;
  for (auto& entry : entries_) {
    if (entry.acceptedBy && entry.acceptedBy != upstreamId_) {
      entry.acceptedBy.reset();
      changed = true;
    }
  }
  if (changed) save();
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

void Outbox::acknowledge(const UploadAnswer& answer) {
  auto entryFor = [this](std::int64_t deviceSeq) -> OutboxEntry* {
    auto it = std::find_if(entries_.begin(), entries_.end(), [deviceSeq](const OutboxEntry& e) { return e.event.envelope().deviceSeq == deviceSeq; });
    return it == entries_.end() ? nullptr : &*it;
  };
  bool changed = false;
  for (const auto& accepted : answer.accepted) {
    if (auto* entry = entryFor(accepted.deviceSeq)) {
      entry->acceptedBy = answer.upstreamId;
      entry->storeSeq = accepted.storeSeq;
      changed = true;
    }
  }
  for (const auto& rejected : answer.rejected) {
    // A sequence gap or conflict is settled by sending again; any other refusal is final.
    if (rejected.code == "SEQ_GAP" || rejected.code == "SEQ_CONFLICT") continue;
    if (auto* entry = entryFor(rejected.deviceSeq)) {
      entry->acceptedBy = answer.upstreamId;
      changed = true;
    }
  }
  const auto removed = std::erase_if(entries_, [&](const OutboxEntry& e) { return e.event.envelope().deviceSeq <= answer.cloudWatermark; });
  if (changed || removed > 0) save();
}

void Outbox::save(KeyValueStore::Written written) {
  if (!storage_) {
    if (written) written({});
    return;
  }
  storage_->store.set(storage_->key, writeEntries(entries_), std::move(written));
}

} // namespace kuvel::sync
