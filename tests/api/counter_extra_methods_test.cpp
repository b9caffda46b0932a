// The counter's customer, pick-up, voucher and loyalty flows over a booted counter, with a hub that
// answers what each case gives it.
#include "api/counter_extra_methods.h"
#include "base/instant.h"
#include "catalog/fallback_catalog.h"
#include "counter_fixture.h"

#include <gtest/gtest.h>

using namespace kuvel;
namespace json = boost::json;
using test::Counter;

namespace {

using test::kAyran;

// A hub that records each request and answers with the status and body given for its path
// (query included); a path it has no answer for is not reached.
struct FakeHub {
  // Answers are keyed by the exact path with its encoded query, so a request with a differently
  // encoded query finds no answer.
  std::map<std::string, std::pair<int, std::string>> answers;
  std::vector<std::string> asked;
  // One body per request, kept in the same order as asked.
  std::vector<std::string> bodies;

  HubSend send() {
    return [this](const std::string& method, const std::string& path, const std::string& body, HubAnswered done) {
      asked.push_back(method + " " + path);
      bodies.push_back(body);
      const auto found = answers.find(path);
      // A path without an answer acts as an unreachable hub: done receives nothing.
      if (found == answers.end()) return done(std::nullopt);
      // The body text is parsed only when the request is made, so each case's string must be valid
      // JSON.
      done(HubAnswer{found->second.first, json::parse(found->second.second)});
    };
  }
};

// Runs a flow whose answer comes through `done`.
// What a flow answers, as the screen receives it.
template <class Flow> json::object answerOf(Flow flow) {
  // The missing marker stays if the flow does not call done before returning, so a late answer or
  // none at all shows in the test.
  json::object answer{{"missing", true}};
  // The given record is serialised through record_json, in the form the screen would receive.
  flow([&](auto given) { answer = api::record_json::write(given).as_object(); });
  return answer;
}

struct CounterWithCheck : Counter {
  domain::CashierSession& session() { return boot.saleRuntime()->session(); }

  CounterWithCheck() {
    // Adds one item by productId, so each test starts with a current check; the tests below treat
    // its due total as 3000 before any discount.
    api::addCounterExtraMethods(api, boot, host, store);
    const auto added = result("session.addItem", {{"item", json::object{{"productId", kAyran}}}});
    EXPECT_EQ(added.at("ok"), json::value(true)) << json::serialize(added);
  }
};

const char* const kCustomer =
    R"({"id":"c-1","fullName":"Ayşe Yılmaz","phone":"+905321234567","loyaltyPoints":340,
        "addresses":[{"id":"a-1","label":"Ev","line":"Bağdat Caddesi No: 112"}],"billing":null})";

} // namespace

// Minutes count from now. A clock time is taken as today unless it lies more than five minutes in
// the past, in which case it moves to tomorrow. An out-of-range time, no input or negative minutes
// give nothing.
TEST(CounterPickup, ClockTimesMoreThanFiveMinutesPastMeanTomorrow) {
  const TimePoint now = *parseInstant("2026-10-23T12:00:00Z"); // 15:00 in the store
  const struct {
    std::optional<std::int64_t> minutes;
    std::optional<std::string> at;
    std::optional<std::string> expected;
  } cases[] = {
      {15, std::nullopt, "2026-10-23T12:15:00.000Z"},
      {0, std::nullopt, "2026-10-23T12:00:00.000Z"},
      {std::nullopt, "16:30", "2026-10-23T13:30:00.000Z"},
      {std::nullopt, "14:56", "2026-10-23T11:56:00.000Z"}, // 4 minutes ago: today
      {std::nullopt, "14:50", "2026-10-24T11:50:00.000Z"}, // 10 minutes ago: tomorrow
      {std::nullopt, "25:00", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
      {-5, std::nullopt, std::nullopt},
  };
  // With now at 15:00 store time, 14:56 is 4 minutes past and stays today at 11:56 UTC; 14:50 is
  // 10 minutes past and moves to the next day at 11:50 UTC.
  for (const auto& c : cases) {
    const auto due = api::pickupInstant(now, c.minutes, c.at);
    // A failing case is labelled by its clock time, or by "minutes" when it uses minutes.
    EXPECT_EQ(due ? std::optional(formatInstant(*due)) : std::nullopt, c.expected) << c.at.value_or("minutes");
  }
}

TEST(CounterPickup, OpensATakeawayForTheCustomerWithItsTime) {
  CounterWithCheck counter;
  const TimePoint asked = counter.time.now();
  const auto opened = counter.result("session.pickup", json::parse(std::string(R"({"minutes":30,"customer":)") + kCustomer + "}").as_object());
  ASSERT_EQ(opened.at("ok"), json::value(true)) << json::serialize(opened);
  const auto& check = opened.at("check").as_object();
  EXPECT_EQ(check.at("pickupName"), "Ayşe Yılmaz");
  EXPECT_EQ(check.at("customer").at("customerId"), "c-1");
  const TimePoint due = *parseInstant(check.at("pickupAt").as_string()); // the fixture's clock moves while it waits
  // The due time is checked on both sides because the fixture's clock may move between reading
  // asked and handling the request.
  EXPECT_GE(due, asked + std::chrono::minutes(30));
  EXPECT_LE(due, counter.time.now() + std::chrono::minutes(30));
  // The pickup check is separate from the check with the added item, so its lines start empty.
  EXPECT_TRUE(check.at("lines").as_array().empty()) << "the started sale stays apart";

  // An impossible clock time is refused with the format message the screen shows.
  const auto refused = counter.result("session.pickup", json::parse(std::string(R"({"at":"9:99","customer":)") + kCustomer + "}").as_object());
  EXPECT_EQ(refused.at("message"), "Geçerli bir saat girin (SS:DD).");
}

// Each case gets a fresh counter. percentBp 1000 on a due of 3000 gives 3000 × 1000 / 10000 = 300
// off, leaving 2700. The last voucher's minSpendMinor of 20000 is above 3000, so it is refused and
// the total stays 3000.
TEST(CounterVoucher, RedeemsWhatTheHubKnowsAndAnswersEachRefusal) {
  const struct {
    int status;
    const char* body; // nullptr: the hub is not reached
    const char* expected;
  } cases[] = {
      {200, R"({"voucher":{"id":"v-1","code":"HC-1","status":"ACTIVE","percentBp":1000}})", R"("discountMinor":300)"},
      {0, nullptr, R"("message":"Hub'a ulaşılamıyor; çek şimdi kontrol edilemiyor")"},
      {404, R"({"message":"Kupon bulunamadı."})", R"("message":"Kupon bulunamadı.")"},
      {404, R"({})", R"("message":"Çek bulunamadı")"},
      {200, R"({"voucher":{"id":"v-2","code":"HC-2","status":"ACTIVE","amountMinor":5000,"minSpendMinor":20000}})", R"("ok":false)"},
  };
  for (const auto& c : cases) {
    CounterWithCheck counter;
    FakeHub hub;
    // A case without a body gets no answer, which is the unreachable-hub case.
    if (c.body) hub.answers["/v1/vouchers?code=HC-1"] = {c.status, c.body};
    const auto answer = answerOf([&](auto done) { api::redeemVoucher(counter.session(), hub.send(), "HC-1", done); });
    const auto text = json::serialize(answer);
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    const bool redeemed = answer.at("ok") == json::value(true);
    EXPECT_EQ(counter.session().current()->totals.dueMinor, redeemed ? 2700 : 3000) << text;
  }
}

// A second redemption of the same code on the same check is refused with VOUCHER_USED, and the 500
// off is applied only once: 3000 − 500 = 2500.
TEST(CounterVoucher, AVoucherOnlyCountsOncePerCheck) {
  CounterWithCheck counter;
  FakeHub hub;
  hub.answers["/v1/vouchers?code=HC-1"] = {200, R"({"voucher":{"id":"v-1","code":"HC-1","status":"ACTIVE","amountMinor":500}})"};
  auto redeem = [&] { return answerOf([&](auto done) { api::redeemVoucher(counter.session(), hub.send(), "HC-1", done); }); };
  ASSERT_EQ(redeem().at("ok"), json::value(true));
  EXPECT_EQ(redeem().at("code"), "VOUCHER_USED");
  EXPECT_EQ(counter.session().current()->totals.dueMinor, 2500);
}

TEST(CounterLoyalty, PointsAreRedeemedAgainstTheBalanceTheHubHolds) {
  CounterWithCheck counter;
  FakeHub hub;
  const auto customer = json::parse(kCustomer).as_object();
  ASSERT_EQ(counter.result("session.customer", {{"customer", customer}, {"addressId", "a-1"}}).at("ok"), json::value(true));
  // The customer search key expects the phone's plus sign percent-encoded as %2B.
  hub.answers["/v1/customers?phone=%2B905321234567"] = {200, std::string(R"({"customers":[)") + kCustomer + "]}"};

  const auto loyalty = answerOf([&](auto done) { api::loyaltyOf(counter.session(), hub.send(), done); });
  ASSERT_EQ(loyalty.at("known"), json::value(true)) << json::serialize(loyalty) << " asked " << hub.asked.back();
  EXPECT_EQ(loyalty.at("customerName"), "Ayşe Yılmaz");
  // The redeemable amount is set by the code under test; here it is only bounded between 1 and the
  // 340-point balance.
  const auto most = loyalty.at("redeemablePoints").as_int64();
  ASSERT_GT(most, 0);
  EXPECT_LE(most, 340);

  // One point more than offered is refused before anything changes.
  const auto tooMany = answerOf([&](auto done) { api::redeemPoints(counter.session(), hub.send(), most + 1, done); });
  EXPECT_EQ(tooMany.at("code"), "POINTS_INVALID");
  const auto redeemed = answerOf([&](auto done) { api::redeemPoints(counter.session(), hub.send(), most, done); });
  ASSERT_EQ(redeemed.at("ok"), json::value(true)) << json::serialize(redeemed);
  // The discount given must equal the redeemableMinor that loyaltyOf quoted.
  EXPECT_EQ(redeemed.at("discountMinor"), loyalty.at("redeemableMinor"));
  EXPECT_EQ(counter.session().current()->totals.dueMinor, 3000 - redeemed.at("discountMinor").as_int64());

  // The points just redeemed are not offered again while the hub still lists the old balance.
  const auto after = answerOf([&](auto done) { api::loyaltyOf(counter.session(), hub.send(), done); });
  // The fake hub still lists 340 points, so the lower figure shows that the counter subtracts what
  // this check has already redeemed.
  EXPECT_EQ(after.at("points").to_number<double>(), 340.0 - static_cast<double>(most));
  // 340 − most + 1 is one more than the remaining balance, so it is refused.
  const auto again = answerOf([&](auto done) { api::redeemPoints(counter.session(), hub.send(), 340 - most + 1, done); });
  EXPECT_EQ(again.at("code"), "POINTS_INVALID");

  // Without an answer from the hub, nothing is redeemed on the screen's word.
  hub.answers.clear();
  // With no answers from the hub, even a single point is refused.
  const auto offline = answerOf([&](auto done) { api::redeemPoints(counter.session(), hub.send(), 1, done); });
  EXPECT_EQ(offline.at("ok"), json::value(false));
}

TEST(CounterCustomers, SearchesByPhoneOrNameAndListsAccountsFirst) {
  FakeHub hub;
  hub.answers["/v1/customers?phone=05321234567"] = {200, std::string(R"({"customers":[)") + kCustomer + "]}"};
  hub.answers["/v1/accounts?q=Ay%C5%9Fe"] = {200, R"({"accounts":[{"id":"acc-1","title":"Ayşe Ltd.","customerId":"c-1"}]})"};
  hub.answers["/v1/customers?q=Ay%C5%9Fe"] = {200, std::string(R"({"customers":[)") + kCustomer + "]}"};

  // accounts decides whether the account search runs alongside the customer search.
  auto find = [&](const std::string& text, bool accounts) {
    return answerOf([&](auto done) { api::findCustomers(hub.send(), text, accounts, done); });
  };
  // Spaces are stripped from a phone-like query, and it goes to the phone search.
  EXPECT_EQ(find("0532 123 45 67", false).at("customers").as_array().size(), 1u);
  EXPECT_EQ(hub.asked.back(), "GET /v1/customers?phone=05321234567");

  // Non-ASCII text goes percent-encoded as UTF-8 bytes in q; a customer already reached through an
  // account's customerId is left out of customers.
  const auto both = find("Ayşe", true);
  EXPECT_EQ(both.at("accounts").as_array().size(), 1u);
  EXPECT_TRUE(both.at("customers").as_array().empty()) << "the customer is already listed as its account";

  hub.answers.erase("/v1/accounts?q=Ay%C5%9Fe");
  // When the account search gets no answer, customers are still listed and accountsMessage
  // explains why accounts are missing.
  const auto withoutAccounts = find("Ayşe", true);
  EXPECT_EQ(withoutAccounts.at("accountsMessage"), "Cariler okunamadı (internet bağlantısı gerekir).");
  EXPECT_EQ(withoutAccounts.at("customers").as_array().size(), 1u);
}

TEST(CounterCustomers, SavingTellsWhyItFailed) {
  FakeHub hub;
  const auto customer = json::parse(kCustomer).as_object();
  auto save = [&] { return answerOf([&](auto done) { api::saveCustomer(hub.send(), customer, done); }); };
  // Three outcomes in turn: no hub answer, a 422 with an empty body that gives the generic
  // message, and a 200 that returns the saved customer.
  EXPECT_EQ(save().at("message"), "Hub'a ulaşılamadı; müşteri kaydedilemedi.");
  hub.answers["/v1/customers"] = {422, R"({})"};
  EXPECT_EQ(save().at("message"), "Kaydedilemedi");
  hub.answers["/v1/customers"] = {200, std::string(R"({"customer":)") + kCustomer + "}"};
  EXPECT_EQ(save().at("customer").at("id"), "c-1");
}

// Over is balance + amount − limit: 128450 + 72050 = 200500 is 500 over 200000 and takes WARN,
// while 128450 + 71550 lands exactly on the limit and passes. With no limit, or with NONE, these
// charges pass. A credit balance of −15000 plus 20000 is 5000, within 10000.
TEST(CounterAccount, ChargesWithinTheRiskLimitPassAndBeyondItTakeTheAccountsAction) {
  const struct {
    std::int64_t balance;
    std::optional<std::int64_t> limit;
    const char* action;
    std::int64_t amount;
    const char* expected;
    std::int64_t over;
  } cases[] = {
      {128450, 200000, "WARN", 72050, "WARN", 500}, // 500 over the limit
      {128450, 200000, "WARN", 71550, "PASS", 0},   // exactly at the limit
      {0, 100000, "BLOCK", 100500, "BLOCK", 500},
      {500000, std::nullopt, "BLOCK", 1000, "PASS", 0},
      {500000, 100000, "NONE", 1000, "PASS", 0},
      {-15000, 10000, "BLOCK", 20000, "PASS", 0}, // a credit balance takes from the charge
  };
  for (const auto& c : cases) {
    const auto risk = api::accountRisk(c.balance, c.limit, c.action, c.amount);
    EXPECT_EQ(risk.action, c.expected) << c.balance << " + " << c.amount;
    EXPECT_EQ(risk.overMinor, c.over) << c.balance << " + " << c.amount;
  }
}

TEST(CounterAccount, ReadsTheAccountFromTheHubAndKeepsItsIdentifierOutOfOtherPaths) {
  FakeHub hub;
  hub.answers["/v1/accounts/0192f5a0-de30-7000-8000-00000000aa01"] = {200, R"({"id":"acc-1","title":"Şahin Mimarlık","balanceMinor":128450,"riskLimitMinor":200000,"riskAction":"WARN"})"};
  const auto charged = answerOf([&](auto done) { api::accountCharge(hub.send(), "0192f5a0-de30-7000-8000-00000000aa01", 72050, done); });
  EXPECT_EQ(charged.at("risk"), "WARN");
  EXPECT_EQ(charged.at("overMinor"), 500);
  EXPECT_EQ(charged.at("account").at("title"), "Şahin Mimarlık");

  // An identifier that looks like a path is refused before any request, so only the first call
  // reached the hub.
  const auto sneaky = answerOf([&](auto done) { api::accountCharge(hub.send(), "../print", 100, done); });
  EXPECT_EQ(sneaky.at("ok"), json::value(false));
  EXPECT_EQ(hub.asked.size(), 1u) << "nothing was sent for a path-like identifier";
}

TEST(CounterOrderSlip, TheHubPrintsEachCopyAndOnlyLaterCopiesOfAnAutomaticPrintAreReprints) {
  FakeHub hub;
  hub.answers["/v1/print"] = {200, "{}"};
  // Two copies mean two requests: the first body carries no reprint field, and the second has
  // reprint true because the print was automatic.
  const auto printed = answerOf([&](auto done) { api::printSlipOnHub(hub.send(), "check-1", "printer-7", 2, true, done); });
  EXPECT_EQ(printed.at("message"), "Adisyon yazıcıya gönderildi (2 kopya)");
  ASSERT_EQ(hub.bodies.size(), 2u);
  EXPECT_EQ(json::parse(hub.bodies[0]), json::parse(R"({"slipType":"ORDER_SLIP","checkId":"check-1","printerId":"printer-7"})"));
  EXPECT_EQ(json::parse(hub.bodies[1]).at("reprint"), json::value(true));

  hub.bodies.clear();
  // A single manual print gets the message without a copy count and no reprint field.
  const auto byHand = answerOf([&](auto done) { api::printSlipOnHub(hub.send(), "check-1", std::nullopt, 1, false, done); });
  EXPECT_EQ(byHand.at("message"), "Adisyon yazıcıya gönderildi");
  EXPECT_FALSE(json::parse(hub.bodies.at(0)).as_object().contains("reprint"));
}

TEST(CounterOrderSlip, EachHubRefusalHasItsOwnText) {
  const struct {
    int status;
    const char* body; // nullptr: the hub is not reached
    const char* expected;
  } cases[] = {
      {0, nullptr, "Mağaza sunucusuna ulaşılamadı; adisyon yazdırılamadı."},
      {404, R"({"error":"NOT_FOUND","message":"Adisyon yok"})", "Adisyon mağaza sunucusunda henüz yok; birkaç saniye sonra yeniden deneyin."},
      {409, R"({"error":"NO_PRINTER","message":"Yazıcı yok"})", "Bu kasaya yazıcı seçilmemiş: Ayarlar → Yazıcı ya da panel → Yazıcılar ve fişler."},
      {500, R"({})", "Adisyon yazdırılamadı."},
  };
  for (const auto& c : cases) {
    FakeHub hub;
    if (c.body) hub.answers["/v1/print"] = {c.status, c.body};
    // Three copies are asked for, yet a refusal of the first stops the rest.
    const auto answer = answerOf([&](auto done) { api::printSlipOnHub(hub.send(), "check-1", std::nullopt, 3, false, done); });
    EXPECT_EQ(answer.at("message"), c.expected);
    EXPECT_EQ(hub.asked.size(), 1u) << "no further copy after a refusal";
  }
}
