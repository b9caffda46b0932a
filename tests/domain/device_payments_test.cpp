/*
 * Tests booking the payments a fiscal terminal reports onto a check, reading the terminal's result
 * JSON, converting lira amounts to kuruş, describing payments in text, and building the order sent
 * to the terminal. DevicePaymentsTest connects a CheckWriter to a Story, so each event written is
 * applied to the story's check and counted. The booking tests can then assert that either every
 * event lands or none does. The order tests build checks with Story and check items, totals, text
 * limits and refusals.
 */
#include "check_story.h"

#include "base/turkish_text.h"
#include "domain/device_payments.h"
#include "domain/tsm_order.h"
#include "domain/tsm_result.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace kuvel;
using namespace kuvel::domain;
using kuvel::domain::testing::lineJson;
using kuvel::domain::testing::Story;

namespace {

// Each department pairs a tax category and rate with a department number. FOOD at 1000 bp maps to
// 3 and at 2000 bp to 7, so a FOOD line at any other rate has no department.
const std::vector<FiscalDepartment> kDeviceDepartments{{3, "FOOD", 1000, "Yemek"}, {7, "FOOD", 2000, std::nullopt}};

// A line whose receipt name (its short name) is `name`.
std::string namedLine(const std::string& id, const std::string& name, std::int64_t priceMinor, std::int64_t quantityMilli = 1000) {
  // Replaces the first occurrence of the short-name field built from the id. lineJson sets the
  // short name to the id, so that occurrence is always present.
  std::string json = lineJson(id, priceMinor, quantityMilli);
  const std::string from = R"("shortName":")" + id + "\"";
  return json.replace(json.find(from), from.size(), R"("shortName":")" + name + "\"");
}

// Extra opening fields that mark the check as a platform order.
std::string platformOpen() { return R"(,"externalOrder":{"platform":"GETIR","orderId":"o1"})"; }

// The writer reads the story's current check and applies each event through Story::apply. A
// refused event therefore throws out of the writer before emitted is incremented, so emitted
// counts accepted events only.
struct DevicePaymentsTest : ::testing::Test {
  Story story;
  int emitted = 0;
  CheckWriter writer{[this]() -> const Check& { return story.check(); },
                     [this](const std::string& type, boost::json::object payload) {
                       story.apply(type, boost::json::serialize(payload));
                       ++emitted;
                     }};
  // ON_ACCOUNT has no payment method, and any other type gets "m-" plus its enum name. This lets a
  // test reach the missing-method refusal.
  MethodLookup methods = [](PaymentType t) -> std::optional<std::string> {
    if (t == PaymentType::ON_ACCOUNT) return std::nullopt;
    return "m-" + std::string(enumName(t));
  };

  // One line at the given price and quantity 1, so the due is totalMinor. With the default of
  // 20000, messages show it as 200.00.
  void openCheck(std::int64_t totalMinor = 20000) {
    story.open();
    story.addLines(lineJson("a", totalMinor));
  }
};

// In each case the payments add up to exactly 20000. Every payment is captured at the terminal
// "tsm" and shares one transaction id, that of the first payment. A given receipt is stored with
// its fields, the full total, and all payment ids in order.
TEST_F(DevicePaymentsTest, PaymentsThatPayTheDueAreCapturedAndReceipted) {
  struct Case {
    std::string name;
    std::vector<DevicePayment> payments;
    std::optional<DeviceReceipt> receipt;
  };
  const CardDetails akbank{std::nullopt, std::nullopt, std::nullopt, std::nullopt, "Akbank"};
  const Case cases[] = {
      {"card and cash with a receipt",
       {{PaymentType::CARD, 15000, std::nullopt, akbank}, {PaymentType::CASH, 5000, std::nullopt, std::nullopt}},
       DeviceReceipt{"0042", "0007", "12", "PAV1234567"}},
      {"one meal card, no receipt", {{PaymentType::MEAL_CARD, 20000, "MULTINET", std::nullopt}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigning a new Story keeps the writer working, because its lambdas reach the story through
    // this.
    story = Story();
    openCheck();
    auto outcome = applyDevicePayments(writer, c.payments, c.receipt, "tsm", methods);
    ASSERT_TRUE(outcome.ok) << outcome.message;
    const Check& check = story.check();
    ASSERT_EQ(check.payments.size(), c.payments.size());
    EXPECT_EQ(outcome.paymentIds.size(), c.payments.size());
    for (std::size_t i = 0; i < c.payments.size(); ++i) {
      const auto& p = check.payments[i];
      EXPECT_EQ(p.id, outcome.paymentIds[i]);
      EXPECT_EQ(p.status, PaymentStatus::CAPTURED);
      EXPECT_EQ(p.paymentType, c.payments[i].paymentType);
      EXPECT_EQ(p.amountMinor, c.payments[i].amountMinor);
      EXPECT_EQ(p.paymentMethodId, "m-" + std::string(enumName(p.paymentType)));
      EXPECT_EQ(p.fiscalDeviceId, "tsm");
      EXPECT_EQ(p.transactionId, outcome.paymentId); // one transaction, named after the first
      EXPECT_EQ(p.card, c.payments[i].card);
    }
    EXPECT_EQ(check.status, CheckStatus::PAID);
    ASSERT_EQ(check.receipts.size(), c.receipt ? 1u : 0u);
    if (c.receipt) {
      const auto& r = check.receipts[0];
      EXPECT_EQ(r.receiptNo, "0042");
      EXPECT_EQ(r.zNo, "0007");
      EXPECT_EQ(r.ekuNo, "12");
      EXPECT_EQ(r.deviceSerial, "PAV1234567");
      EXPECT_EQ(r.totalMinor, 20000);
      EXPECT_EQ(r.paymentIds, outcome.paymentIds);
    }
  }
}

// All cases share one check, since none may write anything. The sums 15050 and 20001 do not match
// the due of 20000. ON_ACCOUNT has no method, which is refused even though the card beside it is
// fine. A zero amount is refused even though the sum matches. Afterwards no event was emitted and
// no payment exists.
TEST_F(DevicePaymentsTest, PaymentsThatCannotAllBeBookedLeaveTheCheckUntouched) {
  struct Case {
    std::string name;
    std::vector<DevicePayment> payments;
    std::string reason;
    std::string message;
  };
  const Case cases[] = {
      {"nothing reported", {}, "DEVICE_ERROR", "Cihazdan ödeme bilgisi gelmedi."},
      {"less than due",
       {{PaymentType::CARD, 15000, {}, {}}, {PaymentType::CASH, 50, {}, {}}},
       "UNKNOWN",
       "Cihazdaki ödeme (150.50 ₺) adisyonun kalanını (200.00 ₺) tutmuyor; görevli kontrol edecek."},
      {"more than due",
       {{PaymentType::CARD, 20001, {}, {}}},
       "UNKNOWN",
       "Cihazdaki ödeme (200.01 ₺) adisyonun kalanını (200.00 ₺) tutmuyor; görevli kontrol edecek."},
      {"the second has no payment method",
       {{PaymentType::CARD, 15000, {}, {}}, {PaymentType::ON_ACCOUNT, 5000, {}, {}}},
       "UNKNOWN",
       "Cihazdaki Cari ödemesi için kasada ödeme yöntemi tanımlı değil; görevli kontrol edecek."},
      {"a zero beside the full amount",
       {{PaymentType::CARD, 20000, {}, {}}, {PaymentType::CASH, 0, {}, {}}},
       "UNKNOWN",
       "Cihazdan gelen ödeme tutarı geçersiz; görevli kontrol edecek."},
  };
  openCheck();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A receipt is passed in each case, yet nothing is written.
    auto outcome = applyDevicePayments(writer, c.payments, DeviceReceipt{"1", "2", {}, {}}, "tsm", methods);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.reason, c.reason);
    EXPECT_EQ(outcome.message, c.message);
  }
  EXPECT_EQ(emitted, 0);
  EXPECT_TRUE(story.check().payments.empty());
}

// A started but uncaptured payment makes booking throw PAYMENT_IN_PROGRESS rather than return an
// outcome. No event is written, and p0 stays the only payment.
TEST_F(DevicePaymentsTest, APaymentInFlightStopsBookingBeforeTheFirstEvent) {
  openCheck();
  story.apply("PAYMENT_STARTED", R"({"paymentId":"p0","paymentMethodId":"m","paymentType":"CARD","amountMinor":5000})");
  const std::vector<DevicePayment> payments{{PaymentType::CASH, 10000, {}, {}}, {PaymentType::CARD, 10000, {}, {}}};
  try {
    applyDevicePayments(writer, payments, std::nullopt, "tsm", methods);
    ADD_FAILURE() << "booked beside a payment in flight";
  } catch (const DomainError& e) {
    EXPECT_EQ(e.code(), "PAYMENT_IN_PROGRESS");
  }
  EXPECT_EQ(emitted, 0);
  EXPECT_EQ(story.check().payments.size(), 1u);
}

// Lira written as JSON numbers become kuruş, with halves rounded away from zero. For example
// 12.345 gives 1235, -12.345 gives -1235, 0.005 gives 1 and 0.0049 gives 0. A string or null gives
// nothing. 1e13 lira (10^15 kuruş) is accepted, while 1e14, the largest uint64 and -1e20 throw
// AMOUNT_TOO_LARGE.
TEST(TsmAmounts, LiraAsWrittenBecomeKurusHalvesAwayFromZero) {
  struct Case {
    std::string json;
    std::optional<std::int64_t> minor;
  };
  const Case cases[] = {
      {"19.99", 1999},       {"12.345", 1235},    {"-12.345", -1235},   {"0.005", 1},
      {"0.0049", 0},         {"1.1", 110},        {"250", 25000},       {"1e-7", 0},
      {"1.5e3", 150000},     {"1e13", 1000000000000000}, {"\"12.5\"", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(liraToMinor(boost::json::parse(c.json)), c.minor) << c.json;
  for (const char* tooLarge : {"1e14", "1e300", "18446744073709551615", "-1e20"}) {
    try {
      liraToMinor(boost::json::parse(tooLarge));
      ADD_FAILURE() << tooLarge;
    } catch (const DomainError& e) {
      EXPECT_EQ(e.code(), "AMOUNT_TOO_LARGE") << tooLarge;
    }
  }
}

// Acquirers with id, name and kind. Meal-card entries also carry a code.
boost::json::array acquirerList() {
  return boost::json::parse(R"j([{"id":46,"name":"Akbank","kind":"BANK"},{"id":64,"name":"İş Bankası","kind":"BANK"},
    {"id":10002,"name":"Multinet","kind":"MEAL_CARD","code":"MULTINET"},{"id":10004,"name":"Pluxee (Sodexo)","kind":"MEAL_CARD","code":"PLUXEE"}])j")
      .as_array();
}

// A card acquirer is matched by name regardless of case ("İŞ BANKASI" gives "İş Bankası") or by id
// (46 gives Akbank despite the other name). An unknown name is kept as written, and no details
// give no card. Meal cards take the matched entry's code ("multinet" gives MULTINET, id 10004
// gives PLUXEE), and "Ticket" stays as given. Entries with NoPayment, no type, an unknown type, a
// zero or negative amount, or 0.004 (which rounds to 0) are dropped. The eleven kept amounts add
// up to 15550.
TEST(ReadTsmPayments, TypesAmountsAndAcquirers) {
  auto result = boost::json::parse(R"({"payments":[
      {"type":"CreditCardPayment","amount":100.5,"details":{"acquirer":"İŞ BANKASI"}},
      {"type":"CreditCardPayment","amount":1,"details":{"acquirer":{"id":46,"name":"AKBANK T.A.Ş."}}},
      {"type":"CreditCardPayment","amount":2,"details":{"acquirer":"Yeni Banka"}},
      {"type":"CreditCardPayment","amount":3},
      {"type":"MealCardPayment","amount":4,"details":{"acquirer":"multinet"}},
      {"type":"MealCardPayment","amount":5,"details":{"acquirer":{"id":10004}}},
      {"type":"MealCardPayment","amount":6,"details":{"acquirer":"Ticket"}},
      {"type":"CashPayment","amount":7},
      {"type":"MoneyTransfer","amount":8},
      {"type":"OpenAccount","amount":9},
      {"type":"CreditPayment","amount":10},
      {"type":"NoPayment","amount":11},
      {"amount":12},
      {"type":"Bitcoin","amount":13},
      {"type":"CashPayment","amount":0},
      {"type":"CashPayment","amount":-14},
      {"type":"CashPayment","amount":0.004}]})");
  const auto read = readTsmPayments(result, acquirerList());
  auto card = [](const char* acquirer) { return CardDetails{{}, {}, {}, {}, acquirer}; };
  const std::vector<DevicePayment> expected{
      {PaymentType::CARD, 10050, std::nullopt, card("İş Bankası")},
      {PaymentType::CARD, 100, std::nullopt, card("Akbank")},
      {PaymentType::CARD, 200, std::nullopt, card("Yeni Banka")},
      {PaymentType::CARD, 300, std::nullopt, std::nullopt},
      {PaymentType::MEAL_CARD, 400, "MULTINET", std::nullopt},
      {PaymentType::MEAL_CARD, 500, "PLUXEE", std::nullopt},
      {PaymentType::MEAL_CARD, 600, "Ticket", std::nullopt},
      {PaymentType::CASH, 700, std::nullopt, std::nullopt},
      {PaymentType::BANK_TRANSFER, 800, std::nullopt, std::nullopt},
      {PaymentType::ON_ACCOUNT, 900, std::nullopt, std::nullopt},
      {PaymentType::ON_ACCOUNT, 1000, std::nullopt, std::nullopt},
  };
  ASSERT_EQ(read.payments.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(read.payments[i], expected[i]) << i;
  EXPECT_EQ(read.totalMinor, 15550);
  EXPECT_FALSE(read.receipt);

  // 1e16 lira is far past the 1e13 accepted by liraToMinor, so reading throws.
  auto huge = boost::json::parse(R"({"payments":[{"type":"CashPayment","amount":1e16}]})");
  EXPECT_THROW(readTsmPayments(huge, acquirerList()), DomainError);
}

// The receipt's no, zNo and eruNo become receipt number, Z number and EKU number, and a numeric no
// 42 becomes "42". A receipt needs a non-empty no or zNo, as cases 3 and 4 show. The device serial
// is taken when the payments, and a top-level serial if given, all agree. With PAV1 and PAV2 it is
// left empty.
TEST(ReadTsmPayments, TheReceiptAndTheOnlyDeviceSerial) {
  struct Case {
    std::string json;
    std::optional<DeviceReceipt> receipt;
  };
  const std::string cash = R"("payments":[{"type":"CashPayment","amount":10,"deviceSerial":"PAV1")";
  const Case cases[] = {
      {"{" + cash + R"(}],"receipt":{"no":"0042","zNo":"0007","eruNo":"3"}})", DeviceReceipt{"0042", "0007", "3", "PAV1"}},
      {"{" + cash + R"(}],"deviceSerial":"PAV1","receipt":{"no":42}})", DeviceReceipt{"42", "", std::nullopt, "PAV1"}},
      {"{" + cash + R"(},{"type":"CashPayment","amount":1,"deviceSerial":"PAV2"}],"receipt":{"zNo":"7"}})",
       DeviceReceipt{"", "7", std::nullopt, std::nullopt}},
      {"{" + cash + R"(}],"receipt":{"no":"","eruNo":"3"}})", std::nullopt},
      {R"({"payments":[]})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(readTsmPayments(boost::json::parse(c.json), {}).receipt, c.receipt) << c.json;
}

// Amounts use a dot for thousands and a comma for decimals, so 123450 kuruş reads "1.234,50 ₺". A
// card is prefixed with its acquirer when known, and a meal card shows its code in parentheses.
TEST(DescribePayment, OneLinePerPayment) {
  const std::pair<DevicePayment, std::string> cases[] = {
      {{PaymentType::CASH, 123450, {}, {}}, "Nakit 1.234,50 ₺"},
      {{PaymentType::CARD, 5000, {}, CardDetails{{}, {}, {}, {}, "Akbank"}}, "Akbank kart 50,00 ₺"},
      {{PaymentType::CARD, 5000, {}, {}}, "kart 50,00 ₺"},
      {{PaymentType::MEAL_CARD, 999, "MULTINET", {}}, "Yemek kartı (MULTINET) 9,99 ₺"},
      {{PaymentType::MEAL_CARD, 999, {}, {}}, "Yemek kartı 9,99 ₺"},
      {{PaymentType::BANK_TRANSFER, 1, {}, {}}, "EFT/Havale 0,01 ₺"},
      {{PaymentType::ON_ACCOUNT, 100, {}, {}}, "Açık hesap 1,00 ₺"},
  };
  for (const auto& [payment, text] : cases) EXPECT_EQ(describePayment(payment), text);
}

// A whole quantity is sent as a count, so Ayran is 2 × 4550. 1250 milli is sent as one item named
// "1,25x Kuzu şiş" at 12000 × 1.25 = 15000. The line at 2000 bp goes to department 7. The subtotal
// is 9100 + 15000 + 1000 = 25100, less the 1001 discount gives 24099. In the JSON the name is
// trimmed, amounts are lira, a whole 251 is written as an integer, and no payments key appears
// when nothing is prepaid.
TEST(TsmOrder, ItemsDiscountAndLiraAmounts) {
  Story story;
  story.open();
  story.addLines(namedLine("a", "Ayran", 4550, 2000) + "," + namedLine("w", "Kuzu şiş", 12000, 1250) + "," +
                 lineJson("d", 1000, 1000, "", "PRODUCT", 2000));
  story.apply("ADJUSTMENT_APPLIED", R"({"adjustmentId":"adj","adjustmentType":"DISCOUNT","amountMinor":1001,"reasonCode":"X"})");
  const TsmOrder order = buildTsmOrder(story.check(), kDeviceDepartments, "  Masa Bahçe 4 ", "Ayşe");
  const std::vector<TsmOrderItem> items{
      {"Ayran", 4550, 2, 10, 3}, {"1,25x Kuzu şiş", 15000, 1, 10, 3}, {"d", 1000, 1, 20, 7}};
  EXPECT_EQ(order.items, items);
  EXPECT_EQ(order.subtotalMinor, 25100);
  EXPECT_EQ(order.discountMinor, 1001);
  EXPECT_EQ(order.totalMinor, 24099);
  EXPECT_EQ(order.prepaidMinor, 0);

  const auto json = tsmOrderJson(order);
  EXPECT_EQ(json.at("name"), "Masa Bahçe 4");
  EXPECT_EQ(json.at("no"), 7);
  EXPECT_EQ(json.at("note"), "Ayşe");
  EXPECT_EQ(json.at("totalAmount").as_double(), 240.99);
  EXPECT_EQ(json.at("discountAmount").as_double(), 10.01);
  EXPECT_EQ(json.at("subtotalAmount").as_int64(), 251);
  EXPECT_EQ(json.at("items").at(0).at("unitPrice").as_double(), 45.5);
  EXPECT_EQ(json.at("items").at(0).at("discountAmount"), 0);
  EXPECT_FALSE(json.contains("payments"));
  // The lira read back give the kuruş sent.
  EXPECT_EQ(liraToMinor(boost::json::parse(boost::json::serialize(json.at("totalAmount")))), 24099);
}

// The captured platform payment of 4000 is reported as prepaid and sent as a MoneyTransfer of 40
// lira. The total is 10000 − 1000 = 9000, so the terminal collects 5000, which is exactly the
// check's due. With no note passed, no note key is written.
TEST(TsmOrder, APlatformPrepaymentIsAPaymentSoTheTerminalCollectsOnlyTheRest) {
  Story story;
  story.open("POSTPAY", platformOpen());
  story.addLines(lineJson("a", 10000));
  story.apply("ADJUSTMENT_APPLIED", R"({"adjustmentId":"adj","adjustmentType":"DISCOUNT","amountMinor":1000,"reasonCode":"X"})");
  story.apply("PAYMENT_STARTED", R"({"paymentId":"pp","paymentMethodId":"m","paymentType":"PLATFORM_PREPAID","amountMinor":4000})");
  story.apply("PAYMENT_CAPTURED", R"({"paymentId":"pp"})");
  const TsmOrder order = buildTsmOrder(story.check(), kDeviceDepartments, "Sipariş #7");
  EXPECT_EQ(order.discountMinor, 1000);
  EXPECT_EQ(order.totalMinor, 9000);
  EXPECT_EQ(order.prepaidMinor, 4000);
  EXPECT_EQ(order.totalMinor - order.prepaidMinor, story.check().totals.dueMinor);
  const auto json = tsmOrderJson(order);
  EXPECT_EQ(boost::json::serialize(json.at("payments")), R"([{"type":"MoneyTransfer","amount":40}])");
  EXPECT_FALSE(json.contains("note"));
}

// Each case opens a fresh POSTPAY check, then builds it up. Refused are a check partly paid at the
// counter, one with no lines, one with a service charge, a line above 10,000,000.00 lira (named by
// its short name) and a FOOD line at 100 bp, which has no department.
TEST(TsmOrder, ChecksATerminalCannotTakeAreRefused) {
  struct Case {
    std::string name;
    std::function<void(Story&)> build;
    std::string code;
    std::string message;
  };
  const Case cases[] = {
      {"paid in part at the counter", [](Story& s) {
         s.addLines(lineJson("a", 10000));
         s.pay("p", 4000);
       }, "PARTLY_PAID",
       "Kısmen ödenmiş adisyon Inpos cihazına gönderilemez."},
      {"no lines", [](Story&) {}, "NOTHING_TO_PAY", "Adisyonda ödenecek ürün yok."},
      {"a service charge",
       [](Story& s) {
         s.addLines(lineJson("a", 10000));
         s.apply("ADJUSTMENT_APPLIED", R"({"adjustmentId":"sc","adjustmentType":"SERVICE_CHARGE","amountMinor":1000,"reasonCode":"X"})");
       },
       "AMOUNT_INVALID", "Ek ücretli ya da servis ücretli adisyon yazarkasaya gönderilemez."},
      {"a price above ten million lira", [](Story& s) { s.addLines(namedLine("a", "Yat", 1'000'000'001)); }, "AMOUNT_TOO_LARGE",
       "Yat (10.000.000,01 ₺) yazarkasanın alabileceği en yüksek tutarı (10.000.000,00 ₺) aşıyor."},
      {"a tax rate without a department", [](Story& s) { s.addLines(lineJson("a", 100, 1000, "", "PRODUCT", 100)); },
       "DEPARTMENT_MISSING", "no ÖKC department for FOOD %1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Story story;
    story.open();
    c.build(story);
    try {
      buildTsmOrder(story.check(), kDeviceDepartments, "Masa 1");
      ADD_FAILURE() << "order built";
    } catch (const DomainError& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// longName is 30 × "Çığ", which is 90 two-byte characters or 180 bytes. Each item name is cut to
// 160 bytes, so no character is split. With 120 passed last, the order name comes back at 60
// characters (120 bytes), and the 250-byte note at 200. Exactly 300 lines are accepted, and adding
// one more is refused with the count in the message.
TEST(TsmOrder, AnOrderAtTheLimitsCutsTextsInCharacters) {
  // 90 characters of two-byte letters, 180 bytes.
  std::string longName;
  for (int i = 0; i < 30; ++i) longName += "Çığ";
  std::string lines;
  for (int i = 0; i < 300; ++i) lines += (i ? "," : "") + namedLine("l" + std::to_string(i), longName, 100);
  Story story;
  story.open();
  story.addLines(lines);
  std::string note(250, 'n');
  const TsmOrder order = buildTsmOrder(story.check(), kDeviceDepartments, longName, note, 120);
  ASSERT_EQ(order.items.size(), 300u);
  for (const auto& item : order.items) ASSERT_EQ(item.name, longName.substr(0, 160)); // 80 characters
  EXPECT_EQ(characterCount(order.name), 60u);
  EXPECT_EQ(order.name, longName.substr(0, 120));
  EXPECT_EQ(order.note->size(), 200u);

  story.addLines(lineJson("one-more", 100));
  try {
    buildTsmOrder(story.check(), kDeviceDepartments, "Masa 1");
    ADD_FAILURE() << "301 items accepted";
  } catch (const DomainError& e) {
    EXPECT_EQ(std::string(e.what()), "Adisyonda 301 satır var; yazarkasaya en çok 300 satır gönderilebilir.");
  }
}

// Quantities are in milli units, with a comma for decimals and a dot for thousands. Trailing zeros
// are dropped, so 1500 gives "1,5" and 2000 gives "2", while 1 gives "0,001".
TEST(TsmOrder, QuantitiesInTurkishNotation) {
  const std::pair<std::int64_t, std::string> cases[] = {{1500, "1,5"}, {250, "0,25"}, {2000, "2"}, {1250125, "1.250,125"}, {1, "0,001"}};
  for (const auto& [milli, text] : cases) EXPECT_EQ(turkishQuantity(milli), text);
}

} // namespace
