#pragma once
// The kiosk's technician PIN gate, in memory only: an empty PIN gives no technician access, and
// five wrong entries lock it for a minute.
#include "base/clock.h"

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

private:
  const Clock& clock_;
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
