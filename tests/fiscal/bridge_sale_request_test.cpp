/*
 * Tests how a fiscal sale or refund becomes the JSON body sent to the register through the bridge,
 * and how the register's answers are read back. row() and saleOf() build requests whose expected
 * total and default cash payment match the rows less the discount, so each test changes only what
 * it checks. inposSaleBody and inposReturnBody take the request, InposOptions and a name width.
 * They spread the discount over the rows, map tenders to register payment types, and throw a
 * DomainError with a code before sending anything the register would refuse. readInposSale,
 * readInposRefusal and readInposLastTransaction turn answers into results and keep unread fields
 * in raw.
 */
#include "base/domain_error.h"
#include "fiscal/inpos_answer.h"
#include "fiscal/inpos_sale_request.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

namespace kuvel::fiscal {
namespace {

namespace json = boost::json;
using domain::FiscalSaleRequest;
using domain::FiscalTender;
using domain::SaleLine;

// quantityMilli counts thousandths, so 2000 is two units and 350 is 0,35.
SaleLine row(std::string name, std::int64_t quantityMilli, std::int64_t unitPrice, std::int64_t total, std::int64_t department = 1) {
  return SaleLine{std::move(name), quantityMilli, unitPrice, total, 1000, "FOOD", {}, department};
}

FiscalSaleRequest saleOf(std::vector<SaleLine> rows, std::int64_t discount, std::vector<FiscalTender> payments) {
  FiscalSaleRequest sale;
  sale.transactionId = "tx-1";
  sale.lines = std::move(rows);
  sale.discountMinor = discount;
  // Starting from minus the discount and adding each row total gives the amount due. When no
  // payments are given, one cash tender of that amount is made so the payment check passes.
  std::int64_t total = -discount;
  for (const auto& r : sale.lines) total += r.totalMinor;
  sale.expectedTotalMinor = total;
  sale.payments = payments.empty() ? std::vector<FiscalTender>{{PaymentType::CASH, std::nullopt, total}} : std::move(payments);
  return sale;
}

TEST(InposSaleBody, RowsBecomeRegisterItems) {
  FiscalSaleRequest sale = saleOf({row("Ayran", 2000, 1500, 3000), row("Peynir", 350, 20000, 7000, 2), row("Künefe", 1000, 4000, 3000)},
                                  100, {});
  sale.headerLine = "masa iki";
  sale.footerLines = {"Teşekkürler"};
  // The last argument is the width of an item name; "0,35x Peynir" is exactly 12 characters.
  const auto body = inposSaleBody(sale, InposOptions::withDefaults(), 12);
  // A discount of 100 over totals 3000, 7000 and 3000 (sum 13000) gives exact shares of 23.08,
  // 53.85 and 23.08. The floors 23, 53 and 23 leave one unit for the largest fraction, so the
  // middle row gets 54. In the expected items, the whole-quantity row whose unit price times
  // quantity equals its total keeps both. The fractional row, and the row whose total differs,
  // each become one unit at the row total with the quantity in the name. The header is upper-cased
  // by Turkish rules.
  const auto expected = json::parse(R"({
    "transactionId": "tx-1",
    "items": [
      {"name": "Ayran", "unitPrice": 1500, "multiplier": 2000, "section": 1, "discountAmount": 23, "unit": 0},
      {"name": "0,35x Peynir", "unitPrice": 7000, "multiplier": 1000, "section": 2, "discountAmount": 54, "unit": 0},
      {"name": "1x Künefe", "unitPrice": 3000, "multiplier": 1000, "section": 1, "discountAmount": 23, "unit": 0}
    ],
    "payments": [{"type": "CASH", "amount": 12900}],
    "footerLines": ["Teşekkürler"],
    "header": "MASA İKİ",
    "expectedTotal": 12900,
    "kind": "RECEIPT"
  })");
  EXPECT_EQ(json::value(body), expected) << json::serialize(body);
}

TEST(InposSaleBody, NamesAreCutInCharactersAfterTheQuantity) {
  // With width 10 the name is cut to "1,5x Şeker": ten characters, although Ş takes two bytes in
  // UTF-8. No header gives null.
  const auto body = inposSaleBody(saleOf({row("Şekerli çörek", 1500, 1000, 1500)}, 0, {}), InposOptions::withDefaults(), 10);
  EXPECT_EQ(body.at("items").at(0).at("name"), "1,5x Şeker");
  EXPECT_EQ(body.at("header"), nullptr);
}

TEST(InposSaleBody, TendersMapToRegisterPaymentTypes) {
  auto options = InposOptions::withDefaults();
  const auto sale = saleOf({row("Menü", 1000, 10000, 10000)}, 0,
                           {{PaymentType::CARD, std::nullopt, 4000}, {PaymentType::MEAL_CARD, "MULTINET", 3000},
                            {PaymentType::PLATFORM_PREPAID, "YEMEKSEPETI", 2000}, {PaymentType::MEAL_CARD, "UNKNOWN", 1000}});
  // With default options, a known meal-card provider adds its acquirer code, a platform-prepaid
  // tender is sent as BANK_TRANSFER, and an unknown provider sends a meal card without an
  // acquirer.
  EXPECT_EQ(json::value(inposSaleBody(sale, options, 20).at("payments")), json::parse(R"([
    {"type": "CARD", "amount": 4000},
    {"type": "MEAL_CARD", "amount": 3000, "acquirer": 10002},
    {"type": "BANK_TRANSFER", "amount": 2000},
    {"type": "MEAL_CARD", "amount": 1000}])"));
}

TEST(InposSaleBody, RequestsTheRegisterWouldRefuseStopBeforeSending) {
  struct Case {
    const char* name;
    FiscalSaleRequest sale;
    // This defaults to a register type, so only the last case tests its absence.
    std::optional<std::string> platformPrepaidAs = "BANK_TRANSFER";
    const char* code;
    const char* message;
  };
  auto tooMuchDiscount = saleOf({row("A", 1000, 1500, 1500), row("B", 1000, 2500, 2500)}, 0, {});
  tooMuchDiscount.discountMinor = 5000;
  auto wrongTotal = saleOf({row("A", 1000, 1500, 1500)}, 0, {});
  wrongTotal.expectedTotalMinor = 1400;
  auto wrongPayment = saleOf({row("A", 1000, 1500, 1500)}, 0, {{PaymentType::CASH, std::nullopt, 1000}});
  // Each row pins one refusal: a discount beyond the row sum, an expected total that differs from
  // the rows less the discount, payments that differ from the total, a section outside 1–255, a
  // tender type the register lacks, and platform-prepaid with no register type set in the options.
  const Case cases[] = {
      {"discount above the rows", tooMuchDiscount, "BANK_TRANSFER", "DISCOUNT_TOO_LARGE", "indirim 5000 > toplam 4000"},
      {"expected total", wrongTotal, "BANK_TRANSFER", "TOTAL_MISMATCH", "satırlar 1500, beklenen 1400"},
      {"payments", wrongPayment, "BANK_TRANSFER", "PAYMENT_MISMATCH", "ödeme 1000, toplam 1500"},
      {"section 0", saleOf({row("A", 1000, 1500, 1500, 0)}, 0, {}), "BANK_TRANSFER", "DEPARTMENT_MISSING", "ÖKC kısım numarası 1–255 olmalı"},
      {"section 300", saleOf({row("A", 1000, 1500, 1500, 300)}, 0, {}), "BANK_TRANSFER", "DEPARTMENT_MISSING",
       "ÖKC kısım numarası 1–255 olmalı"},
      {"voucher", saleOf({row("A", 1000, 1500, 1500)}, 0, {{PaymentType::VOUCHER, std::nullopt, 1500}}), "BANK_TRANSFER",
       "PAYMENT_TYPE_UNSUPPORTED", "VOUCHER Inpos'ta yok"},
      {"platform prepaid without a register type", saleOf({row("A", 1000, 1500, 1500)}, 0, {{PaymentType::PLATFORM_PREPAID, std::nullopt, 1500}}),
       std::nullopt, "PAYMENT_TYPE_UNSUPPORTED", "Platformda ödenmiş siparişin ÖKC ödeme tipi ayarlanmamış (inpos.platformPrepaidAs)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto options = InposOptions::withDefaults();
    options.platformPrepaidAs = c.platformPrepaidAs;
    try {
      inposSaleBody(c.sale, options, 20);
      ADD_FAILURE() << "built";
    } catch (const DomainError& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(InposSaleBody, AReturnPaysBackTheRowsLessTheirDiscount) {
  domain::FiscalRefundRequest refund;
  refund.transactionId = "r-1";
  refund.originalReceiptNo = "0042";
  refund.lines = {row("Ayran", 2000, 1500, 3000)};
  refund.discountMinor = 300;
  refund.payments = {{PaymentType::CARD, std::nullopt, 2700}};
  // The single row takes the whole 300 discount, so the expected total is 3000 − 300 = 2700. The
  // original receipt number goes into a footer line.
  const auto body = inposReturnBody(refund, InposOptions::withDefaults(), 20);
  EXPECT_EQ(body.at("kind"), "RETURN");
  EXPECT_EQ(body.at("expectedTotal"), 2700);
  EXPECT_EQ(body.at("items").at(0).at("discountAmount"), 300);
  EXPECT_EQ(json::value(body.at("footerLines")), json::parse(R"(["İade: 0042"])"));
}

TEST(InposAnswers, AnApprovedSaleCarriesItsNumbersCardAndTenders) {
  const auto answer = json::parse(R"({"Outcome":"APPROVED","TransactionId":"tx-1","ReceiptNo":17,"ZNo":"3","EruNo":1,
    "TotalAmount":12900,"Acquirers":[999,62],"Message":"Onay","PaidCard":10000,"PaidCash":2900,"TotalVat":1173,"Pan":"4543123412341234"})");
  // Numeric fields are returned as strings, EruNo becomes ekuNo, and the Acquirers list is
  // resolved to a name through the default acquirer table.
  const auto result = readInposSale(answer, InposOptions::withDefaults().acquirers, "AV1");
  EXPECT_TRUE(result.approved());
  EXPECT_EQ(result.receiptNo, "17");
  EXPECT_EQ(result.zNo, "3");
  EXPECT_EQ(result.ekuNo, "1");
  EXPECT_EQ(result.totalMinor, 12900);
  EXPECT_EQ(result.deviceSerial, "AV1");
  ASSERT_TRUE(result.card);
  EXPECT_EQ(result.card->acquirer, "Garanti BBVA");
  // Paid amounts come back in this order, including a zero meal-card entry when the answer has
  // none.
  const std::vector<std::pair<PaymentType, std::int64_t>> paid{{PaymentType::CASH, 2900}, {PaymentType::CARD, 10000}, {PaymentType::MEAL_CARD, 0}};
  EXPECT_EQ(result.paidByType, paid);
  // raw keeps only the fields that were not read into the result.
  EXPECT_EQ(*result.raw, json::parse(R"({"Acquirers":[999,62],"TotalVat":1173})"));

  // A declined answer keeps none of the receipt number, total or serial, even when the answer
  // gives them.
  const auto declined = readInposSale(json::parse(R"({"Outcome":"DECLINED","ReceiptNo":18,"TotalAmount":1})"), {}, "AV1");
  EXPECT_FALSE(declined.approved());
  EXPECT_FALSE(declined.receiptNo || declined.totalMinor || declined.deviceSerial);
  EXPECT_TRUE(declined.paidByType.empty());
}

TEST(InposAnswers, ARefusalIsCancelledWithTheRegistersError) {
  const auto refused = readInposRefusal(json::parse(R"({"message":"Kısım yok","error":"ECR_ERROR","ecrError":"SECTION","ecrErrorDetail":"0x2C"})"), "tx-9");
  EXPECT_EQ(refused.outcome, "CANCELLED");
  EXPECT_EQ(refused.transactionId, "tx-9");
  EXPECT_EQ(refused.message, "Kısım yok");
  // In raw, the register's error code replaces the bridge's generic "error" field, and its detail
  // is kept.
  EXPECT_EQ(*refused.raw, json::parse(R"({"error":"SECTION","ecrErrorDetail":"0x2C"})"));

  const auto bare = readInposRefusal(json::parse(R"({"error":"BAD"})"), "tx-9");
  // Without a message a fixed text is used, and the whole body is kept as raw.
  EXPECT_EQ(bare.message, "ÖKC satışı kabul etmedi");
  EXPECT_EQ(*bare.raw, json::parse(R"({"error":"BAD"})"));
}

TEST(InposAnswers, LastTransaction) {
  const auto acquirers = InposOptions::withDefaults().acquirers;
  const auto known = readInposLastTransaction(
      200, json::parse(R"({"TransactionId":"tx-1","State":"APPROVED","Result":{"Outcome":"APPROVED","ReceiptNo":"5"}})"), acquirers, std::nullopt);
  EXPECT_EQ(known.transactionId, "tx-1");
  EXPECT_EQ(known.state, "APPROVED");
  ASSERT_TRUE(known.result);
  EXPECT_EQ(known.result->receiptNo, "5");

  // A non-200 status gives state UNKNOWN and drops the transaction id, whatever the body says.
  const auto unknown = readInposLastTransaction(503, json::parse(R"({"TransactionId":"tx-1","State":"APPROVED"})"), acquirers, std::nullopt);
  EXPECT_EQ(unknown.state, "UNKNOWN");
  EXPECT_FALSE(unknown.transactionId);
}

} // namespace
} // namespace kuvel::fiscal
