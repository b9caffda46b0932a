// What the Pavo terminal's answers mean: sale data as approved or declined results, error codes of
// sales, refund data, reports and the Z totals read back from them.
#include "fiscal/pavo_reports.h"
#include "fiscal/pavo_results.h"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::fiscal;
namespace json = boost::json;

namespace {

// Sale data paid by card and cash. The card brand sits inside AdditionalData as a JSON string, and
// the last cash entry carries OperationTypeId 2.
json::value paidByCard() {
  return json::parse(R"({"SaleNumber":"S000012","StatusId":6,"TotalPrice":120.5,"TerminalSerialNo":"PAV86P014143","IsOffline":false,
    "SaleInquieryLink":"https://sorgu.pavo.example/S000012",
    "FinancialDocuments":[{"InvoiceNo":"FIS000012","Type":{"Name":"E-Archive"}}],
    "AddedPayments":[
      {"PaymentTypeId":2,"OperationTypeId":1,"StatusId":2,"Amount":100.5,
       "OnlinePayment":{"CardNo":"540061******1234","AuthorizationCode":"A1","AcquirerTransaction":"R1","AcquirerName":"Demo Bank",
                        "ResponseCode":"00","AdditionalData":"{\"CardBrandText\":\"MASTERCARD\"}"}},
      {"PaymentTypeId":1,"StatusId":2,"Amount":20},
      {"PaymentTypeId":1,"OperationTypeId":2,"StatusId":2,"Amount":500}]})");
}

} // namespace

// The receipt number comes from the financial document's InvoiceNo rather than SaleNumber, and
// TotalPrice 120.5 becomes 12050. The tenders of 20 and 100.5 lira give cash 2000 and card 10050,
// listed cash first even though the data lists the card first.
TEST(PavoResults, APaidSaleIsApprovedWithCardAndTenders) {
  const auto result = mapPavoSale(paidByCard(), "tx-1");
  EXPECT_EQ(result.outcome, "APPROVED");
  EXPECT_EQ(result.transactionId, "tx-1");
  EXPECT_EQ(result.receiptNo, "FIS000012");
  EXPECT_EQ(result.zNo, "");
  EXPECT_EQ(result.totalMinor, 12050);
  EXPECT_EQ(result.deviceSerial, "PAV86P014143");
  ASSERT_TRUE(result.card);
  EXPECT_EQ(*result.card, (domain::CardDetails{"MASTERCARD", "540061******1234", "A1", "R1", "Demo Bank"}));
  // The second cash entry is another operation (a void), not a tender of the sale.
  EXPECT_EQ(result.paidByType, (std::vector<std::pair<PaymentType, std::int64_t>>{{PaymentType::CASH, 2000}, {PaymentType::CARD, 10050}}));
  EXPECT_EQ(result.raw->at("documentNo"), "FIS000012");
  EXPECT_EQ(result.raw->at("saleNumber"), "S000012");
}

TEST(PavoResults, SaleDataMapsToOutcomeAndMessage) {
  struct Case {
    const char* data;
    const char* outcome;
    std::optional<std::string> message;
    std::optional<std::string> receiptNo;
  };
  // Approved results carry no message. A declined card reports its whitespace-collapsed
  // description with the response code in brackets, but in the third case, with code 00, the
  // description stands alone. StatusId 7 means the payment was left on the device, and StatusId 6
  // without payments is still declined. An approved sale with no document falls back to
  // SaleNumber, and then to an empty string.
  const Case cases[] = {
      {R"({"StatusId":11,"TotalPrice":50,"AddedPayments":[{"PaymentTypeId":2,"StatusId":3,"Amount":50,
          "OnlinePayment":{"ResponseCode":"51","ResponseDescription":" YETERSİZ   BAKİYE "}}]})",
       "DECLINED", "YETERSİZ BAKİYE (51)", std::nullopt},
      {R"({"StatusId":7,"TotalPrice":50,"AddedPayments":[{"PaymentTypeId":2,"StatusId":7,"Amount":50}]})", "DECLINED",
       "Ödeme cihazda bırakıldı (kart okutulmadı ya da vazgeçildi).", std::nullopt},
      {R"({"StatusId":6,"TotalPrice":50,"AddedPayments":[{"PaymentTypeId":1,"StatusId":2,"Amount":30},{"PaymentTypeId":2,"StatusId":3,"Amount":20,
          "OnlinePayment":{"ResponseCode":"00","ResponseDescription":"İptal"}}]})",
       "DECLINED", "İptal", std::nullopt},
      {R"({"StatusId":6,"TotalPrice":50})", "DECLINED", "Ödeme alınamadı.", std::nullopt},
      {R"({"StatusId":6,"SaleNumber":"S9","TotalPrice":50,"AddedPayments":[{"PaymentTypeId":1,"StatusId":2,"Amount":50}]})", "APPROVED",
       std::nullopt, "S9"},
      {R"({"StatusId":6,"TotalPrice":50,"AddedPayments":[{"PaymentTypeId":1,"StatusId":2,"Amount":50}]})", "APPROVED", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const auto result = mapPavoSale(json::parse(c.data), "tx");
    EXPECT_EQ(result.outcome, c.outcome) << c.data;
    EXPECT_EQ(result.message, c.message) << c.data;
    EXPECT_EQ(result.receiptNo, c.receiptNo) << c.data;
  }
  const auto otherTender = mapPavoSale(json::parse(R"({"StatusId":6,"TotalPrice":50,"AddedPayments":[{"PaymentTypeId":9,"StatusId":2,"Amount":50}]})"), "tx");
  EXPECT_TRUE(otherTender.approved());
  EXPECT_TRUE(otherTender.paidByType.empty()) << "not reported when one tender's type is unknown";
}

// readPavoSaleError yields a refusal as a FiscalSaleResult, a DeviceFailure, or a lookup. Code 129
// asks for a lookup only when lookUp is set and cancels otherwise. Codes 204, 20, 90 and 130 fail
// as "Pavo: code message" with the text trimmed, or the code alone when the text is empty. Code 7
// cancels with its text collapsed, and -409 with no text cancels with the fallback text and the
// code in brackets.
TEST(PavoResults, SaleErrorCodesRefuseFailOrLookUp) {
  struct Case {
    std::int64_t code;
    std::string message;
    bool lookUp;
    std::string expected; // "LOOKUP", "FAIL: text" or "CANCELLED: text"
  };
  const Case cases[] = {
      {129, "Sipariş numarası kullanıldı", true, "LOOKUP"},
      {129, "Sipariş numarası kullanıldı", false, "CANCELLED: Sipariş numarası kullanıldı"},
      {204, "İç hata ", true, "FAIL: Pavo: 204 İç hata"},
      {20, "", true, "FAIL: Pavo: 20"},
      {90, "Meşgul", false, "FAIL: Pavo: 90 Meşgul"},
      {130, "Meşgul", true, "FAIL: Pavo: 130 Meşgul"},
      {7, "  Kart   okunamadı ", true, "CANCELLED: Kart okunamadı"},
      {-409, "", true, "CANCELLED: Pavo satışı kabul etmedi (-409)"},
  };
  for (const auto& c : cases) {
    const auto error = readPavoSaleError(PavoEnvelope{true, c.code, c.message, nullptr}, c.lookUp, "Pavo satışı kabul etmedi");
    // A result that is neither a failure nor a refusal counts as a lookup.
    std::string got = "LOOKUP";
    if (const auto* failure = std::get_if<domain::DeviceFailure>(&error)) got = "FAIL: " + failure->message;
    if (const auto* refused = std::get_if<domain::FiscalSaleResult>(&error)) {
      got = refused->outcome + ": " + refused->message.value_or("");
      // Refusals keep the device's error code in raw.
      EXPECT_EQ(refused->raw->at("errorCode"), c.code);
    }
    EXPECT_EQ(got, c.expected) << c.code;
  }
}

TEST(PavoResults, RefundDataIsApprovedUnlessLeftOnTheTerminal) {
  // StatusId 10 with a document is approved, and a TotalPrice of 0 is replaced by the 4500 passed
  // in as the refunded amount. Null data or StatusId 7 cancels the refund as left on the device.
  const auto approved = mapPavoRefund(json::parse(R"({"StatusId":10,"TotalPrice":0,"FinancialDocuments":[{"InvoiceNo":"IAD1"}]})"), "r1", 4500);
  EXPECT_EQ(approved.outcome, "APPROVED");
  EXPECT_EQ(approved.receiptNo, "IAD1");
  EXPECT_EQ(approved.totalMinor, 4500) << "a total of 0 reads as what was returned";
  for (const char* left : {"null", R"({"StatusId":7})"}) {
    const auto result = mapPavoRefund(json::parse(left), "r1", 4500);
    EXPECT_EQ(result.outcome, "CANCELLED");
    EXPECT_EQ(result.message, "İade cihazda bırakıldı.");
  }
}

// Status 6 reads as completed and paid, with the document type's name and no message. Status 23 is
// unpaid with message "Ödeme alınamadı.", and an unknown 77 shows as "durum 77".
TEST(PavoResults, LookupShowsStatusAndWhyNotPaid) {
  const auto paid = readPavoSaleLookup(paidByCard());
  EXPECT_TRUE(paid.paid);
  EXPECT_EQ(paid.status, "Tamamlandı");
  EXPECT_EQ(paid.documentType, "E-Archive");
  EXPECT_FALSE(paid.message);
  const auto open = readPavoSaleLookup(json::parse(R"({"OrderNo":"o1","StatusId":23,"TotalPrice":10})"));
  EXPECT_FALSE(open.paid);
  EXPECT_EQ(open.status, "Yarıda kaldı");
  EXPECT_EQ(open.message, "Ödeme alınamadı.");
  EXPECT_EQ(readPavoSaleLookup(json::parse(R"({"StatusId":77})")).status, "durum 77");
}

// A DifferenceIndicator of Y sets diff. Times without an offset shift like the one stating +03:00,
// so 23:10:05 becomes 20:10:05Z. The unreadable "dün" becomes null, and so does the missing
// ZReportNo.
TEST(PavoReports, ZTotalsComeFromTheNewestReportAndItsSummary) {
  const auto reports = readPavoReports(json::parse(R"({"Batches":[
      {"BatchId":7,"BatchType":"Z","ZReportNo":12,"TotalPaymentCount":9,"TotalPaymentAmount":900,"TotalCancelledAmount":50,
       "CreateDate":"2026-03-02T23:10:05","DifferenceIndicator":"Y"},
      {"BatchId":5,"BatchType":"Z","CreateDate":"2026-03-01T23:00:00+03:00","MinumumPaymentDate":"dün"}]})"));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].id, 7) << "newest first";
  EXPECT_TRUE(reports[0].diff);
  EXPECT_EQ(reports[0].createdAt, "2026-03-02T20:10:05.000Z") << "terminal times are the store's local time";
  EXPECT_EQ(reports[1].firstPaymentAt, std::nullopt) << "unreadable times are null";
  EXPECT_EQ(reports[1].zNo, std::nullopt);

  // Lira amounts become minor units: a payment of 600 with 50 cancelled becomes 60000 and 5000
  // under "type · acquirer". VAT rate 10 is named "KDV %10", with 4.55 cancelled read as 455. A
  // row with only VATType takes that as its name, and a row with neither is plain KDV. Document
  // types map to Turkish names whether given as a string or as an object with Name.
  const auto summary = readPavoReportSummary(json::parse(R"({"Batches":[{"BatchId":7,"ZReportNo":"12",
      "PaymentSummary":[{"PaymentType":{"Name":"Kredi Kartı"},"AcquirerName":"Demo Bank","Count":3,"PaymentSum":600,"CancelSum":50}],
      "VATSummary":[{"VatRate":10,"BaseAmount":700,"TaxAmount":70,"CancelledTaxAmount":4.55},{"VATType":"İstisna","TaxAmount":0},{"TaxAmount":1}],
      "DocumentSummary":[{"DocumentType":"E-Archive","Count":4,"CancelledCount":1,"Amount":400},{"DocumentType":{"Name":"E-Invoice"},"Count":2}]}]})"));
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->payments.at(0), (PavoPaymentRow{"Kredi Kartı · Demo Bank", 3, 60000, 5000}));
  EXPECT_EQ(summary->vat.at(0), (PavoVatRow{"KDV %10", 70000, 7000, 455}));
  EXPECT_EQ(summary->vat.at(1).name, "İstisna");
  EXPECT_EQ(summary->vat.at(2).name, "KDV");
  EXPECT_EQ(summary->documents.at(0).name, "e-Arşiv");
  EXPECT_EQ(summary->documents.at(1).name, "e-Fatura");

  // Sales are the newest report's 900 paid less 50 cancelled, which is 85000. Tax is 7000 + 0 +
  // 100 less the 455 cancelled. Receipts are 4 − 1 + 2 = 5. The range runs from the older report's
  // time to the newest report's time.
  const auto z = pavoZTotals(reports, summary);
  EXPECT_TRUE(z.readBack);
  EXPECT_EQ(z.totals.zNo, "12");
  EXPECT_EQ(z.totals.totalSalesMinor, 85000);
  EXPECT_EQ(z.totals.totalTaxMinor, 7000 - 455 + 100);
  EXPECT_EQ(z.totals.receiptCount, 5) << "documents less cancelled ones";
  EXPECT_EQ(z.to, "2026-03-02T20:10:05.000Z");
  EXPECT_EQ(z.from, "2026-03-01T20:00:00.000Z");

  // A single report without a summary gives tax 0 and no start time, and an empty list is not read
  // back.
  const auto withoutSummary = pavoZTotals({reports[1]}, std::nullopt);
  EXPECT_EQ(withoutSummary.totals.zNo, "5") << "the id stands in for a missing Z number";
  EXPECT_EQ(withoutSummary.totals.totalTaxMinor, 0);
  EXPECT_FALSE(withoutSummary.from);
  EXPECT_FALSE(pavoZTotals({}, std::nullopt).readBack);
}
