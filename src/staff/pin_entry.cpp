/*
 * Checks a staff PIN against a given list, with a lockout kept in the key-value store as a JSON
 * record of failed entries and the lock's end in milliseconds. enter queues the PIN in two steps.
 * The first refuses when the list is empty or a lock is still running, and otherwise hands over
 * the members' hashes. The second settles the match. Five wrong entries lock entry for five
 * minutes and reset the count, and a success clears the record.
 */
#include "staff/pin_entry.h"

#include "staff/stored_json.h"

#include <boost/json/serialize.hpp>

namespace json = boost::json;

namespace kuvel::staff {
namespace {

constexpr std::int64_t wrongEntriesToLock = 5;
constexpr std::int64_t lockMillis = 300'000;

std::int64_t ceilDiv(std::int64_t value, std::int64_t by) { return (value + by - 1) / by; }

std::optional<std::int64_t> wholeAt(const json::object& record, std::string_view name) {
  const auto* value = record.if_contains(name);
  if (!value) return std::nullopt;
  if (value->is_int64()) return value->get_int64();
  // Unsigned values above INT64_MAX and non-integers read as absent, and then the whole record
  // reads as none.
  if (value->is_uint64() && value->get_uint64() <= INT64_MAX) return static_cast<std::int64_t>(value->get_uint64());
  return std::nullopt;
}

} // namespace

PinEntry::PinEntry(KeyValueStore& store, std::string key, const Clock& clock, OffCore offCore)
    : store_(store), key_(std::move(key)), clock_(clock), queue_(std::move(offCore)) {}

std::int64_t PinEntry::nowMillis() const {
  return std::chrono::duration_cast<Millis>(clock_.now().time_since_epoch()).count();
}

PinEntry::Attempts PinEntry::read() const {
  const auto value = storedJson(store_, key_);
  const auto* record = value ? value->if_object() : nullptr;
  if (!record) return {};
  const auto failed = wholeAt(*record, "failed");
  const auto lockedUntil = wholeAt(*record, "lockedUntil");
  // A missing or malformed record means no failures and no lock.
  if (!failed || !lockedUntil) return {};
  return {*failed, *lockedUntil};
}

void PinEntry::write(const Attempts& attempts) {
  store_.set(key_, json::serialize(json::object{{"failed", attempts.failed}, {"lockedUntil", attempts.lockedUntil}}));
}

void PinEntry::enter(std::string pin, std::vector<StaffMember> members, std::function<bool(const StaffMember&)> passes, Done done) {
  auto listed = std::make_shared<const std::vector<StaffMember>>(std::move(members));
  queue_.add(
      std::move(pin),
      [this, listed, done]() -> std::optional<PinQueue::Hashes> {
        if (listed->empty()) {
          done({false, {}, PinRefusal::NO_STAFF, "Bu şubede tanımlı personel yok.", {}});
          return std::nullopt;
        }
        const auto lockedUntil = read().lockedUntil;
        if (const auto now = nowMillis(); lockedUntil > now) {
          // Both values round up: 61,500 ms left gives 62 seconds, shown as 2 minutes.
          const auto seconds = ceilDiv(lockedUntil - now, 1000);
          done({false, {}, PinRefusal::LOCKED, "Çok fazla yanlış deneme; " + std::to_string(ceilDiv(seconds, 60)) + " dk sonra tekrar deneyin.", seconds});
          return std::nullopt;
        }
        PinQueue::Hashes hashes;
        for (const auto& member : *listed) hashes.push_back(member.pinHash);
        return hashes;
      },
      [this, listed, passes = std::move(passes), done](std::optional<std::size_t> match) {
        // The shared list outlives enter, so the queue's index points into the same members the
        // hashes came from.
        done(settle(match ? &(*listed)[*match] : nullptr, passes));
      });
}

PinEntryResult PinEntry::settle(const StaffMember* matched, const std::function<bool(const StaffMember&)>& passes) {
  if (matched && passes(*matched)) {
    write({});
    return {true, *matched, {}, {}, {}};
  }
  // No match, or the PIN belongs to someone who may not do this: a wrong entry.
  auto attempts = read();
  // The fifth failure locks: 4 stored failures become 5, and the record becomes 0 failures with
  // lockedUntil set to now plus 300,000 ms.
  if (++attempts.failed >= wrongEntriesToLock) {
    write({0, nowMillis() + lockMillis});
    return {false, {}, PinRefusal::WRONG, "Çok fazla yanlış deneme; 5 dk kilitlendi.", {}};
  }
  write(attempts);
  return {false, {}, PinRefusal::WRONG, "PIN hatalı.", {}};
}

} // namespace kuvel::staff
