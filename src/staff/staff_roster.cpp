/*
 * Keeps the staff list and role policy in memory and in the key-value store, signs people in and
 * checks guarded actions. The constructor loads what was stored. refresh fetches through fetch_,
 * and accept replaces members_, policy_ and the signed-in record. login and approve both go
 * through the one PinEntry, so they share a lock and one order of answers. Changes to the list or
 * to sign-in end in changed(), which calls the listeners.
 */
#include "staff/staff_roster.h"

#include "staff/permissions.h"
#include "staff/stored_json.h"

#include <boost/json/serialize.hpp>

#include <algorithm>

namespace json = boost::json;

namespace kuvel::staff {

StaffRoster::StaffRoster(KeyValueStore& store, std::string keyPrefix, const Clock& clock, StaffFetch fetch, OffCore offCore)
    : store_(store), prefix_(std::move(keyPrefix)), fetch_(std::move(fetch)), entry_(store, prefix_ + ":attempts", clock, std::move(offCore)),
      policy_(defaultPolicy()) {
  // A stored roster that is not an array leaves the list empty. A stored policy that does not
  // parse leaves the defaults in force.
  if (const auto list = storedJson(store_, prefix_ + ":roster"); list && list->is_array()) members_ = readMembers(list->get_array());
  if (const auto stored = storedJson(store_, prefix_ + ":policy"))
    if (auto policy = readPolicy(*stored)) policy_ = std::move(*policy);
}

bool StaffRoster::enabled() const {
  return std::ranges::any_of(members_, [](const StaffMember& m) { return maySignIn(m.role); });
}

std::vector<StaffMember> StaffRoster::couriers() const {
  std::vector<StaffMember> list;
  std::ranges::copy_if(members_, std::back_inserter(list), [](const StaffMember& m) { return m.role == roleCourier; });
  return list;
}

void StaffRoster::refresh(std::function<void()> done) {
  // A refresh already in flight only queues the callback; the running fetch's finish calls it.
  if (refreshWaiters_) {
    if (done) refreshWaiters_->push_back(std::move(done));
    return;
  }
  refreshWaiters_.emplace();
  if (done) refreshWaiters_->push_back(std::move(done));
  // Through the weak pointer to self_, a fetch that answers after the roster is destroyed does
  // nothing.
  auto finish = [alive = std::weak_ptr<StaffRoster*>(self_)](std::optional<StaffAnswer> answer) {
    const auto self = alive.lock();
    if (!self) return;
    StaffRoster& roster = **self;
    if (answer && answer->status == 200) roster.accept(answer->body);
    // Moved out and reset before the callbacks run, so a callback that calls refresh starts a new
    // fetch rather than joining this one.
    auto waiters = std::move(*roster.refreshWaiters_);
    roster.refreshWaiters_.reset();
    for (auto& waiter : waiters) waiter();
  };
  if (!fetch_) return finish(std::nullopt);
  fetch_(std::move(finish));
}

void StaffRoster::accept(const json::value& body) {
  const auto* answer = body.if_object();
  const auto* list = answer ? answer->if_contains("staff") : nullptr;
  if (!list || !list->is_array()) return;
  members_ = readMembers(list->get_array());
  // Stored exactly as sent, including entries that readMembers dropped; the next start reads it
  // back the same way.
  store_.set(prefix_ + ":roster", json::serialize(*list));
  if (const auto* sent = answer->if_contains("policy")) {
    if (auto policy = readPolicy(*sent)) {
      policy_ = std::move(*policy);
      store_.set(prefix_ + ":policy", json::serialize(*sent));
    }
  }
  if (current_) {
    const auto fresh = std::ranges::find(members_, current_->userId, &StaffMember::userId);
    if (fresh == members_.end())
      current_.reset();
    else
      current_ = *fresh;
  }
  changed();
}

void StaffRoster::login(std::string_view pin, PinDone done) {
  // members_ is copied into the call, so a refresh during the check does not change whom the PIN
  // is searched among.
  entry_.enter(std::string(pin), members_, [](const StaffMember& m) { return maySignIn(m.role); },
               [this, done = std::move(done)](PinEntryResult result) {
                 if (result.ok) {
                   current_ = result.staff;
                   changed();
                 }
                 done(std::move(result));
               });
}

void StaffRoster::logout() {
  current_.reset();
  changed();
}

bool StaffRoster::can(std::string_view permission) const {
  // With nobody who may sign in, everything is allowed. Otherwise decide runs without discount
  // amounts.
  return !enabled() || decide(current(), permission, std::nullopt, policy_).ok;
}

void StaffRoster::guard(std::string_view permission, const std::optional<DiscountAmounts>& amounts,
                        const std::optional<std::string_view>& approvingPin, GuardDone done) {
  if (!enabled()) return done({.ok = true});
  auto decision = decide(current(), permission, amounts, policy_);
  if (decision.ok) return done({.ok = true});
  if (!approvalsOffered_) return done({.message = std::move(decision.message)});
  if (!approvingPin) return done({.needsApproval = std::string(permission), .message = std::move(decision.message)});
  approve(*approvingPin, permission, [permission = std::string(permission), done = std::move(done)](PinEntryResult approval) {
    if (approval.ok) return done({.ok = true, .approvedBy = approval.staff->userId});
    done({.needsApproval = permission,
          .message = std::move(approval.message),
          .reason = approval.reason,
          .retryAfterSeconds = approval.retryAfterSeconds});
  });
}

void StaffRoster::approve(std::string_view pin, std::string_view permission, PinDone done) {
  // The policy in force when the PIN has been checked decides.
  entry_.enter(std::string(pin), members_, [this, permission = std::string(permission)](const StaffMember& m) { return staff::can(m.role, permission, policy_); },
               std::move(done));
}

std::function<void()> StaffRoster::onChange(std::function<void()> listener) {
  const auto id = nextListener_++;
  listeners_.emplace(id, std::move(listener));
  // The remover holds only a weak pointer, so calling it after the roster is gone does nothing.
  return [alive = std::weak_ptr<StaffRoster*>(self_), id] {
    if (const auto self = alive.lock()) (*self)->listeners_.erase(id);
  };
}

void StaffRoster::changed() {
  // A listener may remove itself or another while being called.
  std::vector<std::function<void()>> listeners;
  // Because the callbacks run from a copy, a listener removed by an earlier one is still called in
  // this round. One added during the round waits for the next.
  for (const auto& [id, listener] : listeners_) listeners.push_back(listener);
  for (const auto& listener : listeners) listener();
}

} // namespace kuvel::staff
