// How a fiscal sale becomes a Pavo `Sale`: rows, discount shares, tax groups, payments by
// mediator, the billing customer and the refusals raised before anything is sent.
#include "base/domain_error.h"
#include "fiscal/pavo_sale_request.h"

#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::fiscal;
namespace json = boost::json;
using domain::FiscalSaleRequest;
using domain::FiscalTender;
using domain::SaleLine;

namespace {

// Quantity is in thousandths (1000 is one piece), prices and total are in minor units, and the
// rate is in basis points, so the default 1000 is the 10% that maps to KDV10. The total is taken
// as given and not checked against quantity times price.
SaleLine row(const std::string& name, std::int64_t quantityMilli, std::int64_t unitMinor, std::int64_t totalMinor, std::int64_t rateBp = 1000) {
  SaleLine line;
  line.name = name;
  line.quantityMilli = quantityMilli;
  line.unitPriceMinor = unitMinor;
  line.totalMinor = totalMinor;
  line.taxRateBp = rateBp;
  return line;
}

FiscalSaleRequest request(std::vector<SaleLine> rows, std::int64_t discount = 0, std::vector<FiscalTender> payments = {}) {
  FiscalSaleRequest r;
  r.transactionId = "0192f5a0-de30-7000-8000-00000000aa01";
  r.lines = std::move(rows);
  r.discountMinor = discount;
  // The expected total is the row totals less the discount, e.g. 3000 + 7000 − 1000 = 9000. When
  // no payments are passed, one cash tender of that total is added, so both total checks pass
  // unless a test overrides them.
  std::int64_t total = -discount;
  for (const auto& line : r.lines) total += line.totalMinor;
  r.expectedTotalMinor = total;
  r.payments = payments.empty() ? std::vector<FiscalTender>{{PaymentType::CASH, std::nullopt, total}} : std::move(payments);
  return r;
}

json::object sale(const FiscalSaleRequest& r, bool kiosk = false) {
  PavoSaleContext context;
  context.kiosk = kiosk;
  return buildPavoSale(r, context);
}

const json::object& item(const json::object& sale, std::size_t i) { return sale.at("AddedSaleItems").as_array().at(i).as_object(); }

// Folds a DomainError into "code: message" so each case compares as one string. "sent" means the
// build returned, and other exception types propagate.
std::string refusal(const FiscalSaleRequest& r) {
  try {
    sale(r);
  } catch (const DomainError& e) {
    return e.code() + ": " + e.what();
  }
  return "sent";
}

} // namespace

// A row of whole pieces whose price multiplies out keeps its quantity and unit price. Any other
// row becomes one piece priced at its total, with the quantity, written with a decimal comma,
// placed before the name.
TEST(PavoSaleRequest, RowsKeepWholePiecesAndNameTheRest) {
  struct Case {
    SaleLine row;
    std::string name;
    std::int64_t quantity;
    double unitLira;
  };
  // 2000 × 30 = 60 stays 2 × 30. 500 gives 0,5x at 45, and 1250 gives 1,25x at 100. 2 × 15 = 30
  // misses the 25 total, so even a whole count folds into 2x at 25.
  const Case cases[] = {
      {row("Ayran", 2000, 3000, 6000), "Ayran", 2, 30},
      {row("Lahmacun", 500, 9000, 4500), "0,5x Lahmacun", 1, 45},
      {row("Peynir", 1250, 8000, 10000), "1,25x Peynir", 1, 100},
      {row("Çay", 2000, 1500, 2500), "2x Çay", 1, 25}, // a price label that does not multiply out
  };
  for (const auto& c : cases) {
    const auto s = sale(request({c.row}));
    const auto& i = item(s, 0);
    EXPECT_EQ(i.at("Name").as_string(), c.name);
    EXPECT_EQ(i.at("ItemQuantity").to_number<std::int64_t>(), c.quantity) << c.name;
    EXPECT_DOUBLE_EQ(i.at("UnitPriceAmount").to_number<double>(), c.unitLira) << c.name;
    EXPECT_DOUBLE_EQ(i.at("TotalPriceAmount").to_number<double>(), c.row.totalMinor / 100.0) << c.name;
    EXPECT_EQ(i.at("UnitCode").as_string(), "C62");
  }
}

// The discount of 1000 is split by row total: 3000/10000 gives 3 lira and 7000/10000 gives 7 lira,
// each sent as a Type 1 PriceEffect. So the second row sends 70 − 7 = 63, GrossPrice is the
// undiscounted 100 and TotalPrice is 90.
TEST(PavoSaleRequest, DiscountIsSharedOverRowsAsPriceEffects) {
  const auto s = sale(request({row("Kahve", 1000, 3000, 3000, 1000), row("Tost", 1000, 7000, 7000, 2000)}, 1000));
  EXPECT_EQ(item(s, 0).at("PriceEffect"), (json::object{{"Type", 1}, {"Amount", 3}}));
  EXPECT_EQ(item(s, 1).at("PriceEffect"), (json::object{{"Type", 1}, {"Amount", 7}}));
  EXPECT_EQ(item(s, 0).at("TaxGroupCode"), "KDV10");
  EXPECT_EQ(item(s, 1).at("TaxGroupCode"), "KDV20");
  EXPECT_EQ(item(s, 1).at("TotalPriceAmount"), 63);
  EXPECT_EQ(s.at("GrossPrice"), 100);
  EXPECT_EQ(s.at("TotalPrice"), 90);

  // Without a share the PriceEffect key is left out entirely, and 3050 minor units come out as the
  // fractional 30.5.
  const auto plain = sale(request({row("Kahve", 1000, 3050, 3050)}));
  EXPECT_FALSE(item(plain, 0).contains("PriceEffect")) << "no effect without a share";
  EXPECT_DOUBLE_EQ(plain.at("TotalPrice").as_double(), 30.5);
}

TEST(PavoSaleRequest, RefusalsComeBeforeAnythingIsSent) {
  // Each set-up breaks one rule: 1100 expected against rows of 1000, a card paying 900 of 1000,
  // and a customer with a city but no district.
  auto wrongTotal = request({row("Su", 1000, 1000, 1000)});
  wrongTotal.expectedTotalMinor = 1100;
  auto shortPayment = request({row("Su", 1000, 1000, 1000)}, 0, {{PaymentType::CARD, std::nullopt, 900}});
  auto noAddress = request({row("Su", 1000, 1000, 1000)});
  noAddress.customer = json::object{{"kind", "INDIVIDUAL"}, {"title", "Ayşe Yılmaz"}, {"taxNumber", "12345678901"}, {"city", "İstanbul"}};
  struct Case {
    FiscalSaleRequest request;
    std::string refusal;
  };
  // A 0% rate has no tax group, a meal card is refused both with brand PAYCELL and with no brand,
  // MOBILE is refused, and the mismatch refusals quote both amounts in minor units.
  const Case cases[] = {
      {request({}), "EMPTY_SALE: Satışta satır yok."},
      {request({row("Ekmek", 1000, 1000, 1000, 0)}), "TAX_GROUP_MISSING: Pavo'da %0 KDV grubu tanımlı değil (%0 ürüne istisna kodu gerekir)."},
      {request({row("Su", 1000, 1000, 1000)}, 0, {{PaymentType::MEAL_CARD, std::string("PAYCELL"), 1000}}),
       "PAYMENT_TYPE_UNSUPPORTED: Yemek kartı PAYCELL Pavo'da tanımlı değil."},
      {request({row("Su", 1000, 1000, 1000)}, 0, {{PaymentType::MEAL_CARD, std::nullopt, 1000}}),
       "PAYMENT_TYPE_UNSUPPORTED: Yemek kartı Pavo'da tanımlı değil."},
      {request({row("Su", 1000, 1000, 1000)}, 0, {{PaymentType::MOBILE, std::nullopt, 1000}}),
       "PAYMENT_TYPE_UNSUPPORTED: MOBILE ödemesi Pavo ile henüz alınamıyor."},
      {wrongTotal, "TOTAL_MISMATCH: Pavo satış toplamı 1000, beklenen 1100"},
      {shortPayment, "PAYMENT_TOTAL_MISMATCH: ödemeler 900, toplam 1000"},
      {noAddress, "CUSTOMER_ADDRESS: Fatura için müşterinin il ve ilçesi gerekli (Müşteri → fatura bilgisi)."},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.request), c.refusal);
}

// Cash, the PLUXEE meal card and the card go to PaymentInformations as mediators 1, 26 and 2, and
// only cash carries GivenAmount. Platform prepayments go to ExternalPayments instead, with brand
// 201 for GETIR and 204 for BAŞKA. The tenders sum to 50 + 50 + 40 + 30 + 30 = 200 lira, the row
// total.
TEST(PavoSaleRequest, PaymentsGoByMediatorAndPlatformPrepaymentsAsExternal) {
  const auto s = sale(request({row("Menü", 1000, 20000, 20000)}, 0,
                              {{PaymentType::CASH, std::nullopt, 5000},
                               {PaymentType::MEAL_CARD, std::string("PLUXEE"), 5000},
                               {PaymentType::CARD, std::nullopt, 4000},
                               {PaymentType::PLATFORM_PREPAID, std::string("GETIR"), 3000},
                               {PaymentType::PLATFORM_PREPAID, std::string("BAŞKA"), 3000}}));
  EXPECT_EQ(s.at("PaymentInformations"), (json::array{json::object{{"Mediator", 1}, {"Amount", 50}, {"GivenAmount", 50}},
                                                      json::object{{"Mediator", 26}, {"Amount", 50}},
                                                      json::object{{"Mediator", 2}, {"Amount", 40}}}));
  EXPECT_EQ(s.at("ExternalPayments"), (json::array{json::object{{"Type", 22}, {"Mediator", 14}, {"Brand", 201}, {"Amount", 30}},
                                                   json::object{{"Type", 22}, {"Mediator", 14}, {"Brand", 204}, {"Amount", 30}}}));
  // A cash-only sale leaves ExternalPayments out rather than sending an empty array.
  const auto cashOnly = sale(request({row("Su", 1000, 1000, 1000)}));
  EXPECT_FALSE(cashOnly.contains("ExternalPayments")) << "empty lists are left out";
}

// The counter form uses the transaction id as OrderNo, voids on abandon with refund mediators on,
// sets no card-read timeout, and prints the header line centred and bold at size 30.
TEST(PavoSaleRequest, HeaderFlagsAndPrintables) {
  auto r = request({row("Su", 1000, 1000, 1000)});
  r.headerLine = "Sipariş 142";
  r.footerLines = {"Afiyet olsun", "Yine bekleriz"};
  const auto counter = sale(r);
  EXPECT_EQ(counter.at("OrderNo").as_string(), r.transactionId);
  EXPECT_EQ(counter.at("RefererApp"), "Rimo");
  EXPECT_EQ(counter.at("MainDocumentType"), 1);
  EXPECT_EQ(counter.at("CurrencyCode"), "TRY");
  EXPECT_EQ(counter.at("AbandonOptions"), (json::object{{"IsVoid", true}, {"EnableRefundMediatorsOnVoidFailure", true}}));
  EXPECT_FALSE(counter.contains("CardReadTimeout"));
  EXPECT_EQ(counter.at("TopPrintableItems"),
            (json::array{json::object{{"type", "dText"}, {"alignment", "center"}, {"text", "Sipariş 142"}, {"fontSize", 30}, {"fontWeight", "bold"}}}));
  // The footer is a dashed line followed by one light text item per footer line, so two lines give
  // three items.
  const auto& bottom = counter.at("BottomPrintableItems").as_array();
  ASSERT_EQ(bottom.size(), 3u);
  EXPECT_EQ(bottom[0], (json::object{{"type", "dLine"}, {"dashWidth", 4}}));
  EXPECT_EQ(bottom[2].at("text"), "Yine bekleriz");
  EXPECT_EQ(bottom[2].at("fontWeight"), "light");

  // Kiosk turns refund mediators off and adds a dismissible 60 card-read timeout. This request
  // also sets no header line.
  const auto kiosk = sale(request({row("Su", 1000, 1000, 1000)}), true);
  EXPECT_EQ(kiosk.at("AbandonOptions").at("EnableRefundMediatorsOnVoidFailure"), false);
  EXPECT_EQ(kiosk.at("CardReadTimeout"), 60);
  EXPECT_EQ(kiosk.at("AllowDismissCardRead"), true);
  EXPECT_FALSE(kiosk.contains("TopPrintableItems"));
}

// An individual's title is trimmed and its inner spaces collapsed; the last word becomes
// FamilyName and the rest FirstName. SMS turns on only the phone notification, and
// NotificationPhone is 90 plus the digits, without the plus that normalisedPhone adds.
TEST(PavoSaleRequest, BillingCustomerBecomesCustomerParty) {
  const auto withCustomer = [](json::object billing) {
    auto r = request({row("Su", 1000, 1000, 1000)});
    r.customer = std::move(billing);
    return sale(r);
  };
  const auto person = withCustomer({{"kind", "INDIVIDUAL"}, {"title", " Ayşe  Nur Yılmaz "}, {"taxNumber", "12345678901"}, {"city", "İstanbul"},
                                    {"district", " Kadıköy "}, {"sendTo", "SMS"}, {"phone", "0532 123 45 67"}, {"email", "ayse@example.com"}});
  const auto& party = person.at("CustomerParty").as_object();
  EXPECT_EQ(party.at("CustomerType"), 1);
  EXPECT_EQ(party.at("FirstName"), "Ayşe Nur");
  EXPECT_EQ(party.at("FamilyName"), "Yılmaz");
  EXPECT_EQ(party.at("District"), "Kadıköy");
  EXPECT_EQ(party.at("Country"), "Türkiye");
  EXPECT_EQ(party.at("EMail"), "ayse@example.com");
  EXPECT_FALSE(party.contains("IsEFaturaMerchant"));
  EXPECT_EQ(person.at("SendPhoneNotification"), true);
  EXPECT_EQ(person.at("SendEMailNotification"), false);
  EXPECT_EQ(person.at("NotificationPhone"), "905321234567");

  // A one-word title fills both name fields.
  const auto single = withCustomer({{"kind", "INDIVIDUAL"}, {"title", "Ayşe"}, {"taxNumber", "12345678901"}, {"city", "İzmir"}, {"district", "Bornova"}});
  EXPECT_EQ(single.at("CustomerParty").at("FirstName"), "Ayşe");
  EXPECT_EQ(single.at("CustomerParty").at("FamilyName"), "Ayşe");

  // A company's title becomes CompanyName and eInvoiceRegistered becomes IsEFaturaMerchant. Its
  // trimmed email is used as NotificationEMail even though no sendTo is given.
  const auto company = withCustomer({{"kind", "COMPANY"}, {"title", "Demo Gıda Ltd. Şti."}, {"taxNumber", "1234567890"}, {"taxOffice", "Kadıköy"},
                                     {"city", "İstanbul"}, {"district", "Kadıköy"}, {"email", " muhasebe@demo.example "}, {"eInvoiceRegistered", true}});
  EXPECT_EQ(company.at("CustomerParty").at("CustomerType"), 2);
  EXPECT_EQ(company.at("CustomerParty").at("CompanyName"), "Demo Gıda Ltd. Şti.");
  EXPECT_EQ(company.at("CustomerParty").at("TaxOfficeName"), "Kadıköy");
  EXPECT_EQ(company.at("CustomerParty").at("IsEFaturaMerchant"), true);
  EXPECT_EQ(company.at("NotificationEMail"), "muhasebe@demo.example");
}

// A leading 0, 00 90, 90 or no prefix all reach +905321234567. A number already starting with +
// keeps its own country code, and 0800 123 only loses its space.
TEST(PavoSaleRequest, PhonesNormaliseTheStoreWay) {
  const std::pair<const char*, const char*> cases[] = {
      {"0532 123 45 67", "+905321234567"}, {"00905321234567", "+905321234567"}, {"905321234567", "+905321234567"},
      {"5321234567", "+905321234567"},     {"+49 30 1234567", "+49301234567"},  {"0800 123", "0800123"},
  };
  for (const auto& [typed, normal] : cases) EXPECT_EQ(normalisedPhone(typed), normal) << typed;
}
