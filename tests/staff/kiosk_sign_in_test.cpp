/*
 * Tests the kiosk's sign-in, which lets in the technician's PIN (held by TechnicianPinGate) or a
 * listed staff member whose role opens some kiosk section, and also tests the gate on its own. The
 * Kiosk fixture writes the demo staff to the host's disk under `key`, loads and settles the store,
 * and only then builds KioskSignIn on that store. Wrong and not-allowed entries add to one count.
 * Five of them lock entry for a minute, and a staff PIN that signs in starts the count again.
 * `check` turns the callback API into a plain return for the case with no off-core runner.
 */
#include "staff/kiosk_sign_in.h"

#include "catalog/settings.h"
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

// A second KioskSignIn built on the same store and key finds whatever a refresh stored here.
constexpr const char* key = "kiosk:kiosk-1:staff";

// A kiosk with technician PIN 4826 whose stored list is the demo staff: the manager (1234) and
// the cashier (1111, day-end reports only) may open staff sections, the waiter (2222) none.
struct Kiosk : testing::Test {
  test::MapHost host;
  SimulatedTime time;
  test::FakeStaffHub hub;
  KeyValueStore store{host};
  // The fixture hands this same gate object to KioskSignIn, so a test's setPin on it changes what
  // the sign-in accepts.
  TechnicianPinGate gate{time, "4826"};
  // Held by pointer so the off-core test can replace it with one built with a work runner.
  std::unique_ptr<KioskSignIn> signIn;

  Kiosk() {
    // Written to disk before load so the store reads it, and settled before KioskSignIn is built
    // on the loaded store.
    host.disk[key] = json::serialize(test::demoStaff());
    store.load({});
    host.settle();
    signIn = std::make_unique<KioskSignIn>(store, key, gate, hub.fetch());
  }
  // Without an off-core runner the staff PINs are compared at once and this answers at once.
  static KioskCheckResult checkNow(KioskSignIn& on, const std::string& pin) {
    std::optional<KioskCheckResult> answer;
    // If check defers its answer, `answer` stays empty, the EXPECT fails and a default result is
    // returned instead of throwing.
    on.check(pin, [&](KioskCheckResult r) { answer = std::move(r); });
    EXPECT_TRUE(answer.has_value()) << "answered at once";
    return answer.value_or(KioskCheckResult{});
  }
  KioskCheckResult check(const std::string& pin) { return checkNow(*signIn, pin); }
};

} // namespace

TEST(TechnicianPinGate, FiveWrongEntriesLockItForAMinute) {
  SimulatedTime time;
  TechnicianPinGate gate(time, "4826");
  // The count reaches five on the fifth wrong entry, which already answers LOCKED; after that even
  // 4826 is refused without being compared.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(gate.check("0000"), GateAnswer::WRONG);
  EXPECT_EQ(gate.check("0000"), GateAnswer::LOCKED);
  EXPECT_EQ(gate.check("4826"), GateAnswer::LOCKED) << "the right PIN is not checked while locked";
  EXPECT_EQ(gate.lockedSeconds(), 60);
  // 60 000 ms minus 59 001 ms leaves 999 ms, which lockedSeconds reports as 1, so any part of a
  // second rounds up.
  time.advance(59'001ms);
  EXPECT_EQ(gate.lockedSeconds(), 1);
  time.advance(999ms);
  EXPECT_EQ(gate.check("4826"), GateAnswer::OK);

  for (int i = 0; i < 5; ++i) gate.check("0000");
  // Setting the PIN the gate already has keeps the lock; a different PIN clears it and is accepted
  // at once.
  gate.setPin("4826");
  EXPECT_TRUE(gate.locked()) << "the same PIN again changes nothing";
  gate.setPin("7777");
  EXPECT_FALSE(gate.locked());
  EXPECT_EQ(gate.check("7777"), GateAnswer::OK);

  // An empty PIN turns the gate off, and checking the empty string then answers LOCKED rather than
  // OK.
  gate.setPin("");
  EXPECT_FALSE(gate.enabled());
  EXPECT_EQ(gate.check(""), GateAnswer::LOCKED) << "an empty PIN opens nothing";
}

TEST(TechnicianPinGate, ALockAndTheCountSoFarOutliveARestart) {
  test::MapHost host;
  SimulatedTime time;
  KeyValueStore store{host};
  store.load({});
  host.settle();
  {
    TechnicianPinGate gate(time, "4826");
    // keepIn ties the failure count and the lock's end to a store key, so a new gate on the same
    // key picks both up.
    gate.keepIn(store, "kiosk:k:staff:attempts");
    for (int i = 0; i < 5; ++i) gate.check("0000");
    ASSERT_TRUE(gate.locked());
  }
  time.advance(20'000ms);
  TechnicianPinGate again(time, "4826");
  again.keepIn(store, "kiosk:k:staff:attempts");
  // 20 s of the 60 s lock passed while no gate existed, so the restarted gate reports the
  // remaining 40.
  EXPECT_EQ(again.lockedSeconds(), 40) << "the restarted kiosk is still locked";
  EXPECT_EQ(again.check("4826"), GateAnswer::LOCKED);
  time.advance(40'000ms);
  // Once the lock has run out the count starts from zero, so these three answer WRONG and are
  // stored.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(again.check("0000"), GateAnswer::WRONG);

  TechnicianPinGate third(time, "4826");
  third.keepIn(store, "kiosk:k:staff:attempts");
  EXPECT_EQ(third.check("0000"), GateAnswer::WRONG);
  // Three stored failures plus two here make five, so the second entry on this gate locks.
  EXPECT_EQ(third.check("0000"), GateAnswer::LOCKED) << "three wrong before the restart, two after";
  EXPECT_EQ(store.get("kiosk:k:staff:attempts")->find("4826"), std::string::npos) << "the PIN itself is never stored";

  host.settle();
  host.disk["kiosk:k:staff:attempts"] = "{\"failed\": 0, \"lockedUntil\": 99999999999999}";
  KeyValueStore reloaded{host};
  reloaded.load({});
  host.settle();
  TechnicianPinGate far(time, "4826");
  far.keepIn(reloaded, "kiosk:k:staff:attempts");
  // Reading caps the remaining time at one lock length, 60 s, however far ahead the stored end
  // lies.
  EXPECT_EQ(far.lockedSeconds(), 60) << "a lock stored far ahead holds one lock time at most";
}

TEST_F(Kiosk, LetsInTheTechnicianAndStaffWhoseRoleOpensASection) {
  auto result = check("4826");
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.person->kind, KioskPersonKind::TECH);
  EXPECT_EQ(displayName(*result.person), "Teknik servis");

  result = check("1111");
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(displayName(*result.person), "Ayşe Demir");

  // The waiter's PIN matches a record, but no section opens for that role, so the answer is
  // NOT_ALLOWED, not WRONG.
  result = check("2222");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.reason, KioskRefusal::NOT_ALLOWED);
  EXPECT_EQ(check("9999").reason, KioskRefusal::WRONG);
}

TEST_F(Kiosk, FourWrongEntriesAndThenAStaffPinStartTheCountAgain) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(check("9999").reason, KioskRefusal::WRONG);
  // This sign-in resets the count, so four more wrong entries still answer WRONG and only the
  // fifth locks; during the lock a valid PIN answers LOCKED too.
  ASSERT_TRUE(check("1234").ok);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(check("9999").reason, KioskRefusal::WRONG) << i;
  EXPECT_EQ(check("9999").reason, KioskRefusal::LOCKED);
  EXPECT_EQ(signIn->lockedSeconds(), 60);
  EXPECT_EQ(check("1234").reason, KioskRefusal::LOCKED);
}

TEST_F(Kiosk, APinOfSomeoneNotAllowedCountsOnceAsAWrongEntry) {
  // Each NOT_ALLOWED entry adds one: two of these plus three wrong PINs make five, so the third
  // 9999 locks.
  EXPECT_EQ(check("2222").reason, KioskRefusal::NOT_ALLOWED);
  EXPECT_EQ(check("2222").reason, KioskRefusal::NOT_ALLOWED);
  EXPECT_EQ(check("9999").reason, KioskRefusal::WRONG);
  EXPECT_EQ(check("9999").reason, KioskRefusal::WRONG);
  EXPECT_EQ(check("9999").reason, KioskRefusal::LOCKED);
}

TEST_F(Kiosk, WithoutATechnicianPinStaffStillSignInAndWrongEntriesLock) {
  gate.setPin("");
  EXPECT_TRUE(signIn->enabled());
  EXPECT_TRUE(check("1234").ok);
  EXPECT_EQ(check("4826").reason, KioskRefusal::WRONG);
  EXPECT_EQ(check("2222").reason, KioskRefusal::NOT_ALLOWED);
  // 4826 and 2222 already count two, so two more wrong entries answer WRONG and the third makes
  // five.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(check("9999").reason, KioskRefusal::WRONG);
  EXPECT_EQ(check("9999").reason, KioskRefusal::LOCKED);
}

TEST_F(Kiosk, IsEnabledOnlyWithATechnicianPinOrSomeoneWithAPinWhoOpensASection) {
  gate.setPin("");
  // The waiter's role opens nothing and the manager has no PIN, so with the gate off nobody can
  // enter.
  hub.answerWith({test::member("u-w", "WAITER", "2222"), test::member("u-m", "MANAGER", std::nullopt)});
  signIn->refresh();
  hub.reply();
  EXPECT_FALSE(signIn->enabled());

  hub.answerWith({test::member("u-m", "MANAGER", "1234")});
  signIn->refresh();
  hub.reply();
  EXPECT_TRUE(signIn->enabled());
  host.settle();
  // Built with an empty fetch, so its list can only come from what the refresh wrote to the store.
  KioskSignIn restarted(store, key, gate, {});
  EXPECT_TRUE(checkNow(restarted, "1234").ok) << "the refreshed list was stored";

  // A status other than 200 leaves the one-manager list in place instead of applying the empty
  // list.
  hub.answer = StaffAnswer{503, json::parse(R"({"staff":[]})")};
  signIn->refresh();
  hub.reply();
  EXPECT_EQ(signIn->roster().size(), 1u);
}

TEST(KioskSections, TheTechnicianOpensAllAndStaffWhatTheirRoleAllows) {
  const KioskPerson tech{KioskPersonKind::TECH, {}};
  const auto person = [](const char* role) { return KioskPerson{KioskPersonKind::STAFF, StaffMember{"u", "Ad", role, {}, {}}}; };
  const struct {
    KioskPerson who;
    std::vector<std::string_view> opens;
  } cases[] = {
      {tech, {"reports", "refund", "menu", "settings"}},
      {person("MANAGER"), {"reports", "refund", "menu", "settings"}},
      {person("CASHIER"), {"reports"}},
      {person("WAITER"), {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> opens;
    // Walks kioskSections in its own order, so each expected list follows that order.
    for (const auto& section : kioskSections())
      if (mayOpenSection(c.who, section.name)) opens.push_back(section.name);
    EXPECT_EQ(opens, c.opens) << displayName(c.who);
  }
}

TEST(TechnicianPin, ComesFromTheDeviceThenTheKiosksOwnSettingsThenTheCatalogue) {
  const auto factory = std::string(findSetting("kiosk.staff_pin")->defaultValue.as_string());
  const json::object own{{"kiosk.staff_pin", "5151"}};
  const json::object ownInvalid{{"kiosk.staff_pin", "51"}};
  const json::object catalog{{"kiosk.staff_pin", "616161"}};
  const json::object closed{{"kiosk.staff_pin", ""}};
  EXPECT_EQ(technicianPin("9090", &own, &catalog), "9090");
  EXPECT_EQ(technicianPin(std::nullopt, &own, &catalog), "5151");
  EXPECT_EQ(technicianPin(std::nullopt, &ownInvalid, &catalog), "616161");
  // An empty catalogue value is returned as it is, turning the technician PIN off rather than
  // falling back to the factory default.
  EXPECT_EQ(technicianPin(std::nullopt, nullptr, &closed), "");
  EXPECT_EQ(technicianPin(std::nullopt, nullptr, nullptr), factory);
  EXPECT_EQ(factory.size(), 4u);
}

// Staff PINs are compared on a worker; entries are answered in the order they came, the
// technician's PIN behind a staff PIN still being compared included.
TEST_F(Kiosk, StaffPinsAreComparedOffTheCoreAndAnswersKeepTheirOrder) {
  std::deque<std::pair<std::function<void()>, std::function<void()>>> worker;
  // The runner only queues each work and done pair; nothing runs until the loop below takes them.
  signIn = std::make_unique<KioskSignIn>(store, key, gate, hub.fetch(), [&](std::function<void()> work, std::function<void()> done) {
    worker.emplace_back(std::move(work), std::move(done));
  });
  std::vector<std::string> answers;
  auto record = [&answers](const KioskCheckResult& r) {
    answers.push_back(r.ok ? displayName(*r.person) : r.reason == KioskRefusal::WRONG ? "WRONG" : "OTHER");
  };
  for (const char* pin : {"1234", "4826", "9999"}) signIn->check(pin, record);
  EXPECT_TRUE(answers.empty()) << "no staff PIN is compared on the core thread, and the others wait their turn";
  while (!worker.empty()) {
    auto [work, done] = std::move(worker.front());
    worker.pop_front();
    // The work runs on its own thread and is joined; done then runs on the test's thread, standing
    // in for the core.
    std::thread(work).join();
    done();
  }
  EXPECT_EQ(answers, (std::vector<std::string>{"Mehmet Yılmaz", "Teknik servis", "WRONG"}));
}
