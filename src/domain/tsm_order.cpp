/*
 * Turns a check into the order a wireless fiscal terminal takes and writes that order as JSON.
 * buildTsmOrder refuses partly paid or empty checks and builds sale rows from the payable portion.
 * It maps each row to an item and checks every amount and count against the terminal's limits,
 * throwing DomainError with a Turkish message when one fails. TsmOrder keeps amounts in kuruş, and
 * tsmOrderJson converts them to lira only when writing. Whatever a delivery platform already
 * covered becomes the order's prepaid amount.
 */
#include "domain/tsm_order.h"

#include "base/domain_error.h"
#include "base/money.h"
#include "base/money_text.h"
#include "base/turkish_text.h"
#include "domain/sale_lines.h"

#include <boost/json/array.hpp>

#include <algorithm>

namespace kuvel::domain {
namespace json = boost::json;
namespace {

constexpr std::size_t kMaxItems = 300;
constexpr std::size_t kMaxItemName = 80;
constexpr std::size_t kMaxOrderName = 60;
constexpr std::size_t kMaxNote = 200;
constexpr std::int64_t kMaxAmountMinor = 10'000'000'00; // ten million lira
constexpr std::int64_t kMaxQuantity = 100'000;

// The first `limit` characters (code points) of a UTF-8 text, without surrounding white space.
std::string cutTrimmed(std::string_view text, std::size_t limit) {
  // Trimming again after the cut removes a space the cut leaves at the end.
  return std::string(trimmed(firstCharacters(trimmed(text), limit)));
}

void requireAmount(std::int64_t minor, const std::string& what) {
  if (minor < 0) throw DomainError("AMOUNT_INVALID", what + " eksi tutarlı; yazarkasaya gönderilemez.");
  if (minor > kMaxAmountMinor)
    throw DomainError("AMOUNT_TOO_LARGE", what + " (" + formatMoney(minor) + ") yazarkasanın alabileceği en yüksek tutarı (" +
                                              formatMoney(kMaxAmountMinor) + ") aşıyor.");
}

TsmOrderItem itemOf(const SaleLine& row) {
  // A row goes as it is only when its quantity is whole and unit price times quantity gives its
  // total exactly. Otherwise it goes as one piece priced at its total, so the item still sums to
  // the row.
  const bool whole = row.quantityMilli % 1000 == 0;
  TsmOrderItem item;
  if (whole && lineAmountMinor(row.unitPriceMinor, row.quantityMilli) == row.totalMinor) {
    item.name = cutTrimmed(row.name, kMaxItemName);
    item.unitPriceMinor = row.unitPriceMinor;
    item.quantity = row.quantityMilli / 1000;
  } else { // a weighed or shared-price row goes as one piece at its total
    // For example, 1500 thousandths with a total of 4500 kuruş becomes "1,5x name" with unit price
    // 4500 and quantity 1.
    item.name = cutTrimmed(turkishQuantity(row.quantityMilli) + "x " + row.name, kMaxItemName);
    item.unitPriceMinor = row.totalMinor;
    item.quantity = 1;
  }
  // Converts the tax rate from basis points to a whole percent: 1000 gives 10.
  item.vatPercent = roundDiv(row.taxRateBp, 100);
  // A row without a department goes to section 0.
  item.section = row.departmentNo.value_or(0);
  // The price is checked after the form is chosen, so a weighed row is limited by its total.
  requireAmount(item.unitPriceMinor, item.name);
  if (item.quantity > kMaxQuantity)
    throw DomainError("QUANTITY_INVALID", item.name + ": " + std::to_string(item.quantity) +
                                              " adet yazarkasanın alabileceğinden fazla (en çok 100000).");
  return item;
}

json::value lira(std::int64_t minor) {
  // Whole lira are written as JSON integers, so 1200 becomes 12; 1250 becomes 12.5.
  if (minor % 100 == 0) return minor / 100;
  return static_cast<double>(minor) / 100.0; // the nearest double to the exact decimal
}

} // namespace

std::string turkishQuantity(std::int64_t quantityMilli) {
  // formatMoneyNumber groups the whole pieces the Turkish way; its kuruş part is dropped.
  const std::string grouped = formatMoneyNumber(quantityMilli / 1000 * 100);
  const std::string whole = grouped.substr(0, grouped.find(','));
  // Adding 1000 pads the thousandths to three digits: 50 becomes "1050", then "050", and dropping
  // trailing zeros leaves "05". So 1500 reads "1,5" and 2000 reads just "2".
  std::string fraction = std::to_string(quantityMilli % 1000 + 1000).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return fraction.empty() ? whole : whole + "," + fraction;
}

TsmOrder buildTsmOrder(const Check& check, std::span<const FiscalDepartment> departments, std::string_view name,
                       std::optional<std::string_view> note, std::size_t maxNameLength) {
  // Only captured charges block the order. Refunds, charges that were not captured and platform
  // prepayments do not.
  for (const auto& p : check.payments)
    if (p.direction == PaymentDirection::CHARGE && p.status == PaymentStatus::CAPTURED && p.paymentType != PaymentType::PLATFORM_PREPAID)
      throw DomainError("PARTLY_PAID", "Kısmen ödenmiş adisyon Inpos cihazına gönderilemez.");
  const PayablePortion portion = payablePortion(check);
  if (portion.rootIds.empty()) throw DomainError("NOTHING_TO_PAY", "Adisyonda ödenecek ürün yok.");

  // Row names are capped at whichever is smaller, the caller's limit or 80.
  const auto rows = mapDepartments(saleLines(portion.lines, std::min(maxNameLength, kMaxItemName)), departments);
  if (rows.size() > kMaxItems)
    throw DomainError("INVALID_STATE", "Adisyonda " + std::to_string(rows.size()) +
                                           " satır var; yazarkasaya en çok 300 satır gönderilebilir.");
  // The terminal takes the check's own discount; what the platform already took is a payment of
  // its own, so the terminal collects only the rest.
  const std::int64_t discount = check.totals.adjustmentMinor;
  // A negative adjustment is a surcharge or service charge, and it is refused.
  if (discount < 0) throw DomainError("AMOUNT_INVALID", "Ek ücretli ya da servis ücretli adisyon yazarkasaya gönderilemez.");
  const SaleTotals totals = saleTotals(rows, discount);

  TsmOrder order;
  order.name = cutTrimmed(name, kMaxOrderName);
  if (order.name.empty()) throw DomainError("EMPTY", "Sipariş adı boş; yazarkasaya gönderilemez.");
  order.no = check.displayNumber;
  for (const auto& row : rows) order.items.push_back(itemOf(row));
  order.subtotalMinor = totals.grossMinor;
  order.discountMinor = totals.discountMinor;
  order.totalMinor = totals.totalMinor;
  // The terminal collects only the portion still payable, and the rest of the total is prepaid.
  // For example, a total of 50000 with 30000 payable gives 20000. The amount is floored at 0.
  order.prepaidMinor = std::max<std::int64_t>(0, totals.totalMinor - portion.amountMinor);
  // The totals are checked only after every item, so an item's own limit error is reported first.
  requireAmount(order.subtotalMinor, "Adisyon tutarı");
  requireAmount(order.discountMinor, "İndirim");
  requireAmount(order.totalMinor, "Adisyon tutarı");
  if (note) {
    std::string text = cutTrimmed(*note, kMaxNote);
    // A note that trims to nothing is left out rather than sent empty.
    if (!text.empty()) order.note = std::move(text);
  }
  return order;
}

json::object tsmOrderJson(const TsmOrder& order) {
  json::array items;
  // Each item's discountAmount is always 0; the check's discount goes once, at order level.
  for (const auto& item : order.items)
    items.push_back(json::object{{"name", item.name},
                                 {"unitPrice", lira(item.unitPriceMinor)},
                                 {"vat", item.vatPercent},
                                 {"quantity", item.quantity},
                                 {"discountAmount", 0},
                                 {"section", item.section}});
  json::object o{{"name", order.name},
                 {"no", order.no},
                 {"items", std::move(items)},
                 {"subtotalAmount", lira(order.subtotalMinor)},
                 {"discountAmount", lira(order.discountMinor)},
                 {"totalAmount", lira(order.totalMinor)}};
  // Without a prepaid amount, the payments member is left out entirely.
  if (order.prepaidMinor > 0)
    o["payments"] = json::array{json::object{{"type", "MoneyTransfer"}, {"amount", lira(order.prepaidMinor)}}};
  if (order.note) o["note"] = *order.note;
  return o;
}

} // namespace kuvel::domain
