/*
 * Builds the bridge's /sale body for sales and returns. inposSaleBody and inposReturnBody fill a
 * SaleParts view and pass it to body, which spreads the discount over the rows, turns each row
 * into a register item, checks the total, the payment sum and the sections, and maps each tender
 * to a register payment type. A return computes its expected total from its own rows and discount,
 * so its total check compares the rows with themselves.
 */
#include "fiscal/inpos_sale_request.h"

#include "base/domain_error.h"
#include "base/money.h"
#include "base/turkish_text.h"
#include "catalog/settings.h"
#include "domain/tsm_order.h"
#include "fiscal/discount_distribution.h"

namespace kuvel::fiscal {
namespace json = boost::json;
using domain::FiscalTender;
using domain::SaleLine;

namespace {

// Holds references into the caller's request, which are valid only while body runs; only
// footerLines is owned.
struct SaleParts {
  const std::string& transactionId;
  const std::vector<SaleLine>& lines;
  std::int64_t discountMinor;
  const std::vector<FiscalTender>& payments;
  std::int64_t expectedTotalMinor;
  const std::optional<std::string>& headerLine;
  json::array footerLines;
  const char* kind;
};

// A row is "exact" when its quantity is whole and unit price times pieces equals its total. For
// example, 3000 milli at 250 with a total of 750 is sent as unit price 250 and multiplier 3000.
// The row 2500 milli with a total of 1000 is not exact: it is sent as one item priced at 1000,
// multiplier 1000, with the quantity written before its name.
json::object item(const SaleLine& row, std::int64_t discountShare, const InposOptions& options, std::size_t maxLineNameLength) {
  const bool whole = row.quantityMilli % 1000 == 0;
  const std::int64_t pieces = row.quantityMilli / 1000;
  const bool exact = whole && Int128(row.unitPriceMinor) * pieces == row.totalMinor;
  const std::string name = exact ? row.name : domain::turkishQuantity(row.quantityMilli) + "x " + row.name;
  return json::object{
      {"name", std::string(firstCharacters(name, maxLineNameLength))},
      {"unitPrice", exact ? row.unitPriceMinor : row.totalMinor},
      {"multiplier", checkSafe(Int128(exact ? pieces : 1) * options.quantityScale, "multiplier")},
      {"section", row.departmentNo.value_or(0)},
      {"discountAmount", discountShare},
      {"unit", 0},
  };
}

// Cash, card, meal card and bank transfer go to the register under their own enum names. A
// platform-prepaid tender takes the configured type, and any other tender is refused.
std::string registerPaymentType(const FiscalTender& tender, const InposOptions& options) {
  using enum PaymentType;
  switch (tender.paymentType) {
  case CASH:
  case CARD:
  case MEAL_CARD:
  case BANK_TRANSFER: return std::string(enumName(tender.paymentType));
  case PLATFORM_PREPAID:
    if (!options.platformPrepaidAs)
      throw DomainError("PAYMENT_TYPE_UNSUPPORTED", "Platformda ödenmiş siparişin ÖKC ödeme tipi ayarlanmamış (inpos.platformPrepaidAs).");
    return *options.platformPrepaidAs;
  default: throw DomainError("PAYMENT_TYPE_UNSUPPORTED", std::string(enumName(tender.paymentType)) + " Inpos'ta yok");
  }
}

// The id of the meal-card acquirer with this code.
std::optional<json::value> mealCardAcquirer(const json::array& acquirers, const std::string& code) {
  for (const auto& entry : acquirers) {
    const auto* o = entry.if_object();
    if (!o) continue;
    const auto* kind = o->if_contains("kind");
    const auto* own = o->if_contains("code");
    const auto* id = o->if_contains("id");
    if (kind && *kind == "MEAL_CARD" && own && *own == code.c_str() && id) return *id;
  }
  return std::nullopt;
}

json::object body(const SaleParts& sale, const InposOptions& options, std::size_t maxLineNameLength) {
  std::vector<std::int64_t> totals;
  for (const auto& row : sale.lines) totals.push_back(row.totalMinor);
  // shares[i] is the discount share of lines[i], since totals follows the order of the rows.
  const auto shares = distributeDiscount(totals, sale.discountMinor);

  json::array items;
  // The items are built before any check runs, so a row whose multiplier fails checkSafe stops the
  // build before the total check.
  for (std::size_t i = 0; i < sale.lines.size(); ++i) items.push_back(item(sale.lines[i], shares[i], options, maxLineNameLength));

  // The sum is taken wide and then narrowed by checkSafe.
  const std::int64_t total = checkSafe(Int128(sumMinor(totals)) - sale.discountMinor);
  if (total != sale.expectedTotalMinor)
    throw DomainError("TOTAL_MISMATCH", "satırlar " + std::to_string(total) + ", beklenen " + std::to_string(sale.expectedTotalMinor));
  Int128 paid = 0;
  // The tenders are added as Int128, so many large tenders cannot overflow before they are
  // compared.
  for (const auto& tender : sale.payments) paid += tender.amountMinor;
  if (paid != total)
    throw DomainError("PAYMENT_MISMATCH", "ödeme " + std::to_string(checkSafe(paid)) + ", toplam " + std::to_string(total));
  // Sections are checked after the total and payment checks, so a sale with both a wrong total and
  // a missing section reports TOTAL_MISMATCH.
  for (const auto& row : sale.lines)
    if (!row.departmentNo || *row.departmentNo < 1 || *row.departmentNo > 255)
      throw DomainError("DEPARTMENT_MISSING", "ÖKC kısım numarası 1–255 olmalı");

  json::array payments;
  for (const auto& tender : sale.payments) {
    json::object payment{{"type", registerPaymentType(tender, options)}, {"amount", tender.amountMinor}};
    // The acquirer is attached only when a configured meal-card acquirer has the tender's provider
    // code; otherwise the payment goes without it.
    if (tender.paymentType == PaymentType::MEAL_CARD && tender.provider)
      if (auto acquirer = mealCardAcquirer(options.acquirers, *tender.provider)) payment["acquirer"] = *acquirer;
    payments.push_back(std::move(payment));
  }

  return json::object{
      {"transactionId", sale.transactionId},
      {"items", std::move(items)},
      {"payments", std::move(payments)},
      {"footerLines", sale.footerLines},
      {"header", sale.headerLine ? json::value(turkishUpper(*sale.headerLine)) : json::value(nullptr)},
      {"expectedTotal", total},
      {"kind", sale.kind},
  };
}

json::array texts(const std::vector<std::string>& lines) {
  json::array out;
  for (const auto& line : lines) out.emplace_back(line);
  return out;
}

} // namespace

InposOptions InposOptions::withDefaults() {
  InposOptions options;
  // The acquirer list is the default of the payment.acquirers setting; the other options keep
  // their initial values.
  options.acquirers = findSetting("payment.acquirers")->defaultValue.as_array();
  return options;
}

json::object inposSaleBody(const domain::FiscalSaleRequest& sale, const InposOptions& options, std::size_t maxLineNameLength) {
  return body(SaleParts{sale.transactionId, sale.lines, sale.discountMinor, sale.payments, sale.expectedTotalMinor, sale.headerLine,
                        texts(sale.footerLines), "RECEIPT"},
              options, maxLineNameLength);
}

json::object inposReturnBody(const domain::FiscalRefundRequest& refund, const InposOptions& options, std::size_t maxLineNameLength) {
  Int128 rows = 0;
  for (const auto& row : refund.lines) rows += row.totalMinor;
  // The refund's own rows less its discount become the expected total, which is also what the
  // payments must add up to.
  const std::int64_t expected = checkSafe(rows - refund.discountMinor);
  // A return has no header, so it is sent as null.
  const std::optional<std::string> noHeader;
  return body(SaleParts{refund.transactionId, refund.lines, refund.discountMinor, refund.payments, expected, noHeader,
                        json::array{json::value("İade: " + refund.originalReceiptNo)}, "RETURN"},
              options, maxLineNameLength);
}

} // namespace kuvel::fiscal
