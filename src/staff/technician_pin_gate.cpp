#include "staff/technician_pin_gate.h"

#include "base/random.h"
#include "catalog/settings.h"

namespace kuvel::staff {
namespace {

constexpr int wrongEntriesToLock = 5;
constexpr Millis lockTime{60'000};

} // namespace

void TechnicianPinGate::setPin(std::string pin) {
  if (pin == pin_) return;
  pin_ = std::move(pin);
  succeeded();
}

std::int64_t TechnicianPinGate::lockedSeconds() const {
  const auto left = std::chrono::duration_cast<Millis>(lockedUntil_ - clock_.now()).count();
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
  failures_ = 0;
  lockedUntil_ = {};
}

GateAnswer TechnicianPinGate::wrong() {
  if (locked()) return GateAnswer::LOCKED;
  if (++failures_ >= wrongEntriesToLock) {
    failures_ = 0;
    lockedUntil_ = clock_.now() + lockTime;
    return GateAnswer::LOCKED;
  }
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
