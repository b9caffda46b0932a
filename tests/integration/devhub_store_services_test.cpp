// The development hub's store services over real signed HTTP: floor plan, customers, cash shifts,
// vouchers, customer accounts and fiscal departments, each with its demo contents and refusals.
#include "catalog/catalog.h"
#include "catalog/catalog_write.h"
#include "printing/store_printing.h"
#include "support/devhub_fixture.h"

#include <gtest/gtest.h>

using namespace kuvel;
using kuvel::test::Device;
using kuvel::test::Hub;
namespace json = boost::json;

namespace {

// Each test gets a fresh Hub and POS device, so every test starts from the demo store contents.
struct StoreServices : ::testing::Test {
  Hub hub;
  Device pos{hub, "POS"};

  // GET sends an empty body, which is still signed.
  json::value get(const std::string& path, int* status = nullptr) { return pos.signedCall("GET", path, "", status); }
  json::value post(const std::string& path, const json::value& body, int* status = nullptr) {
    return pos.signedCall("POST", path, json::serialize(body), status);
  }
  // A refused post answers 400 with `message` and leaves what `path` shows unchanged.
  void expectRefused(const std::string& route, const json::value& body, const std::string& message, const std::string& shown) {
    // The snapshot is taken before posting, so the comparison afterwards proves the refusal left
    // that view unchanged.
    const auto before = get(shown);
    int status = 0;
    EXPECT_EQ(post(route, body, &status).at("message"), json::value(message)) << json::serialize(body);
    EXPECT_EQ(status, 400);
    EXPECT_EQ(get(shown), before);
  }
};

// Returns a pointer into `floor`'s tables array for the first table with that exact name, or
// nullptr when none has it. The pointer is valid only while `floor` is alive and unchanged.
const json::value* tableNamed(const json::value& floor, const std::string& name) {
  for (const auto& table : floor.at("tables").as_array())
    if (table.at("name").as_string() == name) return &table;
  return nullptr;
}

} // namespace

TEST_F(StoreServices, FloorPlanHasTheDemoAreasAndTakesRunsOfTables) {
  auto floor = get("/v1/floor");
  ASSERT_EQ(floor.at("areas").as_array().size(), 2u);
  EXPECT_EQ(floor.at("areas").at(0).at("name"), "Salon");
  EXPECT_EQ(floor.at("areas").at(1).at("name"), "Bahçe");
  EXPECT_EQ(floor.at("tables").as_array().size(), 12u);
  const std::string garden(floor.at("areas").at(1).at("id").as_string());

  int status = 0;
  // A run names its tables from the prefix and consecutive numbers: from 10 with count 3 makes
  // B10, B11 and B12 in the garden.
  post("/v1/floor/tables", {{"areaId", garden}, {"prefix", "B"}, {"from", 10}, {"count", 3}}, &status);
  EXPECT_EQ(status, 200);
  floor = get("/v1/floor");
  ASSERT_NE(tableNamed(floor, "B12"), nullptr);
  // No seats were given, so each table of the run gets 4.
  EXPECT_EQ(tableNamed(floor, "B12")->at("seats"), 4) << "seats default to 4";
  EXPECT_EQ(tableNamed(floor, "B12")->at("areaId").as_string(), garden);

  // A run from 12 collides with B12, so it is refused with 409, and B13, the run's other table, is
  // not added either.
  EXPECT_EQ(post("/v1/floor/tables", {{"areaId", garden}, {"prefix", "B"}, {"from", 12}, {"count", 2}}, &status).at("message"), "Bu bölümde B12 adlı masa zaten var");
  EXPECT_EQ(status, 409);
  EXPECT_EQ(tableNamed(get("/v1/floor"), "B13"), nullptr) << "a refused run adds none of its tables";

  // Posting to `/v1/floor/table` with an existing id edits that table: it is renamed, given 8
  // seats and made inactive.
  const std::string tableId(tableNamed(floor, "B12")->at("id").as_string());
  post("/v1/floor/table", {{"id", tableId}, {"areaId", garden}, {"name", "Çardak"}, {"seats", 8}, {"sortOrder", 1}, {"isActive", false}}, &status);
  EXPECT_EQ(status, 200);
  floor = get("/v1/floor");
  const auto* renamed = tableNamed(floor, "Çardak");
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(renamed->at("seats"), 8);
  EXPECT_EQ(renamed->at("isActive"), false);

  // The area name is trimmed before it is stored.
  const auto made = post("/v1/floor/area", {{"name", "  Teras "}, {"sortOrder", 3}, {"isActive", true}}, &status);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(get("/v1/floor").at("areas").at(2), json::value({{"id", made.at("id")}, {"name", "Teras"}, {"sortOrder", 3}, {"isActive", true}}));

  // Refused: a count of 0, a blank area name, and seats given as a string.
  expectRefused("/v1/floor/tables", {{"areaId", garden}, {"prefix", "B"}, {"from", 1}, {"count", 0}}, "Masa sayısı 1–100 olmalı", "/v1/floor");
  expectRefused("/v1/floor/area", {{"name", " "}}, "Bölüm adı 1–40 karakter olmalı", "/v1/floor");
  expectRefused("/v1/floor/table", {{"areaId", garden}, {"name", "X"}, {"seats", "4"}}, "Kişi sayısı 1–50 olmalı", "/v1/floor");
}

TEST_F(StoreServices, TheCatalogueCarriesTheFloorPlanAndPrintingSetupAndFollowsTheirChanges) {
  // Fetches the package, parses its body and returns the version together with the parsed catalog.
  // EXPECT_NE is used because ASSERT cannot be used in a lambda that returns a value.
  auto catalogue = [&] {
    const auto package = get("/v1/catalog");
    auto read = readCatalog(std::string(package.at("body").as_string()));
    EXPECT_NE(read, nullptr);
    return std::make_pair(package.at("version").as_int64(), read);
  };
  const auto [version, first] = catalogue();
  ASSERT_TRUE(first->floorPlan.is_array());
  ASSERT_EQ(first->floorPlan.as_array().size(), 2u);
  EXPECT_EQ(first->floorPlan.at(0).at("name"), "Salon");
  // Salon holds 8 of the 12 demo tables, so the garden has 4 and reaches 5 after one more.
  EXPECT_EQ(first->floorPlan.at(0).at("tables").as_array().size(), 8u);
  // Reads the printing setup from the catalog JSON, the way a device's slips read it, to check
  // store and table names.
  const auto slips = printing::readStorePrinting(catalogJson(*first)); // as a device's slips read it
  EXPECT_EQ(slips.storeName, "Kuvel Demo Kafe");
  const std::string tableId(first->floorPlan.at(0).at("tables").at(0).at("id").as_string());
  EXPECT_EQ(slips.tableNames.at(tableId), "Masa 1");
  // Fetching again without changes gives the same version.
  EXPECT_EQ(catalogue().first, version) << "nothing changed, nothing published";

  const std::string garden(first->floorPlan.at(1).at("id").as_string());
  // One floor change (table B10) and one station change follow, and each publishes a new version.
  post("/v1/floor/tables", {{"areaId", garden}, {"prefix", "B"}, {"from", 10}, {"count", 1}});
  int status = 0;
  post("/v1/printing/station", {{"name", "Soğuk Mutfak"}, {"stationType", "PREP"}, {"routeIds", json::array()}, {"outputMode", "PRINTER"}, {"readyOnPrint", false}}, &status);
  ASSERT_EQ(status, 200);
  const auto [later, changed] = catalogue();
  EXPECT_EQ(later, version + 2) << "each change is published under the next version";
  EXPECT_EQ(changed->floorPlan.at(1).at("tables").as_array().size(), 5u);
  // A station whose output mode is PRINTER is published with `screen` false.
  bool printerOnly = false;
  for (const auto& station : changed->printing.at("stations").as_array())
    if (station.at("name") == "Soğuk Mutfak") printerOnly = station.at("screen") == json::value(false);
  EXPECT_TRUE(printerOnly) << json::serialize(changed->printing);
}

TEST_F(StoreServices, CustomersAreFoundByAnyOfTheirPhonesOrByNameAndSavedWithinTheirLimits) {
  // Lookup matches any of the customer's phones, not only the main one.
  const auto byPhone = get("/v1/customers?phone=05339876543").at("customers");
  ASSERT_EQ(byPhone.as_array().size(), 1u);
  EXPECT_EQ(byPhone.at(0).at("fullName"), "Mehmet Demir");
  EXPECT_EQ(get("/v1/customers?phone=02165554433").at("customers").at(0).at("fullName"), "Mehmet Demir") << "found by another phone";
  // %2B is "+", so the phone is searched in its international form.
  EXPECT_EQ(get("/v1/customers?phone=%2B905441112233").at("customers").at(0).at("loyaltyPoints"), 1200);
  const auto byName = get("/v1/customers?q=%C5%9Fah%C4%B0n").at("customers"); // "şahİn": Turkish case rules
  ASSERT_EQ(byName.as_array().size(), 1u);
  EXPECT_EQ(byName.at(0).at("billing").at("taxOffice"), "Kadıköy");

  // The name has surrounding spaces on purpose, to show that saving trims it.
  const json::object customer{{"id", "0192f5a0-de30-7000-8000-0000000f0001"},
                              {"fullName", "  Selin Aydın "},
                              {"phone", "+905551112233"},
                              {"otherPhones", {"+905551112234"}},
                              {"email", "selin@example.com.tr"},
                              {"addresses", {{{"id", "a1"}, {"label", "Ev"}, {"line", "Yeldeğirmeni Sokak No: 4"}, {"city", "İstanbul"}}}},
                              {"billing", {{"kind", "INDIVIDUAL"}, {"taxNumber", "10000000146"}, {"title", "Selin Aydın"}, {"email", "selin@example.com.tr"}}},
                              {"notes", nullptr}};
  int status = 0;
  // Saving trims `fullName` and fills in `marketingConsent` false and `loyaltyPoints` 0, which
  // were not sent.
  const auto saved = post("/v1/customers", customer, &status).at("customer");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(saved.at("fullName"), "Selin Aydın");
  EXPECT_EQ(saved.at("marketingConsent"), false);
  EXPECT_EQ(saved.at("loyaltyPoints"), 0);
  // Searching the other phone without its "+90" still finds the new customer by id.
  EXPECT_EQ(get("/v1/customers?phone=5551112234").at("customers").at(0).at("id"), customer.at("id"));

  // `value` is parsed as JSON and put in place of `field`.
  struct Case {
    const char* field;
    const char* value; // JSON
    const char* message;
  };
  const std::vector<Case> cases = {
      {"fullName", R"("A")", "Ad soyad 2–120 karakter olmalı"},
      {"phone", R"("123456")", "Telefon 7–20 karakter olmalı"},
      {"otherPhones", R"(["1","2","3","4","5","6"])", "En çok 5 ek telefon girilebilir"},
      {"email", R"("selin@")", "E-posta adresi geçersiz"},
      {"addresses", R"([{"id":"a1","line":"No"}])", "Adres 3–300 karakter olmalı"},
      {"billing", R"({"kind":"COMPANY","taxNumber":"12345","title":"Firma"})", "Vergi / T.C. kimlik numarası 10 ya da 11 rakam olmalı"},
      {"billing", R"({"kind":"COMPANY","taxNumber":"1234567890","title":"F"})", "Fatura unvanı 2–200 karakter olmalı"},
      {"marketingConsent", R"("evet")", "Kampanya izni evet/hayır olmalı"},
  };
  // Each case breaks one field of the otherwise valid customer, and the phone search must show the
  // saved customer unchanged.
  for (const auto& c : cases) {
    auto changed = customer;
    changed[c.field] = json::parse(c.value);
    expectRefused("/v1/customers", changed, c.message, "/v1/customers?phone=5551112233");
  }
  // 501 characters, one over the notes limit.
  auto longNotes = customer;
  longNotes["notes"] = std::string(501, 'n');
  expectRefused("/v1/customers", longNotes, "Not en çok 500 karakter olmalı", "/v1/customers?phone=5551112233");
  auto tooManyAddresses = customer;
  // Eleven addresses, one more than allowed.
  tooManyAddresses["addresses"] = json::array(11, json::object{{"id", "a"}, {"line", "Moda Caddesi 1"}});
  expectRefused("/v1/customers", tooManyAddresses, "En çok 10 adres girilebilir", "/v1/customers?phone=5551112233");
}

TEST_F(StoreServices, ShiftExpectsFloatCashTakingsAndMovementsAndComparesTheCount) {
  int status = 0;
  EXPECT_TRUE(get("/v1/shifts/current").at("shift").is_null());
  // A movement with no open shift is a conflict (409).
  EXPECT_EQ(post("/v1/shifts/movement", {{"kind", "PAY_IN"}, {"amountMinor", 100}, {"reason", "Bozuk para"}}, &status).at("message"), "Açık vardiya yok");
  EXPECT_EQ(status, 409);
  const auto opened = post("/v1/shifts/open", {{"userId", "u-1"}, {"openingFloatMinor", 50000}, {"businessDate", "2026-12-12"}}, &status).at("shift");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(opened.at("openingFloatMinor"), 50000);
  // A second open while a shift is open is also a conflict.
  EXPECT_EQ(post("/v1/shifts/open", {{"openingFloatMinor", 0}, {"businessDate", "2026-12-12"}}, &status).at("message"), "Vardiya zaten açık");
  EXPECT_EQ(status, 409);

  // A cash sale of 12500 captured, a card sale, and a cash refund of 2000.
  auto& f = *pos.factory;
  // The cash sale p1 is captured, p2 is a card sale, the cash p3 is only started and never
  // captured, and 2000 of p1 is refunded in cash.
  pos.upload({f.create("c1", "PAYMENT_STARTED", {{"paymentId", "p1"}, {"paymentMethodId", "cash"}, {"paymentType", "CASH"}, {"amountMinor", 12500}, {"tenderedMinor", 20000}}),
              f.create("c1", "PAYMENT_CAPTURED", {{"paymentId", "p1"}}),
              f.create("c2", "PAYMENT_STARTED", {{"paymentId", "p2"}, {"paymentMethodId", "card"}, {"paymentType", "CARD"}, {"amountMinor", 9900}}),
              f.create("c2", "PAYMENT_CAPTURED", {{"paymentId", "p2"}}),
              f.create("c3", "PAYMENT_STARTED", {{"paymentId", "p3"}, {"paymentMethodId", "cash"}, {"paymentType", "CASH"}, {"amountMinor", 7000}}),
              f.create("c1", "REFUND_ISSUED", {{"paymentId", "r1"}, {"refundedPaymentId", "p1"}, {"amountMinor", 2000}, {"paymentType", "CASH"}})});

  // The reason is trimmed when stored, as the first movement shows.
  post("/v1/shifts/movement", {{"kind", "PAY_OUT"}, {"amountMinor", 3000}, {"reason", " Ekmek alındı "}}, &status);
  const auto moved = post("/v1/shifts/movement", {{"kind", "PAY_IN"}, {"amountMinor", 1000}, {"reason", "Bozuk para"}}, &status).at("shift");
  ASSERT_EQ(moved.at("movements").as_array().size(), 2u);
  EXPECT_EQ(moved.at("movements").at(0).at("reason"), "Ekmek alındı");
  // Refused: an amount of 0, and a reason that is too short once trimmed.
  expectRefused("/v1/shifts/movement", {{"kind", "PAY_OUT"}, {"amountMinor", 0}, {"reason", "Sıfır"}}, "Tutar 0,01–1.000.000 ₺ olmalı", "/v1/shifts/current");
  expectRefused("/v1/shifts/movement", {{"kind", "PAY_OUT"}, {"amountMinor", 10}, {"reason", " x "}}, "Neden 2–120 karakter olmalı", "/v1/shifts/current");
  // Refused: 300 is not a known denomination, and a count of 100001 is over its limit.
  expectRefused("/v1/shifts/close", {{"breakdown", {{"300", 1}}}}, "Bilinmeyen küpür: 300", "/v1/shifts/current");
  expectRefused("/v1/shifts/close", {{"breakdown", {{"100", 100001}}}}, "Küpür adedi 0–100000 olmalı", "/v1/shifts/current");

  // Breakdown keys are denominations in minor units: 3×20000 + 2×50 + 1×5 + 0×10 = 60105.
  const auto closed = post("/v1/shifts/close", {{"userId", "u-2"}, {"breakdown", {{"20000", 3}, {"50", 2}, {"5", 1}, {"10", 0}}}}, &status).at("shift");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(closed.at("countedMinor"), 60105);
  // 50000 float + 12500 captured cash − 2000 cash refund − 3000 pay-out + 1000 pay-in = 58500. The
  // card sale and the uncaptured p3 are left out.
  EXPECT_EQ(closed.at("expectedMinor"), 50000 + 12500 - 2000 - 3000 + 1000) << "only captured cash counts";
  // Counted minus expected: 60105 − 58500 = 1605 over.
  EXPECT_EQ(closed.at("differenceMinor"), 60105 - 58500);
  // The denomination with a count of 0 is dropped from the stored breakdown.
  EXPECT_EQ(closed.at("breakdown"), json::parse(R"({"20000":3,"50":2,"5":1})"));
  EXPECT_EQ(closed.at("closedByUserId"), "u-2");
  EXPECT_TRUE(get("/v1/shifts/current").at("shift").is_null());
}

TEST_F(StoreServices, VouchersAreAnsweredByCodeWithTheirState) {
  int status = 0;
  // A lowercase code finds the voucher, so codes match regardless of case.
  EXPECT_EQ(get("/v1/vouchers?code=hc-2026-yzde-10").at("voucher").at("percentBp"), 1000);
  EXPECT_EQ(get("/v1/vouchers?code=HC-2026-TTR5-50").at("voucher").at("amountMinor"), 5000);
  EXPECT_EQ(get("/v1/vouchers?code=HC-2026-KMNP-01").at("voucher").at("status"), "REDEEMED");
  // An expired voucher is still answered, and its `validTo` lies in the past.
  const auto expired = get("/v1/vouchers?code=HC-2025-ESK1-00").at("voucher");
  EXPECT_LT(*parseInstant(expired.at("validTo").as_string()), std::chrono::system_clock::now());
  EXPECT_EQ(get("/v1/vouchers?code=HC-0000-0000-00", &status).at("message"), "Çek bulunamadı");
  EXPECT_EQ(status, 404);
  get("/v1/vouchers", &status);
  EXPECT_EQ(status, 400);

  // Issued at one sale, then redeemed at another.
  auto& f = *pos.factory;
  // An uploaded VOUCHER_ISSUED event makes the voucher answerable as ACTIVE, with exactly the
  // fields shown.
  pos.upload({f.create("c1", "VOUCHER_ISSUED", {{"voucherId", "v9"}, {"code", "HC-ABCD-EFGH-JK"}, {"amountMinor", 1500}, {"validTo", "2099-01-01T00:00:00Z"}})});
  EXPECT_EQ(get("/v1/vouchers?code=HC-ABCD-EFGH-JK").at("voucher"),
            json::parse(R"({"id":"v9","code":"HC-ABCD-EFGH-JK","status":"ACTIVE","validTo":"2099-01-01T00:00:00Z","amountMinor":1500})"));
  // A later VOUCHER_REDEEMED event turns its status to REDEEMED.
  pos.upload({f.create("c2", "VOUCHER_REDEEMED", {{"voucherId", "v9"}, {"code", "HC-ABCD-EFGH-JK"}, {"amountMinor", 1500}})});
  EXPECT_EQ(get("/v1/vouchers?code=HC-ABCD-EFGH-JK").at("voucher").at("status"), "REDEEMED");
}

TEST_F(StoreServices, AccountCollectionsArePostedOnceAndReversedOnce) {
  const std::string company = "0192f5a0-de30-7000-8000-000000000a01";
  // The name search finds the demo company account.
  EXPECT_EQ(get("/v1/accounts?q=%C5%9Fahin").at("accounts").at(0).at("id").as_string(), company);
  auto account = get("/v1/accounts/" + company);
  // The demo balance is 128450, spread over three open items.
  EXPECT_EQ(account.at("balanceMinor"), 128450);
  EXPECT_EQ(account.at("riskLimitMinor"), 200000);
  EXPECT_EQ(account.at("openItems").as_array().size(), 3u);

  const json::object collect{{"id", "0192f5a0-0000-7000-8000-0000000c0001"}, {"accountId", company}, {"amountMinor", 50000}, {"method", "CASH"}, {"receiptNo", "F-12"}};
  int status = 0;
  const auto first = post("/v1/accounts/collect", collect, &status);
  EXPECT_EQ(status, 200);
  // 128450 − 50000 = 78450.
  EXPECT_EQ(first.at("balanceMinor"), 78450);
  // Posting the same id again returns the first answer instead of collecting a second time.
  EXPECT_EQ(post("/v1/accounts/collect", collect), first) << "the same id answers the first result";
  account = get("/v1/accounts/" + company);
  EXPECT_EQ(account.at("balanceMinor"), 78450) << "and changes nothing";
  // The two remaining items, 43950 + 34500, add up to the 78450 balance.
  EXPECT_EQ(account.at("openItems"), json::parse(R"([{"documentNo":"ADS-2026-000457","date":"2026-12-03","amountMinor":43950},
                                                    {"documentNo":"ADS-2026-000503","date":"2026-12-09","amountMinor":34500}])"))
      << "the oldest debts are paid first";

  // A PAYMENT raises the balance: 78450 + 1000 = 79450.
  const auto paid = post("/v1/accounts/pay", {{"id", "0192f5a0-0000-7000-8000-0000000c0002"}, {"accountId", company}, {"amountMinor", 1000}, {"note", "Avans"}}, &status);
  EXPECT_EQ(paid.at("kind"), "PAYMENT");
  EXPECT_EQ(paid.at("balanceMinor"), 79450);
  const auto moves = get("/v1/accounts/moves").at("moves");
  ASSERT_EQ(moves.as_array().size(), 2u);
  EXPECT_EQ(moves.at(1).at("documentNo"), first.at("documentNo"));
  EXPECT_EQ(moves.at(1).at("reversible"), true);

  const json::object reverse{{"documentId", collect.at("id")}, {"reason", "Yanlış tutar"}, {"by", "Ayşe"}};
  // Reversing the 50000 collection restores it: 79450 + 50000 = 129450.
  EXPECT_EQ(post("/v1/accounts/reverse", reverse, &status).at("balanceMinor"), 129450);
  // A second reversal of the same document is a conflict and leaves the balance unchanged.
  EXPECT_EQ(post("/v1/accounts/reverse", reverse, &status).at("message"), "Bu belge zaten geri alınmış");
  EXPECT_EQ(status, 409);
  EXPECT_EQ(get("/v1/accounts/" + company).at("balanceMinor"), 129450);
  EXPECT_EQ(get("/v1/accounts/moves").at("moves").at(1).at("cancelReason"), "Yanlış tutar");

  auto bad = collect;
  bad["id"] = "0192f5a0-0000-7000-8000-0000000c0003";
  // 100000000001 minor units is above the upper bound.
  bad["amountMinor"] = 100000000001;
  expectRefused("/v1/accounts/collect", bad, "Tutar 0,01–1.000.000.000 ₺ olmalı", "/v1/accounts/" + company);
  bad["amountMinor"] = 100;
  bad["method"] = "CHEQUE";
  expectRefused("/v1/accounts/collect", bad, "Tahsilat şekli nakit ya da kart olmalı", "/v1/accounts/" + company);
  bad["method"] = "CARD";
  bad["id"] = "not-a-uuid";
  // A malformed id is checked against the moves list, which must show no new entry.
  expectRefused("/v1/accounts/collect", bad, "İşlem numarası geçersiz", "/v1/accounts/moves");
  get("/v1/accounts/0192f5a0-0000-7000-8000-00000000dead", &status);
  EXPECT_EQ(status, 404);
}

TEST_F(StoreServices, FiscalDepartmentsMapTheCatalogueTaxClasses) {
  auto answer = get("/v1/fiscal/departments");
  EXPECT_EQ(answer.at("departments"), json::parse(R"([{"taxCategoryCode":"FOOD_SERVICE","departmentNo":1},{"taxCategoryCode":"GENERAL","departmentNo":2}])"));
  ASSERT_EQ(answer.at("classes").as_array().size(), 2u);
  EXPECT_EQ(answer.at("classes").at(0).at("rateBp"), 1000);
  EXPECT_GT(answer.at("classes").at(0).at("productCount").as_int64(), 0);

  int status = 0;
  // A posted list replaces the whole mapping, so GENERAL disappears.
  answer = post("/v1/fiscal/departments", {{"list", {{{"taxCategoryCode", "FOOD_SERVICE"}, {"departmentNo", 3}}}}}, &status);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(answer.at("departments"), json::parse(R"([{"taxCategoryCode":"FOOD_SERVICE","departmentNo":3}])"));
  // Refused: the same class listed twice, a lowercase code, and a department number of 100.
  expectRefused("/v1/fiscal/departments", {{"list", {{{"taxCategoryCode", "GENERAL"}, {"departmentNo", 1}}, {{"taxCategoryCode", "GENERAL"}, {"departmentNo", 2}}}}},
                "Her vergi sınıfı bir kez yazılmalı: GENERAL", "/v1/fiscal/departments");
  expectRefused("/v1/fiscal/departments", {{"list", {{{"taxCategoryCode", "food"}, {"departmentNo", 1}}}}},
                "Vergi sınıfı kodu 2–40 büyük harf, rakam ya da _ olmalı", "/v1/fiscal/departments");
  expectRefused("/v1/fiscal/departments", {{"list", {{{"taxCategoryCode", "GENERAL"}, {"departmentNo", 100}}}}}, "Kısım numarası 1–99 olmalı",
                "/v1/fiscal/departments");
}
