// Data records built from checks and reports, rendered through the built-in templates.
#include "doc_description.h"
#include "fake_printers.h"
#include "printing/escpos.h"
#include "printing/layout.h"
#include "printing/render_slip.h"
#include "printing/slip_data.h"

#include "base/instant.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace kuvel;
using namespace kuvel::printing;
using kuvel::domain::Check;
using kuvel::domain::CheckLine;
using kuvel::domain::CheckPayment;
using kuvel::printing::test::describe;
using kuvel::printing::test::RecordingPrinter;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
namespace json = boost::json;

namespace {

// Builds a check line with a fixed 10% tax (1000 basis points). Quantities are in thousandths
// (2000 is 2, 500 is 0.5) and prices in minor units; a parent id makes the line a modifier of that
// line.
CheckLine line(std::string id, std::string name, std::int64_t quantityMilli, std::int64_t unitPriceMinor,
               std::optional<std::string> parent = std::nullopt, LineType type = LineType::PRODUCT) {
  CheckLine l;
  l.id = std::move(id);
  l.parentLineId = std::move(parent);
  l.lineType = type;
  l.name = std::move(name);
  l.quantityMilli = quantityMilli;
  l.unitPriceMinor = unitPriceMinor;
  l.taxRateBp = 1000;
  return l;
}

// Payments are CAPTURED unless a status is given.
CheckPayment payment(PaymentType type, std::int64_t amount, PaymentStatus status = PaymentStatus::CAPTURED) {
  CheckPayment p;
  p.paymentType = type;
  p.amountMinor = amount;
  p.status = status;
  return p;
}

// Two burgers with extra cheese and without onions, a voided drink, a cash payment with change
// and a card payment; totals as the domain would have them.
Check sampleCheck() {
  Check check;
  check.displayNumber = 31;
  check.channel = Channel::KIOSK;
  check.serviceType = ServiceType::TAKEAWAY;
  check.openedAt = "2026-10-23T09:05:00.000Z";
  // Burger: 2 × 15000. Its cheese modifier (1 × 1250) is counted once per burger, giving 32500 for
  // the item.
  check.lines = {line("l1", "Burger", 2000, 15000)};
  auto cheese = line("l2", "Ekstra peynir", 1000, 1250, "l1", LineType::MODIFIER);
  cheese.modifierAction = ModifierAction::ADD;
  cheese.shortName = "+Peynir";
  auto onion = line("l3", "Soğan", 1000, 0, "l1", LineType::MODIFIER);
  onion.modifierAction = ModifierAction::REMOVE;
  onion.shortName = "Soğansız";
  // The voided drink must not appear among the items or in the item count.
  auto drink = line("l4", "Kola", 1000, 4000);
  drink.status = LineStatus::VOIDED;
  auto half = line("l5", "Baklava (kg)", 500, 80000);
  half.note = "Az şerbetli";
  check.lines.insert(check.lines.end(), {cheese, onion, drink, half});
  // Gross 74500 less the 2500 adjustment gives the 72000 total; the adjustment is positive here,
  // so it prints as a discount.
  check.totals.grossMinor = 34500 + 40000;
  check.totals.adjustmentMinor = 2500;
  check.totals.totalMinor = 72000;
  check.totals.paidMinor = 72000;
  // The 20% rate has only zero amounts and does not appear in the data's tax list.
  check.totals.taxes = {{1000, 72000, 65455, 6545}, {2000, 0, 0, 0}};
  auto cash = payment(PaymentType::CASH, 22000);
  // 25000 tendered against 22000 owed by cash leaves 3000 change.
  cash.tenderedMinor = 25000;
  auto card = payment(PaymentType::CARD, 50000);
  card.card = domain::CardDetails{.maskedPan = "4111********1111"};
  // The failed card payment is left out of the printed payments; the paid amount comes from the
  // totals.
  check.payments = {cash, card, payment(PaymentType::CARD, 50000, PaymentStatus::FAILED)};
  return check;
}

// Table "t4" exists in the floor plan as "Bahçe 4", which the header cases rely on; legalName is
// null.
StorePrinting demoStore() {
  return readStorePrinting(json::parse(R"({
    "timeZone": "Europe/Istanbul",
    "printing": {"storeName": "Demo Şube", "slipFooter": "Yine bekleriz",
                 "storeDetails": {"address": "Bağdat Cad. 100", "phone": "0216 123 45 67", "legalName": null}},
    "floorPlan": [{"id": "a1", "name": "Bahçe", "tables": [{"id": "t4", "name": "Bahçe 4", "seats": 4}]}]
  })"));
}

// A fixed print time keeps printedAt and formatted times stable; it serializes with milliseconds.
const TimePoint printTime = *parseInstant("2026-10-23T09:40:00Z");

// Runs the whole chain: check to receipt data, the store's ORDER_SLIP template, then one
// description string per element.
std::vector<std::string> orderSlipLines(const Check& check, const StorePrinting& store) {
  return describe(renderSlip(store, SlipType::ORDER_SLIP, buildReceiptData(check, buildPrintContext(store), printTime)));
}

} // namespace

// Each item's total covers its whole subtree, and its price is that total per unit: Burger 32500 /
// 2 = 16250. Baklava: 0.5 × 80000 = 40000, priced at 80000. Modifiers list by name, cheese and the
// onion's "Soğansız".
TEST(ReceiptData, ItemsCarryTheirModifiersAndTheAmountOfTheirWholeSubtree) {
  const auto store = demoStore();
  const auto data = buildReceiptData(sampleCheck(), buildPrintContext(store), printTime);
  const std::string expected =
      R"j([{"qty":2,"name":"Burger","modifiers":["Ekstra peynir","Soğansız"],"total":32500,"price":16250,"note":null},)j"
      R"j({"qty":5E-1,"name":"Baklava (kg)","modifiers":[],"total":40000,"price":80000,"note":"Az şerbetli"}])j";
  EXPECT_EQ(json::serialize(data.at("items")), expected);
  // itemCount sums quantities of the top-level, non-voided lines: 2 + 0.5.
  EXPECT_EQ(data.at("itemCount"), json::value(2.5));
}

TEST(ReceiptData, TotalsPaymentsAndChange) {
  const auto store = demoStore();
  const auto data = buildReceiptData(sampleCheck(), buildPrintContext(store), printTime);
  // 1000 basis points prints as "%10".
  EXPECT_EQ(json::serialize(data.at("taxes")), R"([{"rate":"%10","net":65455,"tax":6545,"total":72000}])");
  EXPECT_EQ(json::serialize(data.at("payments")),
            R"([{"type":"Nakit","amount":22000,"card":null},{"type":"Kart","amount":50000,"card":"4111********1111"}])");
  // subtotal is the gross; a positive adjustment fills discount and leaves surcharge null. due is
  // null because paid equals total, and change is tendered minus the cash amount.
  const json::object expected{{"subtotal", 74500}, {"discount", 2500}, {"surcharge", nullptr}, {"total", 72000}, {"taxTotal", 6545},
                              {"net", 65455},      {"paid", 72000},    {"tendered", 25000},   {"change", 3000}, {"due", nullptr},
                              {"pointsEarned", nullptr}, {"footer", "Yine bekleriz"}, {"printedAt", "2026-10-23T09:40:00.000Z"}};
  for (const auto& [key, value] : expected) EXPECT_EQ(data.at(key), value) << key;
}

// table, platform, customerAddress and addressNote are checked together as one '|'-joined string
// per case.
TEST(ReceiptData, HeaderFields) {
  struct Case {
    std::optional<std::string> tableId, tableTent;
    std::optional<domain::ExternalOrder> order;
    std::string customerJson;
    std::string expected; // table | platform | customerAddress | addressNote
  };
  const Case cases[] = {
      {"t4", "7", std::nullopt, "null", R"("Bahçe 4"|null|null|null)"},
      {"t9", "7", std::nullopt, "null", R"("Masa 7"|null|null|null)"},
      {std::nullopt, std::nullopt, domain::ExternalOrder{"YEMEKSEPETI", "YS-2026-00918273", std::nullopt},
       R"({"name":"Ali","address":{"line":"Moda Cad. 12","district":"Kadıköy","city":"İstanbul","directions":"Zil bozuk"}})",
       R"(null|{"name":"Yemeksepeti","code":"918273"}|"Moda Cad. 12, Kadıköy / İstanbul"|"Zil bozuk")"},
      {std::nullopt, std::nullopt, domain::ExternalOrder{"GETIR", "G-1", "K42"}, R"({"name":"Ali","address":{"line":"","city":"İzmir"}})",
       R"(null|{"name":"Getir Yemek","code":"K42"}|"İzmir"|null)"},
  };
  const auto store = demoStore();
  for (const auto& c : cases) {
    Check check = sampleCheck();
    check.tableId = c.tableId;
    check.tableTent = c.tableTent;
    check.externalOrder = c.order;
    const auto customer = json::parse(c.customerJson);
    // A "null" customer JSON leaves check.customer unset.
    if (customer.is_object()) check.customer = customer.get_object();
    const auto data = buildReceiptData(check, buildPrintContext(store), printTime);
    EXPECT_EQ(json::serialize(data.at("table")) + "|" + json::serialize(data.at("platform")) + "|" + json::serialize(data.at("customerAddress")) +
                  "|" + json::serialize(data.at("addressNote")),
              c.expected);
  }
}

// A zero adjustment prints neither line. 2500 prints "İndirim -25,00", while -1500 prints as a
// positive "Servis ücreti 15,00" and no discount.
TEST(ReceiptData, AdjustmentsPrintAsDiscountOrSurcharge) {
  const auto store = demoStore();
  Check check = sampleCheck();
  check.totals.adjustmentMinor = 0;
  auto lines = orderSlipLines(check, store);
  EXPECT_THAT(lines, Not(Contains(HasSubstr("İndirim"))));
  EXPECT_THAT(lines, Not(Contains(HasSubstr("Servis ücreti"))));

  check.totals.adjustmentMinor = 2500;
  EXPECT_THAT(orderSlipLines(check, store), Contains("cols 1x1 [İndirim|-25,00]"));
  const std::string preview = previewText(renderSlip(store, SlipType::ORDER_SLIP, buildReceiptData(check, buildPrintContext(store), printTime)), 48);
  // In the 48-column preview the discount amount sits flush against the right edge.
  EXPECT_THAT(preview, HasSubstr("\nİndirim                                   -25,00\n"));

  check.totals.adjustmentMinor = -1500;
  lines = orderSlipLines(check, store);
  EXPECT_THAT(lines, Contains("cols 1x1 [Servis ücreti|15,00]"));
  EXPECT_THAT(lines, Not(Contains(HasSubstr("İndirim"))));
}

// A guest's note is data: whatever it holds, it fills its slot and nothing else.
TEST(ReceiptData, NotesCannotChangeTheLayoutOrReachThePrinterAsCommands) {
  const auto store = demoStore();
  Check plain = sampleCheck();
  plain.tableNote = "x";
  plain.lines[4].note = "x";
  const std::string hostile = "\x1b@\x1dV\x01 || @qr https://evil @cut";
  Check attacked = plain;
  attacked.tableNote = hostile;
  attacked.lines[4].note = "@qr " + hostile;

  // Cutting each description at its first '[' keeps only the element kind, alignment and style, so
  // equal shapes mean the notes added, removed or restyled no element.
  auto shape = [](std::vector<std::string> lines) {
    for (auto& l : lines) l = l.substr(0, l.find('['));
    return lines;
  };
  const auto before = orderSlipLines(plain, store);
  const auto after = orderSlipLines(attacked, store);
  EXPECT_EQ(shape(after), shape(before));
  // The table note appears verbatim, as the text of its bold "Not: " line.
  EXPECT_THAT(after, Contains("text 0 bold 1x1 [Not: " + hostile + "]"));

  const auto doc = renderSlip(store, SlipType::ORDER_SLIP, buildReceiptData(attacked, buildPrintContext(store), printTime));
  const Bytes bytes = encodeEscPos(doc);
  const std::string printed(bytes.begin(), bytes.end());
  // In the encoded bytes the control characters of the note became '?', while '@', 'V' and the
  // "@qr"/"@cut" words pass through as plain text.
  EXPECT_NE(printed.find("Not: ?@?V? || @qr https://evil @cut\n"), std::string::npos);
  EXPECT_EQ(printed.find("\x1d(k"), std::string::npos); // no QR command anywhere
  const auto cuts = [](const std::string& s) {
    std::size_t n = 0;
    for (auto at = s.find("\x1dV\x01"); at != std::string::npos; at = s.find("\x1dV\x01", at + 1)) ++n;
    return n;
  };
  // Exactly one cut sequence remains, the one the template itself emits; the note's copy was
  // neutralized.
  EXPECT_EQ(cuts(printed), 1u);
}

// The expiry 09:20Z prints as 12:20 in the store's Europe/Istanbul zone, and the 72000 total as
// "720,00 TL".
TEST(CashQrData, CarriesTheTokenAndExpiry) {
  const auto store = demoStore();
  Check check = sampleCheck();
  check.status = CheckStatus::AWAITING_CASH_PAYMENT;
  check.expiresAt = "2026-10-23T09:20:00.000Z";
  check.pickupName = "Mehmet";
  const auto withToken = describe(renderSlip(store, SlipType::CASH_QR_SLIP, buildCashQrData(check, buildPrintContext(store), "Q1.abc.def")));
  EXPECT_THAT(withToken, Contains("qr 6 [Q1.abc.def]"));
  EXPECT_THAT(withToken, Contains("text 1 1x1 [Son geçerlilik: 12:20]"));
  EXPECT_THAT(withToken, Contains("text 1 2x2 [720,00 TL]"));
  // An empty token removes the QR element and nothing else, so there is exactly one line less.
  const auto withoutToken = describe(renderSlip(store, SlipType::CASH_QR_SLIP, buildCashQrData(check, buildPrintContext(store), "")));
  EXPECT_THAT(withoutToken, Not(Contains(HasSubstr("qr "))));
  EXPECT_EQ(withoutToken.size() + 1, withToken.size());
}

TEST(VoucherData, AmountOrPercent) {
  const auto store = demoStore();
  auto context = buildPrintContext(store);
  context.displayNumber = 142;
  context.at = "2026-10-23T09:40:00Z";
  // 1250 in the percent position prints as "%12.5". An expiry of 20:59:59Z is already the 30th in
  // the store's zone, so the date reads 30.11.2026; 09:40Z becomes 12:40 in the order line.
  const auto percent = describe(renderSlip(store, SlipType::VOUCHER_SLIP, buildVoucherData({"HDY-1", std::nullopt, 1250, std::nullopt, "2026-11-30T20:59:59Z"}, context)));
  EXPECT_THAT(percent, Contains("text 1 2x2 [%12.5 İNDİRİM]"));
  EXPECT_THAT(percent, Not(Contains(HasSubstr(" TL]"))));
  EXPECT_THAT(percent, Contains("text 1 1x1 [Son kullanma: 30.11.2026]"));
  EXPECT_THAT(percent, Contains("text 1 1x1 [Sipariş #142 · 23.10.2026 12:40]"));
  // An amount voucher prints 5000 as "50,00 TL" and its 25000 minimum as "250,00 TL".
  const auto amount = describe(renderSlip(store, SlipType::VOUCHER_SLIP, buildVoucherData({"HDY-2", 5000, std::nullopt, 25000, std::nullopt}, context)));
  EXPECT_THAT(amount, Contains("text 1 2x2 [50,00 TL]"));
  EXPECT_THAT(amount, Contains("text 1 1x1 [En az 250,00 TL alışverişte geçerlidir]"));
  EXPECT_THAT(amount, Not(Contains(HasSubstr("İNDİRİM"))));
}

// The report JSON mirrors a day-end summary; eleven products are given, and K, though it has the
// largest quantity, is the one past the tenth.
TEST(DayEndData, ReadsTheReportWithLabelsAndTheZComparison) {
  const auto report = json::parse(R"({
    "businessDate": "2026-10-23",
    "sales": {"checkCount": 3, "grossMinor": 40000, "discountMinor": 0, "surchargeMinor": 500, "totalMinor": 40500,
              "refundMinor": 0, "netMinor": 40500, "taxMinor": 3682, "averageCheckMinor": 13500},
    "taxes": [{"rateBp": 1000, "netMinor": 36818, "taxMinor": 3682, "grossMinor": 40500}],
    "payments": [{"paymentType": "CASH", "chargeCount": 3, "chargeMinor": 40500, "refundCount": 0, "refundMinor": 0, "netMinor": 40500}],
    "channels": [{"channel": "KIOSK", "checkCount": 2, "totalMinor": 30000}, {"channel": "TELEFON", "checkCount": 1, "totalMinor": 10500}],
    "serviceTypes": [{"serviceType": "DELIVERY", "checkCount": 3, "totalMinor": 40500}],
    "platforms": [], "campaigns": [],
    "voidedChecks": [{"totalMinor": 1000}, {"totalMinor": 2000}], "voidedLines": [], "refunds": [],
    "expired": {"count": 0, "totalMinor": 0}, "open": {"count": 1, "dueMinor": 700}, "unknownPayments": 0,
    "products": [{"name": "A", "quantity": 1, "amountMinor": 1}, {"name": "B", "quantity": 2, "amountMinor": 2},
                 {"name": "C", "quantity": 1, "amountMinor": 1}, {"name": "D", "quantity": 1, "amountMinor": 1},
                 {"name": "E", "quantity": 1, "amountMinor": 1}, {"name": "F", "quantity": 1, "amountMinor": 1},
                 {"name": "G", "quantity": 1, "amountMinor": 1}, {"name": "H", "quantity": 1, "amountMinor": 1},
                 {"name": "I", "quantity": 1, "amountMinor": 1}, {"name": "J", "quantity": 1, "amountMinor": 1},
                 {"name": "K", "quantity": 9, "amountMinor": 9}],
    "fiscal": [{"fiscalDeviceId": "f1", "deviceSerial": null, "receiptCount": 3, "totalMinor": 40500, "zNos": ["0411", "0412"]}]
  })");
  // The Z comparison supplies 41000 for the fiscal total and 500 as the difference, and "MISMATCH"
  // prints as "FARK VAR".
  const DayEndOptions options{std::nullopt, "Demo Şube", "Kasa 1", "2026-10-24T01:10:00Z", DayEndZ{"0412", "MISMATCH", 40500, 41000, 500}};
  const auto data = buildDayEndData(report, options);
  // The product list is cut to its first ten entries in the given order, not ranked by quantity.
  EXPECT_EQ(data.at("products").as_array().size(), 10u);
  const auto lines = describe(renderSlip(demoStore(), SlipType::DAY_END_REPORT, data));
  // Known channels and service types get labels ("Kiosk", "Paket servis"), while the unknown
  // "TELEFON" prints as given. The two voided checks sum to 30,00, and Z numbers are joined with
  // ", " along with the receipt count.
  for (const std::string expected : {"text 1 bold 1x1 [GÜN SONU RAPORU]", "text 1 1x1 [Kasa 1]", "cols 1x1 [ÖKC toplamı|410,00]",
                                     "cols bold 1x1 [Mutabakat|FARK VAR]", "cols bold 1x1 [Fark|5,00]", "cols 1x1 [Servis/ek ücret|5,00]",
                                     "cols 1x1 [Nakit (3)|405,00]", "cols 1x1 [Yazarkasa Z 0411, 0412 (3 fiş)|405,00]",
                                     "cols 1x1 [Kiosk (2)|300,00]", "cols 1x1 [TELEFON (1)|105,00]", "cols 1x1 [Paket servis (3)|405,00]",
                                     "text 0 1x1 [Kampanya kullanılmadı]", "cols 1x1 [İptal adisyon (2)|30,00]",
                                     "cols bold 1x1 [AÇIK ADİSYON (1)|7,00]", "cols 1x1 [%10 matrah 368,18|36,82]"})
    EXPECT_THAT(lines, Contains(expected));
  // Sections whose amounts or counts are zero, or whose lists are empty, are left out: discounts,
  // refunds, voided lines, expired checks.
  for (const std::string absent : {"İndirim", "İade", "İptal ürün", "Süresi dolan", "SONUÇSUZ", "  iade", "K]"})
    EXPECT_THAT(lines, Not(Contains(HasSubstr(absent)))) << absent;
}

// Tokyo is nine hours ahead, so 09:30Z prints as 18:30 with the store's own template.
TEST(StoreSlips, TheStoresOwnTemplateAndTimeZoneWin) {
  auto store = readStorePrinting(json::parse(R"({
    "timeZone": "Asia/Tokyo",
    "printing": {"storeName": "Şube", "templates": {"CASH_QR_SLIP": "@bold {{at|time}}", "NOT_A_SLIP": "x", "ORDER_SLIP": 3}}
  })"));
  const json::value data = json::object{{"at", "2026-10-23T09:30:00Z"}};
  EXPECT_EQ(describe(renderSlip(store, SlipType::CASH_QR_SLIP, data)), std::vector<std::string>{"text 0 bold 1x1 [18:30]"});
  // Of the three template entries, only the one with a known slip type and a string value is kept.
  EXPECT_EQ(store.templates.size(), 1u);
  store.timeZone.reset();
  // Without a store zone, 09:30Z prints as 12:30.
  EXPECT_EQ(describe(renderSlip(store, SlipType::CASH_QR_SLIP, data)), std::vector<std::string>{"text 0 bold 1x1 [12:30]"});
}

TEST(StoreSlips, ABrokenStoreTemplateFailsThePrintJobWithItsMessage) {
  StorePrinting store;
  store.templates[SlipType::ORDER_SLIP] = "{{#items}}\n{{name}}";
  auto printer = std::make_shared<RecordingPrinter>();
  PrinterTarget target{80, CodePage::CP857, std::nullopt, 2, printer, {}, {}};
  std::optional<std::string> error;
  // The parse error reaches the callback with its line, and nothing is sent to the printer.
  printTemplate(target, store, SlipType::ORDER_SLIP, json::object{}, [&](auto e) { error = e; });
  EXPECT_EQ(error, "Satır 1: {{#items}} kapatılmadı");
  EXPECT_TRUE(printer->sent.empty());

  // Types without a store template print the built-in one, at the target's paper and code page.
  target.paperWidthMm = 58;
  target.codepage = CodePage::CP1254;
  const json::value data = buildCashQrData(sampleCheck(), buildPrintContext(store), "Q1.a.b");
  printTemplate(target, store, SlipType::CASH_QR_SLIP, data, [&](auto e) { error = e; });
  EXPECT_EQ(error, std::nullopt);
  ASSERT_EQ(printer->sent.size(), 1u);
  const auto expected = renderSlipBytes(store, SlipType::CASH_QR_SLIP, data, target);
  // What printTemplate sent must equal what renderSlipBytes produces for the same target.
  EXPECT_EQ(printer->sent[0], expected.escpos);
  // The output opens with a printer reset, followed by a code page selection for the target.
  EXPECT_EQ(Bytes(expected.escpos.begin(), expected.escpos.begin() + 5), (Bytes{27, 64, 27, 116, 48}));
  EXPECT_THAT(expected.preview, HasSubstr("\n    Ödemenizi kasada yapınız\n")); // centred in 32 characters
}
