#pragma once
// The kiosk's technician PIN gate: an empty PIN gives no technician access, and five wrong entries
// lock it for a minute. The PIN stays in memory; the failures and the lock can be kept in the
// key-value store, so that starting the kiosk again does not open a locked gate.
#include "base/clock.h"
#include "base/key_value_store.h"

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kuvel::staff {

enum class GateAnswer { OK, WRONG, LOCKED };

class TechnicianPinGate {
public:
  explicit TechnicianPinGate(const Clock& clock, std::string pin = {}) : clock_(clock), pin_(std::move(pin)) {}

  bool enabled() const { return !pin_.empty(); }
  // A different PIN also clears the failures and the lock.
  void setPin(std::string pin);
  // Whole seconds until entry opens again, rounded up; 0 when not locked.
  std::int64_t lockedSeconds() const;
  bool locked() const { return lockedSeconds() > 0; }

  // LOCKED when disabled or locked; OK (failures cleared) for the PIN; otherwise a wrong entry.
  GateAnswer check(std::string_view pin);
  void succeeded();
  // Counts a wrong entry: the fifth in a row locks the gate.
  GateAnswer wrong();

  // Takes the failures and lock kept under `key` ({"failed", "lockedUntil"} in epoch milliseconds;
  // unreadable counts as none) and keeps every later change there.
  void keepIn(KeyValueStore& store, std::string key);

private:
  void save();

  const Clock& clock_;
  KeyValueStore* store_ = nullptr;
  std::string key_;
  std::string pin_;
  int failures_ = 0;
  TimePoint lockedUntil_{};
};

// The technician PIN a kiosk uses: the fixed `STAFF_PIN` of its device settings when given, else
// the setting `kiosk.staff_pin` from the kiosk's own settings entry (when accepted there), else from
// the catalogue's settings map, else the setting's default.
std::string technicianPin(const std::optional<std::string>& fixedPin, const boost::json::object* ownKioskSettings,
                          const boost::json::object* catalogSettings);

} // namespace kuvel::staff
