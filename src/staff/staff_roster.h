#pragma once
// The staff roster of a counter or waiter device: the store's staff list and role policy kept on
// the device, PIN sign-in with lock-out, and the guard that every sensitive action passes.
//
// Approvals stay here: a guarded action that the signed-in person may not do alone answers
// `needsApproval`; the caller asks again with the PIN a second person typed, and the roster answers
// that person's user identifier as `approvedBy`, to be written into the event as
// `approvedByUserId`. Nobody can name an approver: only a PIN that checks out produces one.
#include "base/clock.h"
#include "base/key_value_store.h"
#include "staff/decision.h"
#include "staff/pin_entry.h"
#include "staff/policy.h"
#include "staff/staff_fetch.h"
#include "staff/staff_member.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuvel::staff {

struct GuardResult {
  bool ok = false;
  std::optional<std::string> approvedBy;         // the approving person's user identifier, when a PIN approved
  std::optional<std::string> needsApproval;      // the permission, when an approving PIN may still let it through
  std::string message;                           // why not
  std::optional<PinRefusal> reason;              // when an approving PIN was refused
  std::optional<std::int64_t> retryAfterSeconds; // while PIN entry is locked
};

class StaffRoster {
public:
  // Keys: `{keyPrefix}:roster` (the list as the hub sent it), `:policy` and `:attempts`. What is
  // stored there is in use at once; unreadable values count as absent.
  // PINs are checked through `offCore` (see PinEntry); answers come back on the core thread.
  StaffRoster(KeyValueStore& store, std::string keyPrefix, const Clock& clock, StaffFetch fetch, OffCore offCore = {});
  StaffRoster(const StaffRoster&) = delete;
  StaffRoster& operator=(const StaffRoster&) = delete;

  // Whether the list holds anyone who may sign in. Without such a person every guard passes.
  bool enabled() const;
  // The signed-in person; nobody after a restart.
  const StaffMember* current() const { return current_ ? &*current_ : nullptr; }
  const std::vector<StaffMember>& roster() const { return members_; }
  std::vector<StaffMember> couriers() const;
  const RolePolicy& policy() const { return policy_; }

  // Fetches the list and the policy. Only status 200 changes anything: the list is replaced and
  // stored, so is the policy when the answer has one; a signed-in person no longer in the list is
  // signed out, one still there takes the fresh record. A refresh already running is joined.
  void refresh(std::function<void()> done = {});

  using PinDone = std::function<void(PinEntryResult)>;
  using GuardDone = std::function<void(GuardResult)>;

  void login(std::string_view pin, PinDone done);
  void logout();

  // Whether the signed-in person may do it without approval (anyone, while sign-in is not enabled).
  bool can(std::string_view permission) const;

  // Checks an action. While nobody can approve (no approval dialog is offered) a refusal is final;
  // otherwise it answers `needsApproval`, and with `approvingPin` the PIN is checked like `approve`.
  // Only a PIN check answers later; every other decision answers at once.
  void guard(std::string_view permission, const std::optional<DiscountAmounts>& amounts, const std::optional<std::string_view>& approvingPin,
             GuardDone done);

  // PIN entry by a second person whose role can do the permission under the current policy.
  void approve(std::string_view pin, std::string_view permission, PinDone done);

  // Set while a screen that can take an approving PIN is shown.
  void offerApprovals(bool offered) { approvalsOffered_ = offered; }

  // Called on sign-in, sign-out and list changes; the answer removes the listener.
  std::function<void()> onChange(std::function<void()> listener);

private:
  void accept(const boost::json::value& body);
  void changed();

  KeyValueStore& store_;
  std::string prefix_;
  StaffFetch fetch_;
  PinEntry entry_;
  std::vector<StaffMember> members_;
  RolePolicy policy_;
  std::optional<StaffMember> current_;
  bool approvalsOffered_ = false;
  std::map<std::uint64_t, std::function<void()>> listeners_;
  std::uint64_t nextListener_ = 0;
  std::optional<std::vector<std::function<void()>>> refreshWaiters_; // set while a refresh runs
  std::shared_ptr<StaffRoster*> self_ = std::make_shared<StaffRoster*>(this);
};

} // namespace kuvel::staff
