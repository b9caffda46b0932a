/*
 * Registers the staff methods (sign-in, sign-out, offering approvals and the permission guard) and
 * the staff.changed topic. staffState builds the snapshot the screens get: whether sign-in is on,
 * who is signed in, and which permission keys the roster grants that person alone. It checks each
 * key listed by staff::permissions() in turn. Most methods pass straight to the runtime's roster
 * inside withRuntime. The topic pushes a fresh snapshot each time boot's staffChanged event fires,
 * and pushes nothing while there is no sale runtime.
 */
#include "api/counter_methods.h"

#include "staff/permissions.h"

namespace kuvel::api::counter {
namespace {

// A person as the screens see them: never the PIN hash.
struct StaffPerson {
  std::string userId;
  std::string fullName;
  std::string role;
};
KUVEL_RECORD(StaffPerson, (userId, fullName, role))

struct StaffState {
  bool enabled = false; // sign-in needed
  Nullable<StaffPerson> current;
  std::vector<std::string> permissions; // what the current person may do alone
};
KUVEL_RECORD(StaffState, (enabled, current, permissions))

struct PinEntry {
  std::string pin;
};
BOOST_DESCRIBE_STRUCT(PinEntry, (), (pin))

struct SignedIn {
  StaffPerson user;
};
BOOST_DESCRIBE_STRUCT(SignedIn, (), (user))

struct ApprovalsOffer {
  bool offered = false;
};
BOOST_DESCRIBE_STRUCT(ApprovalsOffer, (), (offered))

// A discount's amount and what it is taken off. One without the other counts the missing one as 0,
// which no percent limit allows alone.
struct GuardAsked {
  std::string permission;
  std::optional<std::int64_t> amountMinor;
  std::optional<std::int64_t> baseMinor;
  std::optional<std::string> approvingPin;
};
BOOST_DESCRIBE_STRUCT(GuardAsked, (), (permission, amountMinor, baseMinor, approvingPin))

struct GuardAnswer {
  bool ok = false;
  std::string message;
  std::optional<bool> approvedBy; // true when a PIN approved; who approved stays in the core
  std::optional<std::string> needsApproval;
  std::optional<std::int64_t> retryAfterSeconds;
};
KUVEL_RECORD(GuardAnswer, (ok, message, approvedBy, needsApproval, retryAfterSeconds))

StaffPerson personOf(const staff::StaffMember& person) { return {person.userId, person.fullName, person.role}; }

StaffState staffState(runtime::SaleRuntime& runtime) {
  auto& roster = runtime.staff();
  // The snapshot starts with no current person and no permissions; both are filled only from what
  // the roster reports below.
  StaffState state{roster.enabled(), std::nullopt, {}};
  if (const auto* current = roster.current()) state.current = personOf(*current);
  // The permissions list follows the order of staff::permissions(), not the order in which they
  // were granted.
  for (const auto& permission : staff::permissions()) {
    if (roster.can(permission.key)) state.permissions.emplace_back(permission.key);
  }
  return state;
}

} // namespace

void addStaffMethods(ScreenApi& api, runtime::Boot& boot) {
  api.method<Empty, Outcome<StaffState>>("staff.state", [&boot](const Empty&, Answer<Outcome<StaffState>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) { answer(staffState(runtime)); });
  });
  api.method<PinEntry, Outcome<SignedIn>>("staff.signIn", [&boot](const PinEntry& entry, Answer<Outcome<SignedIn>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      runtime.staff().login(entry.pin, [answer](const staff::PinEntryResult& result) {
        // A result that says ok but carries no staff member is refused too. retryAfterSeconds is
        // passed on so the screen can tell the person how long to wait.
        if (!result.ok || !result.staff) return answer(Refusal{result.message, std::nullopt, std::nullopt, result.retryAfterSeconds});
        answer(SignedIn{personOf(*result.staff)});
      });
    });
  });
  api.method<Empty, Outcome<Empty>>("staff.signOut", [&boot](const Empty&, Answer<Outcome<Empty>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      runtime.staff().logout();
      answer(Empty{});
    });
  });
  api.method<ApprovalsOffer, Outcome<Empty>>("staff.approvals", [&boot](const ApprovalsOffer& offer, Answer<Outcome<Empty>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      runtime.staff().offerApprovals(offer.offered);
      answer(Empty{});
    });
  });
  // Builds its answer without withRuntime because GuardAnswer is not an Outcome; a missing runtime
  // answers ok false with kNotConfigured instead.
  api.method<GuardAsked, GuardAnswer>("staff.guard", [&boot](const GuardAsked& asked, Answer<GuardAnswer> answer) {
    auto* runtime = boot.saleRuntime();
    if (!runtime) return answer(GuardAnswer{false, kNotConfigured});
    std::optional<staff::DiscountAmounts> amounts;
    // Amounts are only built when at least one part is given; for example, amountMinor 500 with no
    // base becomes {500, 0}.
    if (asked.amountMinor || asked.baseMinor) amounts = staff::DiscountAmounts{asked.amountMinor.value_or(0), asked.baseMinor.value_or(0)};
    runtime->staff().guard(asked.permission, amounts, asked.approvingPin ? std::optional<std::string_view>(*asked.approvingPin) : std::nullopt,
                           [answer](const staff::GuardResult& result) {
                             GuardAnswer guarded{result.ok, result.message};
                             // Only ever set to true; it stays absent when no one approved.
                             if (result.approvedBy) guarded.approvedBy = true;
                             guarded.needsApproval = result.needsApproval;
                             guarded.retryAfterSeconds = result.retryAfterSeconds;
                             answer(guarded);
                           });
  });
  // The topic's push function is captured by value; boot is captured by reference, so each firing
  // reads the runtime as it is at that moment.
  boot.saleEvents.staffChanged = [&boot, push = api.topic<StaffState>("staff.changed")] {
    if (auto* runtime = boot.saleRuntime()) push(staffState(*runtime));
  };
}

} // namespace kuvel::api::counter
