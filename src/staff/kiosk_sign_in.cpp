/*
 * Decides who may open the kiosk's staff sections: the technician through the shared
 * TechnicianPinGate, or a listed member whose role opens at least one of the four sections. The
 * staff list comes from the store at construction and is replaced by refresh on a status 200
 * answer. check queues the PIN in the PinQueue in two steps. The first tries the technician gate
 * and snapshots the members' hashes. The second gets the index of the matching hash, if there is
 * one, and settles the result, counting wrong entries in the gate.
 */
#include "staff/kiosk_sign_in.h"

#include "staff/policy.h"
#include "staff/stored_json.h"

#include <boost/json/serialize.hpp>

#include <algorithm>
#include <array>

namespace json = boost::json;

namespace kuvel::staff {
namespace {

constexpr std::array<KioskSection, 4> sections{{
    {"reports", "report.day_end"},
    {"refund", "payment.refund"},
    {"menu", "platform.manage"},
    {"settings", "settings.manage"},
}};

bool mayOpenAny(std::string_view role) {
  const auto policy = defaultPolicy();
  // Only the default policy counts here.
  return std::ranges::any_of(sections, [&](const KioskSection& s) { return can(role, s.permission, policy); });
}

} // namespace

std::string displayName(const KioskPerson& person) {
  // A STAFF person with no member also shows as "Teknik servis".
  return person.kind == KioskPersonKind::TECH || !person.member ? "Teknik servis" : person.member->fullName;
}

std::span<const KioskSection> kioskSections() { return sections; }

bool mayOpenSection(const KioskPerson& person, std::string_view section) {
  if (person.kind == KioskPersonKind::TECH) return true;
  const auto* found = std::ranges::find(sections, section, &KioskSection::name);
  return found != sections.end() && person.member && can(person.member->role, found->permission, defaultPolicy());
}

KioskSignIn::KioskSignIn(KeyValueStore& store, std::string key, TechnicianPinGate& gate, StaffFetch fetch, OffCore offCore)
    : store_(store), key_(std::move(key)), gate_(gate), fetch_(std::move(fetch)), pins_(std::move(offCore)) {
  if (const auto list = storedJson(store_, key_); list && list->is_array()) members_ = readMembers(list->get_array());
}

bool KioskSignIn::enabled() const {
  return gate_.enabled() ||
         std::ranges::any_of(members_, [](const StaffMember& m) { return m.pinHash && mayOpenAny(m.role); });
}

void KioskSignIn::refresh(std::function<void()> done) {
  // self_ is owned by this object, so this weak pointer expires when the sign-in is destroyed. A
  // late answer is then dropped, and done does not run.
  auto finish = [alive = std::weak_ptr<KioskSignIn*>(self_), done = std::move(done)](std::optional<StaffAnswer> answer) {
    const auto self = alive.lock();
    if (!self) return;
    KioskSignIn& signIn = **self;
    const auto* list = answer && answer->status == 200 && answer->body.is_object() ? answer->body.get_object().if_contains("staff") : nullptr;
    if (list && list->is_array()) {
      signIn.members_ = readMembers(list->get_array());
      signIn.store_.set(signIn.key_, json::serialize(*list)); // a failed write leaves the list in use until the next start
    }
    if (done) done();
  };
  // With no fetch, done still runs and nothing changes.
  if (!fetch_) return finish(std::nullopt);
  fetch_(std::move(finish));
}

void KioskSignIn::check(std::string pin, std::function<void(KioskCheckResult)> done) {
  // Filled in during the first step, so the index the second step receives points into the same
  // list even if refresh replaces members_ in between.
  auto listed = std::make_shared<std::vector<StaffMember>>(); // the list as it was when the entry's turn came
  auto technician = [this, pin, listed, done]() -> std::optional<PinQueue::Hashes> {
    if (gate_.locked()) {
      done({false, {}, KioskRefusal::LOCKED});
      return std::nullopt;
    }
    // A PIN that is not the technician's has already counted as a wrong entry here.
    if (gate_.enabled() && gate_.check(pin) == GateAnswer::OK) {
      done({true, KioskPerson{KioskPersonKind::TECH, {}}, {}});
      return std::nullopt;
    }
    *listed = members_;
    PinQueue::Hashes hashes;
    for (const auto& member : *listed) hashes.push_back(member.pinHash);
    return hashes;
  };
  auto staff = [this, listed, done](std::optional<std::size_t> match) {
    if (match) {
      const auto& member = (*listed)[*match];
      if (mayOpenAny(member.role)) {
        gate_.succeeded();
        return done({true, KioskPerson{KioskPersonKind::STAFF, member}, {}});
      }
      // With the gate enabled, the failed gate_.check already counted this entry; otherwise it is
      // counted here.
      if (!gate_.enabled()) gate_.wrong();
      return done({false, {}, KioskRefusal::NOT_ALLOWED});
    }
    // Here too gate_.check already counted the entry, so only the lock state is read.
    if (gate_.enabled()) return done({false, {}, gate_.locked() ? KioskRefusal::LOCKED : KioskRefusal::WRONG});
    done({false, {}, gate_.wrong() == GateAnswer::LOCKED ? KioskRefusal::LOCKED : KioskRefusal::WRONG});
  };
  pins_.add(std::move(pin), std::move(technician), std::move(staff));
}

} // namespace kuvel::staff
