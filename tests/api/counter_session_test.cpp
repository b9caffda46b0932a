// The counter's session, catalogue, guard and bridge-test methods over a booted counter whose hub
// never answers: each answers its record on the main path and the refusal a screen shows otherwise.
#include "api/counter_screen_methods.h"
#include "api/device_methods.h"
#include "catalog/fallback_catalog.h"
#include "counter_fixture.h"
#include "staff/pin_hash.h"

#include <gtest/gtest.h>

using namespace kuvel;
namespace json = boost::json;
using test::Counter;

namespace {

using test::kAyran;
using test::kSouffle;

// Wraps a product id in the item record that session.addItem takes.
json::object itemParams(const std::string& productId) { return {{"item", json::object{{"productId", productId}}}}; }

// Takes the first line, so callers use it right after their first addItem, when that line is the
// one just added.
std::string firstLineId(const json::object& answer) { return std::string(answer.at("check").at("lines").as_array().front().at("id").as_string()); }

// The roster the fixture writes to disk before boot. Both members share one fixed salt and 1000
// rounds, so signing in with 1111 gives the cashier and 1234 gives the manager.
json::array roster() {
  const std::array<std::uint8_t, 16> salt{7};
  auto member = [&](const char* id, const char* name, const char* role, const char* pin) {
    return json::object{{"userId", id}, {"fullName", name}, {"role", role}, {"pinHash", staff::pinHash(pin, salt, 1000)}};
  };
  return {member("user-cashier", "Ayşe Demir", "CASHIER", "1111"), member("user-manager", "Mehmet Yılmaz", "MANAGER", "1234")};
}

} // namespace

TEST(CounterSession, DetailsOfTheCurrentCheckAnswerTheCheckOrTheRefusal) {
  Counter counter;
  const auto added = counter.result("session.addItem", itemParams(kAyran));
  ASSERT_EQ(added.at("ok"), json::value(true)) << json::serialize(added);
  // Every case below runs against this one check, a single 30 ₺ ayran (3000 minor) that has been
  // sent to the kitchen.
  ASSERT_EQ(counter.result("session.sendToKitchen").at("ok"), json::value(true));

  // percentBp 1000 is 10 %, so 300 of 3000; comp takes the whole 3000. A payable with no lineIds
  // covers the whole check, so partial is false. The unknown line id is refused.
  const struct {
    const char* method;
    const char* params;
    const char* expected; // a fragment of the answer
  } cases[] = {
      {"session.kitchenNote", R"({"text":"Az buzlu"})", R"("text":"Az buzlu")"},
      {"session.kitchenNote", R"({"text":"   "})", R"("code":"NOTE_EMPTY")"},
      {"session.customer", R"({"customer":{"id":"c-1","fullName":"Deniz Yılmaz","phone":"05551112233","addresses":[{"id":"a-1","line":"Çiçek Sk. 3"},{"id":"a-2","line":"Gül Sk. 5"}]},"addressId":"a-2"})",
       R"("address":{"line":"Gül Sk. 5"})"},
      {"session.discountAmount", R"({"percentBp":1000})", R"("amountMinor":300)"},
      {"session.discountAmount", R"({"comp":true})", R"("amountMinor":3000)"},
      {"session.payable", "{}", R"("amountMinor":3000,"grossMinor":3000,"discountMinor":0,"partial":false)"},
      {"session.payable", R"({"lineIds":["no-such-line"]})", R"("code":"LINE_NOT_PAYABLE")"},
      {"session.openPayments", "{}", R"("payments":[])"},
      {"session.settle", "{}", R"("state":"NOTHING","closed":false)"},
  };
  // Each expected value is a substring of the serialised result, so the order of its keys matters
  // as well as their values.
  for (const auto& c : cases) {
    const auto text = json::serialize(counter.result(c.method, json::parse(c.params).as_object()));
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.method << " " << c.params << " answered " << text;
  }
  // A customer record without an id is rejected as a protocol error rather than a result record,
  // so ask is used to read its error code.
  EXPECT_EQ(counter.ask("session.customer", json::parse(R"({"customer":{"fullName":"Adsız"}})").as_object()).at("error").at("code"), "BAD_PARAMS");
}

TEST(CounterSession, AnEditedLineAnswersTheIdOfItsCopy) {
  Counter counter;
  const auto added = counter.result("session.addItem", itemParams(kAyran));
  const auto lineId = firstLineId(added);
  // Editing a line answers the id of a copy of that line. The copy must differ from the original
  // and carry quantityMilli 3000, which is 3 × 1000.
  const auto edited = counter.result("session.updateLine", {{"lineId", lineId}, {"quantity", 3}});
  ASSERT_EQ(edited.at("ok"), json::value(true)) << json::serialize(edited);
  const auto copy = edited.at("lineId").as_string();
  EXPECT_NE(copy, lineId);
  bool found = false;
  for (const auto& line : edited.at("check").at("lines").as_array()) {
    if (line.at("id") == copy) found = line.at("quantityMilli") == json::value(3000);
  }
  EXPECT_TRUE(found) << "the copy with the new quantity is on the check";
  // An unknown line id comes back as a result with ok false, not as a protocol error.
  EXPECT_EQ(counter.result("session.updateLine", {{"lineId", "no-such-line"}, {"quantity", 2}}).at("ok"), json::value(false));
}

TEST(CounterSession, AParkedSaleLeavesTheSessionAndComesBackOnce) {
  Counter counter;
  // Parking with no current check is refused with NO_CHECK.
  EXPECT_EQ(counter.result("session.park").at("code"), "NO_CHECK");
  counter.result("session.addItem", itemParams(kAyran));
  const auto parked = counter.result("session.park", {{"label", "Mavi ceket"}});
  ASSERT_EQ(parked.at("ok"), json::value(true)) << json::serialize(parked);
  EXPECT_EQ(parked.at("check").at("parked").at("label"), "Mavi ceket");
  // Once the check is parked it leaves the session, so session.state has no current check.
  EXPECT_TRUE(counter.result("session.state").at("check").is_null());
  const auto checkId = parked.at("check").at("id");

  const auto recalled = counter.result("session.recall", {{"checkId", checkId}});
  ASSERT_EQ(recalled.at("ok"), json::value(true)) << json::serialize(recalled);
  EXPECT_EQ(recalled.at("check").at("id"), checkId);
  // The recalled check may omit parked or carry it as null, and either passes.
  EXPECT_FALSE(recalled.at("check").as_object().contains("parked") && !recalled.at("check").at("parked").is_null());
  // A second recall of the same check is refused with NOT_PARKED, so a parked sale comes back only
  // once.
  EXPECT_EQ(counter.result("session.recall", {{"checkId", checkId}}).at("code"), "NOT_PARKED");
  EXPECT_EQ(counter.result("session.recall", {{"checkId", "nope"}}).at("message"), "Adisyon bulunamadı.");
}

TEST(CounterSession, DiscountsAreWeighedAgainstWhatTheyAreTakenOff) {
  Counter counter(roster());
  // The tests that follow turn on staff.approvals with offered before they expect a needsApproval
  // answer.
  ASSERT_EQ(counter.result("staff.signIn", {{"pin", "1111"}}).at("ok"), json::value(true)); // a cashier: 10 % alone
  // 1000 of 10000 is 10 %, within the cashier's own limit. 2000 of 10000 is 20 % and needs
  // approval. With no baseMinor, 2000 needs approval as well. The manager's PIN gives approvedBy,
  // while the cashier's own PIN does not approve.
  counter.result("staff.approvals", {{"offered", true}});
  const struct {
    const char* params;
    const char* expected;
  } guards[] = {
      {R"({"permission":"sale.discount","amountMinor":1000,"baseMinor":10000})", R"("ok":true)"},
      {R"({"permission":"sale.discount","amountMinor":2000,"baseMinor":10000})", R"("needsApproval":"sale.discount")"},
      {R"({"permission":"sale.discount","amountMinor":2000})", R"("needsApproval":"sale.discount")"},
      {R"({"permission":"sale.discount","amountMinor":2000,"baseMinor":10000,"approvingPin":"1234"})", R"("approvedBy":true)"},
      {R"({"permission":"sale.discount","amountMinor":2000,"baseMinor":10000,"approvingPin":"1111"})", R"("ok":false)"},
  };
  for (const auto& g : guards) {
    const auto text = json::serialize(counter.result("staff.guard", json::parse(g.params).as_object()));
    EXPECT_NE(text.find(g.expected), std::string::npos) << g.params << " answered " << text;
  }

  // 6 ₺ off the 30 ₺ ayran is 20 % of that line, though only 5 % of the 120 ₺ check.
  const auto ayran = firstLineId(counter.result("session.addItem", itemParams(kAyran)));
  counter.result("session.addItem", itemParams(kSouffle));
  const auto line = counter.result("session.discount", {{"lineId", ayran}, {"amountMinor", 600}, {"reasonCode", "OTHER"}});
  EXPECT_EQ(line.at("needsApproval"), "sale.discount") << json::serialize(line);
  const auto whole = counter.result("session.discount", {{"amountMinor", 600}, {"reasonCode", "OTHER"}});
  EXPECT_EQ(whole.at("ok"), json::value(true)) << json::serialize(whole);
}

TEST(CounterSession, APersonsDiscountsOnOneLineAreWeighedTogetherAndALineIsCompedOnce) {
  Counter counter(roster());
  ASSERT_EQ(counter.result("staff.signIn", {{"pin", "1111"}}).at("ok"), json::value(true)); // a cashier: 10 % alone
  counter.result("staff.approvals", {{"offered", true}});
  const auto souffle = firstLineId(counter.result("session.addItem", itemParams(kSouffle)));
  // Ayran was added second, so its line is the last one rather than the first.
  const auto ayran = std::string(counter.result("session.addItem", itemParams(kAyran)).at("check").at("lines").as_array().back().at("id").as_string());

  const json::object tenPercent{{"lineId", souffle}, {"percentBp", 1000}, {"reasonCode", "OTHER"}};
  // 10 % of the 9000 soufflé line is 900, within the cashier's limit. Repeating it would make
  // 1800, or 20 % of that line, so the second attempt needs approval. The third attempt, with the
  // manager's PIN, applies.
  EXPECT_EQ(counter.result("session.discount", tenPercent).at("ok"), json::value(true));
  const auto second = counter.result("session.discount", tenPercent);
  EXPECT_EQ(second.at("needsApproval"), "sale.discount") << "20 % of the line in all: " << json::serialize(second);
  auto approved = tenPercent;
  approved["approvingPin"] = "1234";
  const auto passed = counter.result("session.discount", approved);
  ASSERT_EQ(passed.at("ok"), json::value(true)) << json::serialize(passed);
  // Two 900 discounts were applied, the refused one added nothing, so the total is 12000 − 1800 =
  // 10200.
  EXPECT_EQ(passed.at("check").at("totals").at("totalMinor"), 12000 - 900 - 900);

  const json::object comp{{"lineId", ayran}, {"comp", true}, {"reasonCode", "IKRAM"}, {"approvingPin", "1234"}};
  ASSERT_EQ(counter.result("session.discount", comp).at("ok"), json::value(true));
  // Reads the current check straight from the session runtime and checks that only the ayran line
  // is marked comped.
  const auto ticket = api::ticketView(*counter.boot.saleRuntime()->session().current(), nullptr);
  for (const auto& line : ticket.lines) EXPECT_EQ(line.comped, line.lineId == ayran) << line.name;
  // Comping the same line again is refused with LINE_COMPED even though the manager's PIN is
  // given.
  EXPECT_EQ(counter.result("session.discount", comp).at("code"), "LINE_COMPED");
}

TEST(CounterSession, MoneyLeavesOnlyWithItsRightAndOnTheRecord) {
  Counter counter(roster());
  ASSERT_EQ(counter.result("staff.signIn", {{"pin", "1111"}}).at("ok"), json::value(true)); // a cashier may not refund
  counter.result("staff.approvals", {{"offered", true}});
  counter.result("session.addItem", itemParams(kAyran));

  const json::object onAccount{{"tenders", json::array{json::object{{"paymentType", "ON_ACCOUNT"}, {"amountMinor", 3000}, {"accountId", "0192f5a0-de30-7000-8000-00000000aa01"}}}}};
  // Nothing answers at the hub, so the account cannot be read. The charge is refused and no
  // payment reaches the check.
  const auto account = counter.result("session.pay", onAccount);
  EXPECT_EQ(account.at("ok"), json::value(false)) << "an account that cannot be read takes no charge";
  EXPECT_EQ(account.at("message"), "Cari okunamadı (internet bağlantısı gerekir).") << json::serialize(account);
  EXPECT_TRUE(counter.result("session.state").at("check").at("payments").as_array().empty());

  // What dropping does to the payments is the session's; here: who may, and that it is on record.
  const auto drop = counter.result("session.dropOpenPayments");
  // Dropping open payments is guarded by payment.refund, which the cashier lacks. With the
  // manager's PIN it goes through.
  EXPECT_EQ(drop.at("needsApproval"), "payment.refund") << json::serialize(drop);
  const auto dropped = counter.result("session.dropOpenPayments", {{"approvingPin", "1234"}});
  ASSERT_EQ(dropped.at("ok"), json::value(true)) << json::serialize(dropped);

  counter.result("counter.openDrawer");
  std::vector<std::string> logged;
  // Collects the messages of the sale runtime's pending device-log entries. The drop must be
  // logged along with its approver, and opening the drawer must be logged with the signed-in
  // cashier's name.
  for (const auto& entry : counter.boot.saleRuntime()->log()->pending(1000)) logged.push_back(entry.message);
  const auto has = [&](const std::string& text) {
    return std::any_of(logged.begin(), logged.end(), [&](const std::string& m) { return m.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(has("Açık ödemeler düşüldü")) << "the drop is on the device log";
  EXPECT_TRUE(has("onaylayan user-manager"));
  EXPECT_TRUE(has("Çekmece açıldı: Ayşe Demir"));
}

TEST(CounterSession, CancellingACheckNeedsTheRightOnlyOnceSomethingWentToTheKitchen) {
  Counter counter(roster());
  ASSERT_EQ(counter.result("staff.signIn", {{"pin", "1111"}}).at("ok"), json::value(true)); // a cashier may not cancel checks
  counter.result("staff.approvals", {{"offered", true}});

  counter.result("session.addItem", itemParams(kAyran));
  // Before anything goes to the kitchen the cashier may void the check alone. Once an item has
  // been sent, the void needs sale.void_check, and the manager's PIN grants it.
  const auto unsent = counter.result("session.voidCheck", {{"reasonCode", "OTHER"}});
  EXPECT_EQ(unsent.at("ok"), json::value(true)) << json::serialize(unsent);

  counter.result("session.addItem", itemParams(kAyran));
  counter.result("session.sendToKitchen");
  const auto sent = counter.result("session.voidCheck", {{"reasonCode", "OTHER"}});
  EXPECT_EQ(sent.at("needsApproval"), "sale.void_check") << json::serialize(sent);
  const auto approved = counter.result("session.voidCheck", {{"reasonCode", "OTHER"}, {"approvingPin", "1234"}});
  EXPECT_EQ(approved.at("ok"), json::value(true)) << json::serialize(approved);
}

TEST(CounterCatalog, TheMenuCarriesThisCountersPricesAndWhatCanBeOrdered) {
  Counter counter;
  const auto display = counter.result("catalog.display");
  ASSERT_EQ(display.at("ok"), json::value(true)) << json::serialize(display);
  // The hub address comes from the pairing record the fixture stores, even though nothing listens
  // there.
  EXPECT_EQ(display.at("hubUrl"), "http://127.0.0.1:1");
  EXPECT_FALSE(display.at("categories").as_array().empty());
  const json::object* ayran = nullptr;
  const json::object* combo = nullptr;
  for (const auto& product : display.at("products").as_array()) {
    if (product.at("id") == json::value(kAyran)) ayran = &product.as_object();
    if (product.at("productType") == "COMBO") combo = &product.as_object();
  }
  ASSERT_NE(ayran, nullptr);
  // Ayran is priced 3000 minor, the 30 ₺ of the built-in catalogue.
  EXPECT_EQ(ayran->at("priceMinor"), json::value(3000));
  EXPECT_EQ(ayran->at("orderable"), json::value(true));
  ASSERT_NE(combo, nullptr) << "menus come with the products";
  const auto& groups = display.at("optionGroups").as_object();
  // Each modifier group that the combo names must appear in the optionGroups map, keyed by
  // groupId.
  for (const auto& ref : combo->at("modifierGroups").as_array()) {
    EXPECT_TRUE(groups.contains(ref.at("groupId").as_string())) << "every group a product names is there";
  }
  EXPECT_EQ(counter.result("catalog.availability").at("soldOut"), json::array());
}

TEST(CounterMethods, WithoutACounterRuntimeEveryMethodSaysSo) {
  Counter counter;
  // Removing the pairing and rebooting leaves the boot with no sale runtime. Each method listed
  // below then answers a result record whose message says the counter is not configured.
  counter.store.remove("device:pairing");
  counter.boot.restart(false);
  counter.host.settle();
  ASSERT_EQ(counter.boot.saleRuntime(), nullptr);
  const std::pair<const char*, const char*> calls[] = {
      {"session.kitchenNote", R"({"text":"Acılı"})"},
      {"session.park", "{}"},
      {"session.recall", R"({"checkId":"c-1"})"},
      {"session.customer", R"({"customer":{"id":"m-1","fullName":"Ayşe Kaya"}})"},
      {"session.payable", "{}"},
      {"session.openPayments", "{}"},
      {"session.settle", "{}"},
      {"session.dropOpenPayments", "{}"},
      {"session.discountAmount", "{}"},
      {"catalog.display", "{}"},
      {"catalog.availability", "{}"},
  };
  for (const auto& [method, params] : calls) {
    EXPECT_EQ(counter.result(method, json::parse(params).as_object()).at("message"), "Kasa yapılandırılmamış") << method;
  }
}

TEST(DeviceBridgeTest, AsksTheBridgesInfoAndSaysWhatItFound) {
  Counter counter;
  api::addDeviceMethods(counter.api, counter.boot, counter.host, counter.store);
  // From here the host's relay answers instead of failing. Each case sets either the relayed
  // answer or a failure, and clears the recorded calls so that named returns only this case's
  // request.
  counter.host.failures.erase("http_request");
  const struct {
    const char* relayed; // what the host's relay answers; null: it fails
    const char* message;
    bool ok;
  } cases[] = {
      {R"({"status":200,"body":"{\"Connected\":true,\"SerialNo\":\"AV0123\"}"})", "Yazarkasa bağlı (AV0123)", true},
      {R"({"status":200,"body":"{\"Connected\":false,\"Message\":\"Port kapalı\"}"})", "Köprü çalışıyor, yazarkasa bağlı değil: Port kapalı", false},
      {R"({"status":200,"body":"bozuk"})", "Köprü çalışıyor, yazarkasa bağlı değil: ", false},
      {R"({"status":401,"body":""})", "Köprü yanıt verdi: HTTP 401", false},
      {nullptr, "Köprüye ulaşılamadı: bağlantı reddedildi", false},
  };
  for (const auto& c : cases) {
    counter.host.calls.clear();
    if (c.relayed) {
      counter.host.failures.erase("http_request");
      counter.host.answers["http_request"] = json::parse(c.relayed);
    } else {
      counter.host.failures["http_request"] = "bağlantı reddedildi";
    }
    const auto answer = counter.result("device.bridgeTest");
    EXPECT_EQ(answer.at("message"), c.message) << json::serialize(answer);
    EXPECT_EQ(answer.at("ok"), json::value(c.ok));
    const auto relayed = counter.host.named("http_request");
    ASSERT_EQ(relayed.size(), 1u);
    // The request goes to the configured bridgeUrl with /info appended, and carries the stored
    // token as a Bearer header. That token must never appear in the answer.
    EXPECT_EQ(relayed[0].args.at("request").at("url"), "http://127.0.0.1:8790/info") << "the counter's own bridge";
    EXPECT_EQ(relayed[0].args.at("request").at("headers").at("authorization"), "Bearer bridge-secret");
    EXPECT_EQ(json::serialize(answer).find("bridge-secret"), std::string::npos);
  }

  counter.host.calls.clear();
  // A bridgeUrl given in the call replaces the stored one, and its trailing slash is not doubled
  // before info. That request carries no authorization header, so the stored token is only ever
  // sent to its own bridge.
  counter.result("device.bridgeTest", {{"bridgeUrl", "http://192.168.1.20:8790/"}});
  const auto elsewhere = counter.host.named("http_request");
  ASSERT_EQ(elsewhere.size(), 1u);
  EXPECT_EQ(elsewhere[0].args.at("request").at("url"), "http://192.168.1.20:8790/info");
  EXPECT_FALSE(elsewhere[0].args.at("request").at("headers").as_object().contains("authorization")) << "the stored key stays with its bridge";
}
