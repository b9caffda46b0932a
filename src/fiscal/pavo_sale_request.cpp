/*
 * Turns a domain fiscal sale into the JSON `Sale` a Pavo terminal receives, raising DomainError
 * before anything is returned when a rule fails. buildPavoSale first checks that there are lines,
 * then lets saleItems shape each row through pavoRowShape, spread the discount over rows and sum
 * the gross through a reference. It then checks that gross minus discount equals the expected
 * total and that the payments add up to it. After that it writes the header fields and the
 * optional billing customer from addPavoCustomer, then the behaviour flags, the tenders from
 * addPayments and the printed extras from addPrintables.
 */
#include "fiscal/pavo_sale_request.h"

#include "base/domain_error.h"
#include "base/money.h"
#include "base/turkish_text.h"
#include "domain/tsm_order.h"
#include "fiscal/discount_distribution.h"
#include "fiscal/pavo_codes.h"

#include <cctype>

namespace json = boost::json;

namespace kuvel::fiscal {
namespace {

// Renders basis points as a Turkish percent with a decimal comma: 1850 gives "18" and remainder
// 50, to_string(150).substr(1) is "50", the trailing zero drops, so "18,5"; 1 gives "0,01"; 2000
// has no remainder and gives "20".
std::string percentText(std::int64_t rateBp) {
  std::string text = std::to_string(rateBp / 100);
  if (const auto rest = rateBp % 100) {
    // Adding 100 before cutting the first digit pads a one-digit remainder to two places, so 5
    // becomes "05" and not "5".
    std::string fraction = std::to_string(100 + (rest < 0 ? -rest : rest)).substr(1);
    if (fraction.back() == '0') fraction.pop_back();
    text += "," + fraction;
  }
  return text;
}

// A missing member and a member that is not a string (a number, say) both read as empty, and
// strings come back trimmed.
std::string textOf(const json::object& record, std::string_view name) {
  const auto* value = record.if_contains(name);
  return value && value->is_string() ? std::string(trimmed(value->get_string())) : std::string();
}

std::string digitsOf(std::string_view text) {
  std::string digits;
  for (const char c : text)
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  return digits;
}

json::object textItem(const std::string& text, int fontSize, const char* weight) {
  return {{"type", "dText"}, {"alignment", "center"}, {"text", text}, {"fontSize", fontSize}, {"fontWeight", weight}};
}

// grossMinor is an in/out accumulator that the caller starts at zero. shares runs parallel to
// request.lines, so shares[i] is row i's part of the discount. It is subtracted from that row's
// gross to give TotalPriceAmount and is sent as a PriceEffect only when positive. Gross uses the
// row's shape, so a fractional row counts as one piece at its row total. Products and sums are
// formed in 128 bits and passed through checkSafe before they are stored back in 64 bits.
json::array saleItems(const domain::FiscalSaleRequest& request, std::int64_t& grossMinor) {
  std::vector<std::int64_t> totals;
  for (const auto& row : request.lines) totals.push_back(row.totalMinor);
  const auto shares = distributeDiscount(totals, request.discountMinor);
  json::array items;
  for (std::size_t i = 0; i < request.lines.size(); ++i) {
    const auto& row = request.lines[i];
    const auto group = pavoTaxGroup(row.taxRateBp);
    // A single row whose tax rate has no Pavo group stops the whole sale; the message shows the
    // rate through percentText, e.g. 1850 as "%18,5".
    if (!group)
      throw DomainError("TAX_GROUP_MISSING", "Pavo'da %" + percentText(row.taxRateBp) + " KDV grubu tanımlı değil (%0 ürüne istisna kodu gerekir).");
    const auto shape = pavoRowShape(row);
    const std::int64_t gross = checkSafe(static_cast<Int128>(shape.unitPriceMinor) * shape.quantity);
    grossMinor = checkSafe(static_cast<Int128>(grossMinor) + gross);
    json::object item{{"Name", shape.name},
                      {"IsGeneric", false},
                      {"UnitCode", "C62"},
                      {"TaxGroupCode", *group},
                      {"ItemQuantity", shape.quantity},
                      {"UnitPriceAmount", pavoLira(shape.unitPriceMinor)},
                      {"GrossPriceAmount", pavoLira(gross)},
                      {"TotalPriceAmount", pavoLira(gross - shares[i])}};
    if (shares[i] > 0) item["PriceEffect"] = json::object{{"Type", 1}, {"Amount", pavoLira(shares[i])}};
    items.push_back(std::move(item));
  }
  return items;
}

// PLATFORM_PREPAID tenders go to ExternalPayments with fixed codes and a brand looked up from the
// provider, which is empty when absent. Every other tender needs a mediator from pavoMediator or
// the sale is refused, with a separate wording for meal cards. Each array is written only when it
// has entries.
void addPayments(json::object& sale, const std::vector<domain::FiscalTender>& payments) {
  json::array own, external;
  for (const auto& payment : payments) {
    if (payment.paymentType == PaymentType::PLATFORM_PREPAID) {
      external.push_back(json::object{{"Type", 22}, {"Mediator", 14}, {"Brand", pavoPlatformBrand(payment.provider.value_or(""))}, {"Amount", pavoLira(payment.amountMinor)}});
      continue;
    }
    const auto mediator = pavoMediator(payment.paymentType, payment.provider);
    if (!mediator) {
      if (payment.paymentType == PaymentType::MEAL_CARD)
        throw DomainError("PAYMENT_TYPE_UNSUPPORTED", collapseSpaces("Yemek kartı " + payment.provider.value_or("") + " Pavo'da tanımlı değil."));
      throw DomainError("PAYMENT_TYPE_UNSUPPORTED", std::string(enumName(payment.paymentType)) + " ödemesi Pavo ile henüz alınamıyor.");
    }
    json::object entry{{"Mediator", *mediator}, {"Amount", pavoLira(payment.amountMinor)}};
    // Cash is sent as handed over in the exact amount, since no change is worked out here.
    if (payment.paymentType == PaymentType::CASH) entry["GivenAmount"] = pavoLira(payment.amountMinor);
    own.push_back(std::move(entry));
  }
  if (!own.empty()) sale["PaymentInformations"] = std::move(own);
  if (!external.empty()) sale["ExternalPayments"] = std::move(external);
}

void addPrintables(json::object& sale, const domain::FiscalSaleRequest& request) {
  // The header is one bold 30-point centred line. With no footer lines there is no dashed
  // separator either.
  if (request.headerLine) sale["TopPrintableItems"] = json::array{textItem(*request.headerLine, 30, "bold")};
  if (request.footerLines.empty()) return;
  json::array bottom{json::object{{"type", "dLine"}, {"dashWidth", 4}}};
  for (const auto& line : request.footerLines) bottom.push_back(textItem(line, 22, "light"));
  sale["BottomPrintableItems"] = std::move(bottom);
}

} // namespace

// Three pieces at 1500 with total 4500 stay as quantity 3 at 1500. The product is compared in 128
// bits. A quantityMilli of 500, or whole pieces whose price times count misses the total (e.g. 3 ×
// 333 against 1000), become one piece at the row total with the quantity prefixed to the name.
PavoRowShape pavoRowShape(const domain::SaleLine& row) {
  const bool whole = row.quantityMilli % 1000 == 0;
  const std::int64_t q = row.quantityMilli / 1000;
  if (whole && static_cast<Int128>(row.unitPriceMinor) * q == row.totalMinor) return {row.name, q, row.unitPriceMinor};
  return {domain::turkishQuantity(row.quantityMilli) + "x " + row.name, 1, row.totalMinor};
}

// Typed "0532 123 45 67" gives digits 05321234567: eleven digits with a leading 0, so the 0 is cut
// and "+905321234567" returns. "0090…" loses four digits and a twelve-digit "90…" loses two. Text
// starting with "+" keeps only "+" and its digits, with no country handling. Ten digits not
// starting 2–5, or any other length, come back as bare digits.
std::string normalisedPhone(std::string_view typed) {
  const auto text = trimmed(typed);
  std::string digits = digitsOf(text);
  if (!text.empty() && text.front() == '+') return "+" + digits;
  if (digits.starts_with("0090")) digits.erase(0, 4);
  else if (digits.size() == 12 && digits.starts_with("90")) digits.erase(0, 2);
  else if (digits.size() == 11 && digits.starts_with("0")) digits.erase(0, 1);
  if (digits.size() == 10 && digits[0] >= '2' && digits[0] <= '5') return "+90" + digits;
  return digits;
}

// Only one channel is used: the phone when sendTo is "SMS", else the email. The phone is
// re-stripped to digits (dropping a "+") and cut to 15 characters. Both notification flags are
// always written. They are set before the city and district check, so a caller catching
// CUSTOMER_ADDRESS holds a sale that already has them.
void addPavoCustomer(json::object& sale, const json::object& billing) {
  std::string phone, email;
  if (textOf(billing, "sendTo") == "SMS") phone = digitsOf(normalisedPhone(textOf(billing, "phone"))).substr(0, 15);
  else email = textOf(billing, "email");
  sale["SendPhoneNotification"] = !phone.empty();
  sale["SendEMailNotification"] = !email.empty();
  if (!phone.empty()) sale["NotificationPhone"] = phone;
  if (!email.empty()) sale["NotificationEMail"] = email;

  const auto city = textOf(billing, "city");
  const auto district = textOf(billing, "district");
  if (city.empty() || district.empty())
    throw DomainError("CUSTOMER_ADDRESS", "Fatura için müşterinin il ve ilçesi gerekli (Müşteri → fatura bilgisi).");
  json::object party{{"TaxNumber", textOf(billing, "taxNumber")}, {"Country", "Türkiye"}, {"City", city}, {"District", district}};
  if (const auto address = textOf(billing, "address"); !address.empty()) party["Address"] = address;
  if (const auto mail = textOf(billing, "email"); !mail.empty()) party["EMail"] = mail;
  if (const auto* registered = billing.if_contains("eInvoiceRegistered"); registered && registered->is_bool())
    party["IsEFaturaMerchant"] = registered->get_bool();
  const auto title = textOf(billing, "title");
  // COMPANY sends the title as the company name. Any other kind splits the space-collapsed title
  // at its last space: "Ayşe Nur Yılmaz" gives first name "Ayşe Nur" and family name "Yılmaz". A
  // single word fills both fields, and an empty title leaves both empty.
  if (textOf(billing, "kind") == "COMPANY") {
    party["CustomerType"] = 2;
    party["CompanyName"] = title;
    if (const auto office = textOf(billing, "taxOffice"); !office.empty()) party["TaxOfficeName"] = office;
  } else {
    const auto words = collapseSpaces(title);
    const auto lastSpace = words.rfind(' ');
    party["CustomerType"] = 1;
    party["FamilyName"] = lastSpace == std::string::npos ? words : words.substr(lastSpace + 1);
    party["FirstName"] = lastSpace == std::string::npos ? words : words.substr(0, lastSpace);
  }
  sale["CustomerParty"] = std::move(party);
}

// The checks run in this order, and the items are built before the total check because gross comes
// out of saleItems. Rows 1000 and 500 with discount 200 give total 1300, which must equal
// expectedTotalMinor. The tenders must then also sum to 1300, with the sum checked for overflow.
json::object buildPavoSale(const domain::FiscalSaleRequest& request, const PavoSaleContext& context) {
  if (request.lines.empty()) throw DomainError("EMPTY_SALE", "Satışta satır yok.");
  std::int64_t gross = 0;
  auto items = saleItems(request, gross);
  const std::int64_t total = gross - request.discountMinor;
  if (total != request.expectedTotalMinor)
    throw DomainError("TOTAL_MISMATCH", "Pavo satış toplamı " + std::to_string(total) + ", beklenen " + std::to_string(request.expectedTotalMinor));
  std::int64_t paid = 0;
  for (const auto& payment : request.payments) paid = checkSafe(static_cast<Int128>(paid) + payment.amountMinor);
  if (paid != total) throw DomainError("PAYMENT_TOTAL_MISMATCH", "ödemeler " + std::to_string(paid) + ", toplam " + std::to_string(total));

  json::object sale{{"RefererApp", context.refererApp},
                    {"RefererAppVersion", context.refererAppVersion},
                    {"OrderNo", request.transactionId},
                    {"MainDocumentType", 1},
                    {"GrossPrice", pavoLira(gross)},
                    {"TotalPrice", pavoLira(total)},
                    {"CurrencyCode", "TRY"},
                    {"ExchangeRate", 1},
                    {"AddedSaleItems", std::move(items)}};
  if (request.customer) addPavoCustomer(sale, *request.customer);
  sale["ReceiptInformation"] = context.receiptInformation;
  sale["IsSilentMode"] = true;
  sale["ShowCreditCardMenu"] = false;
  sale["SkipAmountCash"] = true;
  sale["TryAgainOnPaymentFailure"] = false;
  // On a kiosk, refund mediators are not offered when voiding fails, and the card-reading settings
  // below apply only there.
  sale["AbandonOptions"] = json::object{{"IsVoid", true}, {"EnableRefundMediatorsOnVoidFailure", !context.kiosk}};
  if (context.kiosk) {
    sale["AllowDismissCardRead"] = true;
    sale["CardReadTimeout"] = 60;
    sale["ReferOtherMediatorsToRetryPayment"] = false;
  }
  addPayments(sale, request.payments);
  addPrintables(sale, request);
  return sale;
}

} // namespace kuvel::fiscal
