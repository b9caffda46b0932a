/*
 * Tests StaffRoster, which signs counter staff in by PIN and answers can() and guard() from the
 * signed-in person's permissions and discount limits. It also takes another person's PIN as a
 * one-off approval. The list, policy and failed attempts live in a KeyValueStore under `prefix`
 * and are refreshed from the hub. Five wrong PINs lock sign-in and approvals alike for 300 s. The
 * Counter fixture's restart rebuilds store and roster from what reached the host's disk, and `now`
 * turns each callback call into a return value.
 */
#include "staff/staff_roster.h"

#include "staff_fixture.h"
#include "support/map_host.h"

#include <gtest/gtest.h>

#include <deque>
#include <thread>

using namespace kuvel;
using namespace kuvel::staff;
using namespace std::chrono_literals;
namespace json = boost::json;

namespace {

// The stored values sit under this prefix plus ":roster", ":policy" and ":attempts".
constexpr const char* prefix = "pos:pos-1:staff";

// A counter whose stored roster is the demo staff (manager 1234, cashier 1111, waiter 2222,
// courier 3333); `restart` builds the store and the roster again from what reached the disk.
struct Counter : testing::Test {
  test::MapHost host;
  SimulatedTime time;
  test::FakeStaffHub hub;
  std::unique_ptr<KeyValueStore> store;
  std::unique_ptr<StaffRoster> roster;

  Counter() {
    host.disk[std::string(prefix) + ":roster"] = json::serialize(test::demoStaff());
    restart();
  }
  void restart() {
    // Settles so the old store's writes are on disk, and drops the roster before replacing the
    // store it was built on.
    host.settle();
    roster.reset();
    store = std::make_unique<KeyValueStore>(host);
    store->load({});
    host.settle();
    // offCore is read here, so a test that sets a runner must call restart afterwards.
    roster = std::make_unique<StaffRoster>(*store, prefix, time, hub.fetch(), offCore);
  }
  // Without an off-core runner the PIN is checked at once and these answer at once.
  PinEntryResult login(std::string_view pin) { return now<PinEntryResult>([&](auto done) { roster->login(pin, done); }); }
  PinEntryResult approve(std::string_view pin, std::string_view permission) {
    return now<PinEntryResult>([&](auto done) { roster->approve(pin, permission, done); });
  }
  GuardResult guard(std::string_view permission, const std::optional<DiscountAmounts>& amounts = std::nullopt,
                    const std::optional<std::string_view>& pin = std::nullopt) {
    return now<GuardResult>([&](auto done) { roster->guard(permission, amounts, pin, done); });
  }
  template <class R, class Ask> static R now(Ask ask) {
    std::optional<R> answer;
    ask([&](R r) { answer = std::move(r); });
    EXPECT_TRUE(answer.has_value()) << "answered at once";
    return answer.value_or(R{});
  }
  OffCore offCore;
  void signInAsCashier() {
    ASSERT_TRUE(login("1111").ok);
    // Without this call a refusal asks for no approval, as the waiter's discount test shows.
    roster->offerApprovals(true);
  }
};

} // namespace

TEST_F(Counter, SignsInStaffButACouriersCorrectPinIsAWrongPinThatCountsTowardsTheLock) {
  EXPECT_TRUE(roster->enabled());
  for (int i = 0; i < 4; ++i) {
    // The courier's PIN is correct, but couriers do not sign in here, so it is answered and
    // counted as a wrong PIN.
    const auto result = login("3333");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, PinRefusal::WRONG);
    EXPECT_EQ(result.message, "PIN hatalı.");
  }
  EXPECT_EQ(login("3333").message, "Çok fazla yanlış deneme; 5 dk kilitlendi.");
  EXPECT_EQ(roster->current(), nullptr);

  time.advance(300s);
  const auto result = login("2222");
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(roster->current()->userId, "u-waiter");
  EXPECT_EQ(roster->current()->fullName, "Emre Kaya");
}

TEST_F(Counter, FiveWrongPinsLockEntryAndTheLockSurvivesARestart) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(login("9999").message, "PIN hatalı.");
  EXPECT_EQ(login("9999").message, "Çok fazla yanlış deneme; 5 dk kilitlendi.");

  auto locked = login("1234");
  EXPECT_FALSE(locked.ok);
  EXPECT_EQ(locked.reason, PinRefusal::LOCKED);
  EXPECT_EQ(locked.message, "Çok fazla yanlış deneme; 5 dk sonra tekrar deneyin.");
  EXPECT_EQ(locked.retryAfterSeconds, 300);

  // After 61 s of the 300 s lock, 239 s remain, and the message shows 4 minutes, so whole minutes
  // round up.
  time.advance(61s);
  restart();
  locked = login("1234");
  EXPECT_EQ(locked.message, "Çok fazla yanlış deneme; 4 dk sonra tekrar deneyin.");
  EXPECT_EQ(locked.retryAfterSeconds, 239);
  locked = approve("1234", "sale.void_check");
  EXPECT_EQ(locked.reason, PinRefusal::LOCKED) << "approvals share the lock";

  time.advance(239s);
  EXPECT_TRUE(login("1234").ok);
}

TEST_F(Counter, ACorrectPinStartsTheCountAgain) {
  for (int i = 0; i < 4; ++i) login("9999");
  ASSERT_TRUE(login("1111").ok);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(login("9999").message, "PIN hatalı.") << i;
}

TEST_F(Counter, ACashierGivesUpToTheLimitAloneAndNeedsApprovalAboveIt) {
  signInAsCashier();
  // A discount of 1000 against 10000 is exactly the cashier's 10 %, so the limit is inclusive;
  // 1001 goes over and asks for approval.
  const auto alone = guard("sale.discount", DiscountAmounts{1000, 10000});
  EXPECT_TRUE(alone.ok);
  EXPECT_EQ(alone.approvedBy, std::nullopt);

  const auto above = guard("sale.discount", DiscountAmounts{1001, 10000});
  EXPECT_FALSE(above.ok);
  EXPECT_EQ(above.needsApproval, "sale.discount");
  EXPECT_EQ(above.message, "İndirim sınırınız %10; müdür onayı gerekir.");
}

TEST_F(Counter, OnlyThePinOfSomeoneWithThePermissionApprovesAndGivesTheirId) {
  signInAsCashier();
  ASSERT_EQ(guard("sale.void_check").needsApproval, "sale.void_check");

  // The signer's own PIN, a waiter's PIN and a user id typed as a PIN are all refused.
  const char* refusedPins[] = {
      "9999",      // nobody's
      "2222",      // a waiter, who may not void checks
      "1111",      // the signed-in cashier's own
      "u-manager", // the manager's user id where the PIN goes
  };
  for (const char* pin : refusedPins) {
    const auto refused = guard("sale.void_check", std::nullopt, pin);
    EXPECT_FALSE(refused.ok) << pin;
    EXPECT_EQ(refused.approvedBy, std::nullopt) << pin;
    EXPECT_EQ(refused.needsApproval, "sale.void_check") << pin;
    // A refused approval keeps needsApproval set and counts as one wrong PIN.
    EXPECT_EQ(refused.reason, PinRefusal::WRONG) << pin;
    EXPECT_EQ(refused.message, "PIN hatalı.") << pin;
  }

  // The manager's PIN approves only this action and names the approver, without changing who is
  // signed in.
  const auto approved = guard("sale.void_check", std::nullopt, "1234");
  EXPECT_TRUE(approved.ok);
  EXPECT_EQ(approved.approvedBy, "u-manager");
  EXPECT_EQ(roster->current()->userId, "u-cashier") << "approving does not sign anyone in";

  // The approval counted for nothing beyond this one action, and the wrong PINs were reset.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(guard("sale.void_check", std::nullopt, "9999").message, "PIN hatalı.");
}

TEST_F(Counter, ARefusalIsFinalWhileNoApprovalCanBeAsked) {
  ASSERT_TRUE(login("2222").ok);
  // No approval was offered, so this refusal is final and the manager's PIN given with it is not
  // used.
  const auto refused = guard("sale.discount", DiscountAmounts{100, 10000}, "1234");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.needsApproval, std::nullopt);
  EXPECT_EQ(refused.approvedBy, std::nullopt);
  EXPECT_EQ(refused.message, "İndirim yetkiniz yok; müdür onayı gerekir.");
}

TEST_F(Counter, AnApprovedActionNeedsNoPinWhenThePersonMayDoItAlone) {
  signInAsCashier();
  // The cashier may run day-end alone, so the PIN is not looked at and approvedBy stays empty.
  const auto result = guard("report.day_end", std::nullopt, "1234");
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.approvedBy, std::nullopt) << "nobody approved what needed no approval";
}

TEST_F(Counter, WithOnlyCouriersSignInIsOffAndEveryActionPasses) {
  // A list of only couriers turns sign-in off; can then grants settings.manage and guard passes a
  // void with no approver.
  hub.answerWith({test::member("u-c1", "COURIER", "3333"), test::member("u-c2", "COURIER", "4444")});
  roster->refresh();
  hub.reply();
  EXPECT_FALSE(roster->enabled());
  EXPECT_EQ(roster->couriers().size(), 2u);
  EXPECT_TRUE(roster->can("settings.manage"));
  const auto result = guard("sale.void_check");
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.approvedBy, std::nullopt);
}

TEST_F(Counter, AnEmptyListHasNobodyToSignIn) {
  hub.answerWith({});
  roster->refresh();
  hub.reply();
  const auto result = login("1234");
  EXPECT_EQ(result.reason, PinRefusal::NO_STAFF);
  EXPECT_EQ(result.message, "Bu şubede tanımlı personel yok.");
}

TEST_F(Counter, ARefreshedListWithoutTheSignedInPersonSignsThemOut) {
  ASSERT_TRUE(login("1111").ok);
  int changes = 0;
  roster->onChange([&] { ++changes; });

  auto staff = test::demoStaff();
  // Renaming the signed-in cashier updates the current record, and the later list without her
  // signs her out; each refresh fires onChange once.
  staff[1].as_object()["fullName"] = "Ayşe Demir Kaya";
  hub.answerWith(staff);
  roster->refresh();
  hub.reply();
  ASSERT_NE(roster->current(), nullptr);
  EXPECT_EQ(roster->current()->fullName, "Ayşe Demir Kaya") << "a person still listed takes the fresh record";

  staff.erase(staff.begin() + 1);
  hub.answerWith(staff);
  roster->refresh();
  hub.reply();
  EXPECT_EQ(roster->current(), nullptr);
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(login("1111").ok);
}

TEST_F(Counter, OnlyAStatus200AnswerChangesTheListAndPolicyAndBothAreKeptForTheNextStart) {
  ASSERT_TRUE(login("2222").ok);
  int changes = 0;
  roster->onChange([&] { ++changes; });
  // No answer, a 500, a staff value that is not an array, and a null body each leave the list,
  // policy and signed-in person as they were.
  const std::optional<StaffAnswer> unchanged[] = {
      std::nullopt,
      StaffAnswer{500, json::parse(R"({"staff":[],"message":"Hata"})")},
      StaffAnswer{200, json::parse(R"({"staff":{}})")},
      StaffAnswer{200, nullptr},
  };
  for (const auto& answer : unchanged) {
    hub.answer = answer;
    roster->refresh();
    hub.reply();
  }
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(roster->roster().size(), 4u);
  EXPECT_EQ(roster->current()->userId, "u-waiter");

  // A 200 answer carrying a policy; both are stored and read back after the restart, where 500
  // against 10000 fits the waiter's 5 %.
  hub.answerWith({test::member("u-new", "WAITER", "5555")}, json::parse(R"({"discountMaxPercent":{"WAITER":5}})"));
  roster->refresh();
  hub.reply();
  restart();
  EXPECT_EQ(roster->current(), nullptr) << "nobody is signed in after a restart";
  ASSERT_TRUE(login("5555").ok) << "sign-in works from the stored list while the hub is away";
  EXPECT_EQ(roster->policy().discountMaxPercent.at("WAITER"), 5);
  EXPECT_TRUE(guard("sale.discount", DiscountAmounts{500, 10000}).ok);
}

TEST_F(Counter, UnreadableStoredValuesCountAsAbsent) {
  // Bad JSON in all three values leaves no list, so sign-in is off, and the default cashier limit
  // of 10 applies.
  for (const char* name : {":roster", ":policy", ":attempts"}) host.disk[std::string(prefix) + name] = "{not json";
  restart();
  EXPECT_FALSE(roster->enabled());
  EXPECT_EQ(roster->policy().discountMaxPercent.at("CASHIER"), 10);
}

TEST_F(Counter, ARefreshAlreadyRunningIsJoined) {
  hub.answerWith(test::demoStaff());
  int done = 0;
  roster->refresh([&] { ++done; });
  // This second call joins the refresh already running: one request, and both callbacks run when
  // it is answered.
  roster->refresh([&] { ++done; });
  EXPECT_EQ(hub.requests, 1);
  hub.reply();
  EXPECT_EQ(done, 2);
}

TEST_F(Counter, CanFollowsTheSignedInPerson) {
  EXPECT_FALSE(roster->can("tab.tables")) << "nobody signed in";
  ASSERT_TRUE(login("1111").ok);
  EXPECT_TRUE(roster->can("tab.refunds"));
  EXPECT_TRUE(roster->can("sale.discount")) << "within the cashier's limit";
  EXPECT_FALSE(roster->can("settings.manage"));
  roster->logout();
  EXPECT_FALSE(roster->can("tab.refunds"));
}

TEST(StaffMember, ThePublicRecordKeepsEveryFieldButThePinHash) {
  // The record without userId and the number 7 are skipped, leaving one member.
  const auto members = readMembers(json::array{test::member("u-1", "CASHIER", "1111"), json::object{{"fullName", "no id"}}, 7});
  ASSERT_EQ(members.size(), 1u);
  const auto shown = publicRecord(members[0]);
  EXPECT_FALSE(shown.contains("pinHash"));
  EXPECT_EQ(shown.at("phone"), "0532 000 00 00");
  EXPECT_EQ(shown.at("userId"), "u-1");
}

TEST_F(Counter, APinIsAnsweredByTheFirstPersonWhoseHashMatchesIt) {
  // Two people with the same PIN: the first listed decides, and a waiter cannot approve a void.
  hub.answerWith({test::member("u-w", "WAITER", "5555"), test::member("u-m", "MANAGER", "5555"), test::member("u-c", "CASHIER", "1111")});
  roster->refresh();
  hub.reply();
  signInAsCashier();
  EXPECT_EQ(guard("sale.void_check", std::nullopt, "5555").message, "PIN hatalı.");
}

// PINs are checked on a worker: nothing is answered on the turn the PIN came in, answers follow
// the order of entry, each wrong PIN counts before the next is checked, and the lock reached by
// the fifth answers the sixth without checking it.
TEST_F(Counter, PinsAreCheckedOffTheCoreInTheOrderTheyCameAndStillLock) {
  std::deque<std::pair<std::function<void()>, std::function<void()>>> worker;
  // Queues each hashing job and its follow-up instead of running them; restart then builds the
  // roster with this runner.
  offCore = [&](std::function<void()> work, std::function<void()> done) { worker.emplace_back(std::move(work), std::move(done)); };
  restart();
  std::vector<std::string> answers;
  for (const char* pin : {"9999", "8888", "7777", "6666", "5555", "1234"})
    roster->login(pin, [&answers](const PinEntryResult& r) { answers.push_back(r.message); });
  EXPECT_TRUE(answers.empty()) << "no PIN is checked on the core thread";

  int checked = 0;
  while (!worker.empty()) {
    auto [work, done] = std::move(worker.front());
    worker.pop_front();
    std::thread(work).join(); // the hashing, on another thread
    done();                   // back on the core
    ++checked;
  }
  // Each of the five wrong PINs was counted before the next was hashed, so the sixth found the
  // lock and got no worker job.
  EXPECT_EQ(checked, 5) << "the sixth came in while locked and was not checked";
  EXPECT_EQ(answers, (std::vector<std::string>{"PIN hatalı.", "PIN hatalı.", "PIN hatalı.", "PIN hatalı.", "Çok fazla yanlış deneme; 5 dk kilitlendi.",
                                               "Çok fazla yanlış deneme; 5 dk sonra tekrar deneyin."}));
  restart();
  EXPECT_EQ(roster->current(), nullptr);
  roster->login("1234", [&answers](const PinEntryResult& r) { answers.push_back(r.message); });
  // After a restart the lock is read from the store, and the manager's PIN is refused without a
  // queued check.
  EXPECT_EQ(answers.back(), "Çok fazla yanlış deneme; 5 dk sonra tekrar deneyin.") << "the lock is on disk";
}

TEST_F(Counter, APinStillBeingCheckedWhenTheRosterGoesIsDropped) {
  std::deque<std::pair<std::function<void()>, std::function<void()>>> worker;
  offCore = [&](std::function<void()> work, std::function<void()> done) { worker.emplace_back(std::move(work), std::move(done)); };
  restart();
  bool answered = false;
  roster->login("1111", [&](const PinEntryResult&) { answered = true; });
  ASSERT_EQ(worker.size(), 1u);
  // The roster goes while its check is queued; running the work and done afterwards must not reach
  // the login callback.
  roster.reset();
  worker.front().first();
  worker.front().second();
  EXPECT_FALSE(answered);
}
