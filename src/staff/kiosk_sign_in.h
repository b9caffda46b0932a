#pragma once
// Staff access at a kiosk: the technician PIN, or the PIN of a staff member whose role may open one
// of the kiosk's staff sections. Wrong entries count in the technician gate.
#include "base/key_value_store.h"
#include "staff/staff_fetch.h"
#include "staff/pin_queue.h"
#include "staff/staff_member.h"
#include "staff/technician_pin_gate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kuvel::staff {

enum class KioskPersonKind { TECH, STAFF };

struct KioskPerson {
  KioskPersonKind kind = KioskPersonKind::TECH;
  std::optional<StaffMember> member; // for STAFF
};

// "Teknik servis" for the technician, else the member's full name.
std::string displayName(const KioskPerson& person);

struct KioskSection {
  std::string_view name;       // reports, refund, menu, settings
  std::string_view permission; // what a staff member's role needs, under the default policy
};
std::span<const KioskSection> kioskSections();
// The technician opens every section; a staff member those their role's permissions allow.
bool mayOpenSection(const KioskPerson& person, std::string_view section);

enum class KioskRefusal { LOCKED, WRONG, NOT_ALLOWED };

struct KioskCheckResult {
  bool ok = false;
  std::optional<KioskPerson> person;
  std::optional<KioskRefusal> reason;
};

class KioskSignIn {
public:
  // `key` holds the kiosk's staff list (`kiosk:{deviceId}:staff`).
  // Staff PINs are compared through `offCore` (see PinQueue); answers come back on the core thread.
  KioskSignIn(KeyValueStore& store, std::string key, TechnicianPinGate& gate, StaffFetch fetch, OffCore offCore = {});
  KioskSignIn(const KioskSignIn&) = delete;
  KioskSignIn& operator=(const KioskSignIn&) = delete;

  // The technician PIN is set, or someone with a PIN hash may open a section.
  bool enabled() const;
  std::int64_t lockedSeconds() const { return gate_.lockedSeconds(); }
  // Takes the list from a status 200 answer and stores it; anything else changes nothing.
  void refresh(std::function<void()> done = {});
  // The technician PIN first, then the staff list; `done` runs on the core thread (not at all once
  // the sign-in is gone).
  void check(std::string pin, std::function<void(KioskCheckResult)> done);

  const std::vector<StaffMember>& roster() const { return members_; }

private:
  KeyValueStore& store_;
  std::string key_;
  TechnicianPinGate& gate_;
  StaffFetch fetch_;
  std::vector<StaffMember> members_;
  PinQueue pins_;
  std::shared_ptr<KioskSignIn*> self_ = std::make_shared<KioskSignIn*>(this);
};

} // namespace kuvel::staff
