// The guest's check: when it opens, what it carries, and when the session voids or keeps it.
#include "sync/kiosk_fixture.h"

#include "domain/cash_qr.h"

#include "base/instant.h"

using namespace kuvel;
using namespace kuvel::test;

namespace {

// Falls back to a static empty object, so a missing event turns into a failed lookup instead of a
// null dereference.
const boost::json::object& payloadOf(const events::Event* event) {
  static const boost::json::object none;
  return event ? event->envelope().payload : none;
}

} // namespace

TEST(KioskSession, LocalNumbersRunThroughTheRangeAndTheHubsNumberComesFirst) {
  struct Case {
    std::optional<std::int64_t> last;
    std::optional<std::int64_t> fromHub;
    std::int64_t number;
    std::optional<std::int64_t> remembered;
  };
  // After 919 the number wraps to 900. After 918 it goes to 919. With no number, or one below the
  // range, it starts at 900. A number from the hub wins, but the remembered local number stays at
  // 905.
  for (const auto& c : {Case{919, {}, 900, 900}, Case{918, {}, 919, 919}, Case{{}, {}, 900, 900}, Case{899, {}, 900, 900},
                        Case{905, 345, 345, 905}}) {
    KioskFixture f;
    f.lastDisplayNumber = c.last;
    std::string askedFor;
    if (c.fromHub)
      f.numberSource = [&](const std::string& date, std::function<void(std::optional<std::int64_t>)> done) {
        askedFor = date;
        done(c.fromHub);
      };
    auto& s = f.start();
    s.add(item(fallback::ayranId));
    // Asking for cash opens a check, which draws a number.
    const auto cash = f.askCash();
    ASSERT_TRUE(cash.ok) << cash.message;
    EXPECT_EQ(cash.displayNumber, c.number);
    EXPECT_EQ(payloadOf(f.last("CHECK_OPENED")).at("displayNumber").as_int64(), c.number);
    // With a hub number, the local counter is not advanced.
    EXPECT_EQ(s.lastDisplayNumber(), c.remembered);
    if (c.fromHub) {
      EXPECT_EQ(askedFor, "2026-12-12");
    }
  }
}

TEST(KioskSession, AnInvalidRangeOrAnEmptyCartOpensNothing) {
  KioskFixture f;
  auto& s = f.start();
  // With an empty cart, the cash request is refused before any check opens.
  auto cash = f.askCash();
  EXPECT_EQ(cash.code, "CART_EMPTY");
  EXPECT_EQ(cash.message, "cart is empty");

  KioskFixture broken;
  auto config = broken.config();
  // The range is reversed, so the number source itself is invalid.
  config.numberRange = {919, 900};
  // The session is built by hand because start() would use an unchanged config().
  broken.session = std::make_unique<sync::KioskSession>(broken.factory, [&](const events::Event& e) { broken.accept(e); }, config);
  broken.session->add(item(fallback::ayranId));
  cash = broken.askCash();
  EXPECT_EQ(cash.code, "RANGE_INVALID");
  EXPECT_EQ(cash.message, "range end before start");
  EXPECT_TRUE(f.sent.empty());
  EXPECT_TRUE(broken.sent.empty());
  (void)s;
}

TEST(KioskSession, ThePickUpNameIsTrimmedAndCutAndTheTableStandGoesOnlyWithDineIn) {
  struct Case {
    const char* name;
    ServiceType service;
    const char* tent;
    std::optional<std::string> pickupName;
    std::optional<std::string> tableTent;
  };
  // The name is cut by characters, not bytes; letters such as Ş take two bytes in UTF-8.
  const std::string longName = "Şükrü Öztürk Ağaoğlu İçelli Çağlayan"; // 36 characters, 30 kept
  // The cases cover a name that is trimmed, a long name and a table stand that are both cut,
  // blanks that leave both fields out, and a table stand that is dropped for takeaway.
  for (const auto& c : {Case{"  Ayşe  ", ServiceType::TAKEAWAY, " 12 ", "Ayşe", std::nullopt},
                        Case{longName.c_str(), ServiceType::DINE_IN, " 12 ", "Şükrü Öztürk Ağaoğlu İçelli Ça", "12"},
                        Case{"   ", ServiceType::DINE_IN, "   ", std::nullopt, std::nullopt},
                        Case{"Can", ServiceType::DINE_IN, "ABCDEFGHIJ", "Can", "ABCDEFGH"}}) {
    KioskFixture f;
    auto& s = f.start();
    s.pickupName = c.name;
    s.serviceType = c.service;
    s.tableTent = c.tent;
    s.add(item(fallback::ayranId));
    ASSERT_TRUE(f.askCash().ok);
    const auto& opened = payloadOf(f.last("CHECK_OPENED"));
    const auto* name = opened.if_contains("pickupName");
    // A missing or non-string pickupName both count as no name.
    EXPECT_EQ(name && name->is_string() ? std::optional<std::string>(name->as_string()) : std::nullopt, c.pickupName) << c.name;
    const auto* tent = opened.if_contains("tableTent");
    EXPECT_EQ(tent ? std::optional<std::string>(tent->as_string()) : std::nullopt, c.tableTent) << c.tent;
    EXPECT_EQ(opened.at("serviceType").as_string(), enumName(c.service));
  }
}

TEST(KioskSession, ACartChangeVoidsAnUnpaidCheckButKeepsOneThatMayHoldMoney) {
  struct Case {
    const char* what;
    std::function<void(KioskFixture&)> leave; // leaves the open check with a payment of some state
    bool voided;
  };
  // A declined payment leaves nothing on the check, so it can be voided. A held answer or an
  // unknown outcome may mean money was taken, so the check is kept.
  const std::vector<Case> cases{
      {"declined", [](KioskFixture& f) { f.device.inner.addSteps({domain::SimulatedStep::DECLINE}); }, true},
      {"pending", [](KioskFixture& f) { f.device.inner.holdAnswers(true); }, false},
      {"unknown",
       [](KioskFixture& f) {
         f.device.inner.addSteps({domain::SimulatedStep::CRASH_AFTER_APPROVE});
         f.device.lostQueries = 1;
       },
       false},
  };
  for (const auto& c : cases) {
    KioskFixture f;
    auto& s = f.start();
    s.add(item(fallback::ayranId));
    c.leave(f);
    std::optional<sync::KioskPayment> answer;
    s.payByCard(PaymentType::CARD, std::nullopt, [&](sync::KioskPayment p) { answer = p; });
    f.host.settle();
    ASSERT_NE(s.check(), nullptr) << c.what;
    const std::string checkId = s.check()->id;
    ASSERT_EQ(s.check()->status, CheckStatus::OPEN) << c.what;

    // The add succeeds in every case; only the fate of the old check differs.
    ASSERT_TRUE(s.add(item(fallback::cheeseburgerId)).ok);
    EXPECT_EQ(s.checkState(checkId)->status, c.voided ? CheckStatus::VOIDED : CheckStatus::OPEN) << c.what;
    if (c.voided) {
      EXPECT_EQ(s.checkState(checkId)->voidReasonCode, "CART_CHANGED");
      EXPECT_EQ(s.check(), nullptr) << "the voided check is forgotten";
    }
    EXPECT_EQ(s.cart().size(), 2u) << c.what;
  }
}

TEST(KioskSession, ResetVoidsAnAbandonedCheckAndStartsOver) {
  KioskFixture f;
  auto& s = f.start();
  s.serviceType = ServiceType::DINE_IN;
  s.pickupName = "Ayşe";
  s.tableTent = "7";
  // These invoice details are expected on the check's customer once a payment begins.
  s.billing = boost::json::object{{"kind", "INDIVIDUAL"}, {"taxNumber", "12345678901"}, {"title", "Ayşe Yılmaz"}};
  s.add(item(fallback::ayranId));
  f.device.inner.addSteps({domain::SimulatedStep::DECLINE});
  EXPECT_EQ(f.pay().outcome.reason, "DECLINED");
  const std::string checkId = s.check()->id;
  EXPECT_TRUE(s.checkState(checkId)->customer) << "the invoice details went onto the check before the payment";

  // The reset voids the declined check and clears every guest field, which puts the service type
  // back to TAKEAWAY.
  s.reset();
  EXPECT_EQ(s.checkState(checkId)->status, CheckStatus::VOIDED);
  EXPECT_EQ(s.checkState(checkId)->voidReasonCode, "CUSTOMER_LEFT");
  EXPECT_EQ(s.check(), nullptr);
  EXPECT_TRUE(s.cart().empty());
  EXPECT_EQ(s.serviceType, ServiceType::TAKEAWAY);
  EXPECT_TRUE(s.pickupName.empty());
  EXPECT_TRUE(s.tableTent.empty());
  EXPECT_FALSE(s.billing);
}

TEST(KioskSession, CashAtTheCounterHandsOverASignedTokenAndAResetDoesNotVoidIt) {
  KioskFixture f;
  auto& s = f.start();
  s.pickupName = " Ali ";
  s.add(item(fallback::cheeseburgerId, 2));
  const auto cash = f.askCash();
  ASSERT_TRUE(cash.ok) << cash.message;
  // Two cheeseburgers at 17000 each come to 34000.
  EXPECT_EQ(cash.totalMinor, 34000);
  // The token expires 30 minutes after the simulated now.
  EXPECT_EQ(cash.expiresAt, formatInstant(f.time.now() + std::chrono::minutes(30)));
  EXPECT_EQ(s.checkState(cash.checkId)->status, CheckStatus::AWAITING_CASH_PAYMENT);
  EXPECT_TRUE(s.cart().empty()) << "the session starts over for the next guest";

  // A check waiting for cash at the counter survives a reset.
  s.reset();
  EXPECT_EQ(s.checkState(cash.checkId)->status, CheckStatus::AWAITING_CASH_PAYMENT);
  EXPECT_EQ(f.types(), (std::vector<std::string>{"CHECK_OPENED", "LINES_ADDED", "CASH_PAYMENT_REQUESTED"}));

  // The token is decoded with the same key and the current time. The resolver returns a catalogue
  // only for the fixture's version.
  const auto token = domain::decodeCashQr(
      cash.token, f.config().qrKey, [&](std::int64_t v) { return v == f.catalog->version ? f.catalog.get() : nullptr; }, f.time.now());
  EXPECT_EQ(token.checkId, cash.checkId);
  EXPECT_EQ(token.displayNumber, cash.displayNumber);
  // The name in the token is the trimmed one.
  EXPECT_EQ(token.pickupName, "Ali");
  ASSERT_EQ(token.items.size(), 1u);
  EXPECT_EQ(token.items.front().productId, fallback::cheeseburgerId);
  EXPECT_EQ(token.items.front().quantity, 2);
}
