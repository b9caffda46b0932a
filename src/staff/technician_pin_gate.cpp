/*
 * Guards technician access with a PIN, counting wrong entries and locking for a minute after five.
 * check compares an entry with pin_: a match goes to succeeded, which clears the count and lock,
 * and a miss goes to wrong, which counts or locks. save writes these changes only once keepIn has
 * given a store. technicianPin picks the PIN from device, kiosk or catalogue settings.
 */
#include "staff/technician_pin_gate.h"

#include "base/random.h"

#include <algorithm>
#include "catalog/settings.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace kuvel::staff {
namespace {

constexpr int wrongEntriesToLock = 5;
constexpr Millis lockTime{60'000};

} // namespace

void TechnicianPinGate::setPin(std::string pin) {
  // Setting the same PIN again keeps the failures and the lock, so it does not reopen a locked
  // gate.
  if (pin == pin_) return;
  pin_ = std::move(pin);
  succeeded();
}

std::int64_t TechnicianPinGate::lockedSeconds() const {
  const auto left = std::chrono::duration_cast<Millis>(lockedUntil_ - clock_.now()).count();
  // Rounds up: 1 ms left gives 1 second, 1000 ms gives 1, 1001 ms gives 2. So locked() stays true
  // until the lock has fully passed.
  return left > 0 ? (left + 999) / 1000 : 0;
}

GateAnswer TechnicianPinGate::check(std::string_view pin) {
  if (!enabled() || locked()) return GateAnswer::LOCKED;
  if (secretsEqual(pin, pin_)) {
    succeeded();
    return GateAnswer::OK;
  }
  return wrong();
}

void TechnicianPinGate::succeeded() {
  // Writes only when something was actually cleared, so a correct entry with nothing to reset
  // costs no store write.
  const bool changed = failures_ != 0 || lockedUntil_ != TimePoint{};
  failures_ = 0;
  lockedUntil_ = {};
  if (changed) save();
}

void TechnicianPinGate::keepIn(KeyValueStore& store, std::string key) {
  store_ = &store;
  key_ = std::move(key);
  const auto text = store.get(key_);
  if (!text) return;
  boost::system::error_code ec;
  const auto kept = boost::json::parse(*text, ec);
  const auto* record = ec ? nullptr : kept.if_object();
  const auto* failed = record ? record->if_contains("failed") : nullptr;
  const auto* until = record ? record->if_contains("lockedUntil") : nullptr;
  if (!failed || !failed->is_int64() || !until || !until->is_int64()) return;
  // Clamped below the locking count, so a stored record can leave the gate at most one wrong entry
  // from a lock.
  failures_ = static_cast<int>(std::clamp<std::int64_t>(failed->get_int64(), 0, wrongEntriesToLock - 1));
  // A lock never reaches further than one lock time from now, whatever the clock did meanwhile.
  // Compared in milliseconds: a stored time far ahead would overflow the clock's own unit.
  const auto latest = std::chrono::duration_cast<Millis>((clock_.now() + lockTime).time_since_epoch()).count();
  lockedUntil_ = TimePoint(Millis(std::clamp<std::int64_t>(until->get_int64(), 0, latest)));
}

void TechnicianPinGate::save() {
  if (!store_) return;
  const auto until = std::chrono::duration_cast<Millis>(lockedUntil_.time_since_epoch()).count();
  store_->set(key_, boost::json::serialize(boost::json::object{{"failed", failures_}, {"lockedUntil", until}}));
}

GateAnswer TechnicianPinGate::wrong() {
  if (locked()) return GateAnswer::LOCKED;
  if (++failures_ >= wrongEntriesToLock) {
    // The count restarts when the gate locks, so after the lock ends another five wrong entries
    // are needed.
    failures_ = 0;
    lockedUntil_ = clock_.now() + lockTime;
    save();
    return GateAnswer::LOCKED;
  }
  save();
  return GateAnswer::WRONG;
}

std::string technicianPin(const std::optional<std::string>& fixedPin, const boost::json::object* ownKioskSettings,
                          const boost::json::object* catalogSettings) {
  if (fixedPin) return *fixedPin;
  if (const auto* own = ownKioskSettings ? ownKioskSettings->if_contains("kiosk.staff_pin") : nullptr)
    if (const auto accepted = findSetting("kiosk.staff_pin")->parse(*own)) return std::string(accepted->as_string());
  return std::string(settingValue(catalogSettings, "kiosk.staff_pin").as_string());
}

} // namespace kuvel::staff
