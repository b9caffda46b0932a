/*
 * Builds the JSON objects that slip templates render from. The check-based builders share
 * addHeader and addStore, and buildReceiptData adds items, totals, taxes and payments through the
 * helpers above it. buildVoucherData works from a voucher and the print context, and
 * buildDayEndData reads a hub day report through ReportReader, turning any missing or mistyped
 * part into empty or zero. Optional values become JSON null, and many zero amounts do too through
 * nonZero.
 */
#include "printing/slip_data.h"

#include "base/instant.h"
#include "base/money.h"
#include "domain/line_tree.h"
#include "domain/sale_lines.h"

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <charconv>

namespace kuvel::printing {
namespace json = boost::json;
namespace {

using domain::Check;
using domain::CheckLine;

json::value orNull(const std::optional<std::string>& text) { return text ? json::value(*text) : json::value(nullptr); }
json::value orNull(const std::optional<std::int64_t>& number) { return number ? json::value(*number) : json::value(nullptr); }
// Zero is printed as absent, not as 0.
json::value nonZero(std::int64_t number) { return number != 0 ? json::value(number) : json::value(nullptr); }

// Thousandths as a plain number: 1000 → 1, 500 → 0.5.
json::value thousandths(std::int64_t milli) {
  // Whole values stay integers so templates print 2 rather than 2.0: 2000 → 2, while 1500 → 1.5 as
  // a double.
  if (milli % 1000 == 0) return json::value(milli / 1000);
  return json::value(static_cast<double>(milli) / 1000.0);
}

// Basis points as a plain number of percent: 1000 → 10, 150 → 1.5.
json::value percentOf(std::int64_t bp) {
  // Same split as thousandths: 200 → 2 as an integer, 250 → 2.5 as a double.
  if (bp % 100 == 0) return json::value(bp / 100);
  return json::value(static_cast<double>(bp) / 100.0);
}

// "%10", "%1.5".
std::string ratePercent(std::int64_t rateBp) {
  const json::value percent = percentOf(rateBp);
  if (percent.is_int64()) return "%" + std::to_string(percent.get_int64());
  char digits[32];
  // to_chars gives the shortest form that reads back the same, so 150 bp prints as "%1.5".
  const auto end = std::to_chars(digits, digits + sizeof digits, percent.get_double()).ptr;
  return "%" + std::string(digits, end);
}

// Null when the check has no customer, or the key is missing or not an object.
const json::object* customerPart(const Check& check, std::string_view key) {
  if (!check.customer) return nullptr;
  const auto* value = check.customer->if_contains(key);
  return value ? value->if_object() : nullptr;
}

std::optional<std::string> textOf(const json::object* object, std::string_view key) {
  const auto* value = object ? object->if_contains(key) : nullptr;
  // Empty strings are treated the same as missing ones.
  if (value == nullptr || !value->is_string() || value->get_string().empty()) return std::nullopt;
  return std::string(value->get_string());
}

// The address line, then district and city joined by " / ", these two joined by ", ".
std::optional<std::string> addressText(const json::object* address) {
  if (address == nullptr) return std::nullopt;
  std::string place;
  // Line "L", district "D" and city "C" give "L, D / C"; any missing part is left out with its
  // separator, and nothing at all gives nullopt.
  for (const auto* key : {"district", "city"})
    if (const auto part = textOf(address, key)) place += (place.empty() ? "" : " / ") + *part;
  std::string text = textOf(address, "line").value_or("");
  if (!place.empty()) text += (text.empty() ? "" : ", ") + place;
  return text.empty() ? std::nullopt : std::optional(text);
}

std::optional<std::string> tableText(const Check& check, const PrintContext& context) {
  // A name from the context wins over the table tent, which is shown as "Masa " followed by the
  // tent text.
  if (auto name = context.tableName(check.tableId)) return name;
  if (check.tableTent && !check.tableTent->empty()) return "Masa " + *check.tableTent;
  return std::nullopt;
}

void addHeader(json::object& data, const Check& check, const PrintContext& context) {
  const json::object* customer = check.customer ? &*check.customer : nullptr;
  const auto* address = customerPart(check, "address");
  data["displayNumber"] = check.displayNumber;
  data["pickupName"] = orNull(check.pickupName);
  data["service"] = serviceSlipLabel(check.serviceType);
  data["channel"] = channelLabel(check.channel);
  if (check.externalOrder) {
    const auto& order = *check.externalOrder;
    // Without a short code, the last six characters of the order ID are printed: "AB12345678"
    // gives "345678", and shorter IDs are printed whole.
    const std::string code = order.shortCode && !order.shortCode->empty()
                                 ? *order.shortCode
                                 : order.orderId.substr(order.orderId.size() > 6 ? order.orderId.size() - 6 : 0);
    data["platform"] = json::object{{"name", platformLabel(order.platform)}, {"code", code}};
  } else {
    data["platform"] = nullptr;
  }
  data["table"] = orNull(tableText(check, context));
  // Name and phone come from the customer object, address and directions from its "address"
  // object; either may be absent.
  data["customer"] = orNull(textOf(customer, "name"));
  data["customerPhone"] = orNull(textOf(customer, "phone"));
  data["customerAddress"] = orNull(addressText(address));
  data["addressNote"] = orNull(textOf(address, "directions"));
  data["courier"] = check.courier ? json::value(check.courier->courierName) : json::value(nullptr);
  data["pickupAt"] = orNull(check.pickupAt);
  data["checkNote"] = orNull(check.tableNote);
}

void addStore(json::object& data, const PrintContext& context) {
  // Missing store details are read as a default-constructed StoreDetails.
  const StoreDetails details = context.store.value_or(StoreDetails{});
  data["store"] = context.storeName;
  data["storeAddress"] = orNull(details.address);
  data["storePhone"] = orNull(details.phone);
  data["legalName"] = orNull(details.legalName);
  data["storeTaxNumber"] = orNull(details.taxNumber);
  data["storeTaxOffice"] = orNull(details.taxOffice);
}

// Depth-first: the line, then each child's subtree, copying every line into `out`.
void collectSubtree(const domain::LineTree& tree, const CheckLine& line, std::vector<CheckLine>& out) {
  out.push_back(line);
  for (const CheckLine* child : tree.childrenOf(line)) collectSubtree(tree, *child, out);
}

json::array items(const Check& check, std::int64_t& itemCountMilli) {
  const auto active = domain::activeLines(check);
  const domain::LineTree tree(active, domain::LineTree::Parents::MAY_BE_ELSEWHERE);
  json::array out;
  for (const CheckLine* line : active) {
    // Only top-level lines become items; their children count inside the item's total.
    if (line->parentLineId) continue;
    json::array modifiers;
    for (const CheckLine* child : tree.childrenOf(*line)) {
      if (child->lineType != LineType::MODIFIER) continue;
      // A REMOVE modifier prints its short name when it has one; every other modifier prints its
      // full name. Only direct children that are modifiers are listed.
      const bool removes = child->modifierAction == ModifierAction::REMOVE && !child->shortName.empty();
      modifiers.emplace_back(removes ? child->shortName : child->name);
    }
    std::vector<CheckLine> subtree;
    collectSubtree(tree, *line, subtree);
    // The item total covers the line and its whole subtree, so the modifiers' prices are included.
    const std::int64_t total = domain::linesTotalMinor(subtree);
    // Unit price from the total per thousandth of quantity, rounded: total 4500 for quantity 1500
    // gives 4500 × 1000 / 1500 = 3000. A zero or negative quantity takes the total as the price.
    const std::int64_t price = line->quantityMilli > 0 ? checkSafe(roundDivWide(Int128(total) * 1000, line->quantityMilli), "price") : total;
    // The item count sums top-level quantities only, in thousandths.
    itemCountMilli += line->quantityMilli;
    out.push_back(json::object{{"qty", thousandths(line->quantityMilli)}, {"name", line->name}, {"modifiers", std::move(modifiers)},
                               {"total", total}, {"price", price}, {"note", orNull(line->note)}});
  }
  return out;
}

bool capturedCharge(const domain::CheckPayment& payment) {
  return payment.direction == PaymentDirection::CHARGE && payment.status == PaymentStatus::CAPTURED;
}

void addPayments(json::object& data, const Check& check) {
  json::array payments;
  std::int64_t tendered = 0, change = 0;
  bool anyTendered = false;
  for (const auto& payment : check.payments) {
    // Only CHARGE payments with CAPTURED status are listed; any other direction or status is
    // skipped.
    if (!capturedCharge(payment)) continue;
    const auto card = payment.card ? payment.card->maskedPan : std::nullopt;
    payments.push_back(json::object{{"type", paymentTypeLabel(payment.paymentType)}, {"amount", payment.amountMinor}, {"card", orNull(card)}});
    // Change comes only from cash payments tendered above their amount: 15000 paid with 20000 adds
    // 20000 to tendered and 5000 to change.
    if (payment.paymentType == PaymentType::CASH && payment.tenderedMinor && *payment.tenderedMinor > payment.amountMinor) {
      anyTendered = true;
      tendered += *payment.tenderedMinor;
      change += *payment.tenderedMinor - payment.amountMinor;
    }
  }
  data["payments"] = std::move(payments);
  data["paid"] = nonZero(check.totals.paidMinor);
  // Tendered is null unless some cash payment produced change, even when cash was tendered
  // exactly.
  data["tendered"] = anyTendered ? json::value(tendered) : json::value(nullptr);
  data["change"] = nonZero(change);
  // Due is shown only while positive; zero or negative gives null.
  data["due"] = check.totals.dueMinor > 0 ? json::value(check.totals.dueMinor) : json::value(nullptr);
}

void addTaxes(json::object& data, const Check& check) {
  json::array taxes;
  std::int64_t taxTotal = 0;
  for (const auto& row : check.totals.taxes) {
    // Rows with zero gross are left out, and their tax is not summed.
    if (row.grossMinor == 0) continue;
    taxes.push_back(json::object{{"rate", ratePercent(row.rateBp)}, {"net", row.netMinor}, {"tax", row.taxMinor}, {"total", row.grossMinor}});
    taxTotal += row.taxMinor;
  }
  data["taxes"] = std::move(taxes);
  data["taxTotal"] = nonZero(taxTotal);
  // Net is the check total less the summed tax of the rows kept.
  data["net"] = check.totals.totalMinor - taxTotal;
}

} // namespace

json::object buildReceiptData(const Check& check, const PrintContext& context, TimePoint now) {
  json::object data;
  addHeader(data, check, context);
  addStore(data, context);
  // `at` repeats `openedAt`, the key the other builders also use for the slip's time.
  data["at"] = check.openedAt;
  data["openedAt"] = check.openedAt;
  data["closedAt"] = orNull(check.closedAt);
  data["printedAt"] = context.printedAt.value_or(formatInstant(now));
  std::int64_t itemCountMilli = 0;
  data["items"] = items(check, itemCountMilli);
  data["itemCount"] = thousandths(itemCountMilli);
  const std::int64_t adjustment = check.totals.adjustmentMinor;
  data["subtotal"] = check.totals.grossMinor;
  // A positive adjustment is a discount, a negative one a surcharge printed as a positive amount;
  // zero gives neither.
  data["discount"] = adjustment > 0 ? json::value(adjustment) : json::value(nullptr);
  data["surcharge"] = adjustment < 0 ? json::value(-adjustment) : json::value(nullptr);
  data["total"] = check.totals.totalMinor;
  addTaxes(data, check);
  addPayments(data, check);
  // Loyalty points are null when there is no loyalty record or the amount is zero.
  data["pointsEarned"] = check.loyalty ? nonZero(check.loyalty->earned) : json::value(nullptr);
  data["pointsUsed"] = check.loyalty ? nonZero(check.loyalty->redeemed) : json::value(nullptr);
  data["footer"] = orNull(context.footer);
  return data;
}

// Carries only what the cash QR slip prints, with the token passed through as given.
json::object buildCashQrData(const Check& check, const PrintContext& context, std::string_view qrToken) {
  json::object data;
  addHeader(data, check, context);
  addStore(data, context);
  data["at"] = check.openedAt;
  data["total"] = check.totals.totalMinor;
  data["expiresAt"] = orNull(check.expiresAt);
  data["qr"] = qrToken;
  return data;
}

json::object buildVoucherData(const VoucherForSlip& voucher, const PrintContext& context) {
  json::object data;
  addStore(data, context);
  // The voucher slip takes its number and time from the context, not from a check.
  data["displayNumber"] = orNull(context.displayNumber);
  data["at"] = orNull(context.at);
  data["code"] = voucher.code;
  data["amount"] = orNull(voucher.amountMinor);
  // Percent vouchers print 1500 bp as 15 and 1250 bp as 12.5.
  data["percent"] = voucher.percentBp ? percentOf(*voucher.percentBp) : json::value(nullptr);
  data["minSpend"] = orNull(voucher.minSpendMinor);
  data["validTo"] = orNull(voucher.validTo);
  return data;
}

namespace {

// A day report comes from the hub: every part is read leniently, a missing or malformed one counts
// as empty or zero.
struct ReportReader {
  // Returns a shared static empty object for a null or non-object value, so the reference stays
  // valid after the call.
  static const json::object& object(const json::value* value) {
    static const json::object empty;
    return value && value->is_object() ? value->get_object() : empty;
  }
  static const json::array& array(const json::object& from, std::string_view key) {
    static const json::array empty;
    const auto* value = from.if_contains(key);
    return value && value->is_array() ? value->get_array() : empty;
  }
  // Integers are taken as they are, unsigned ones cast to signed, doubles truncated toward zero;
  // any other type or a missing key gives 0.
  static std::int64_t number(const json::object& from, std::string_view key) {
    const auto* value = from.if_contains(key);
    if (value == nullptr) return 0;
    if (value->is_int64()) return value->get_int64();
    if (value->is_uint64()) return static_cast<std::int64_t>(value->get_uint64());
    if (value->is_double()) return static_cast<std::int64_t>(value->get_double());
    return 0;
  }
  static json::value plain(const json::object& from, std::string_view key) {
    const auto* value = from.if_contains(key);
    // Keeps a number or string as it is, so quantities like 1.5 are not truncated; anything else
    // becomes 0.
    return value && (value->is_number() || value->is_string()) ? *value : json::value(0);
  }
  static std::string text(const json::object& from, std::string_view key) {
    const auto* value = from.if_contains(key);
    return value && value->is_string() ? std::string(value->get_string()) : std::string();
  }
};

// One row per entry with its label, check count and total; `label` turns the code stored under
// `key` into display text.
json::array namedTotals(const json::array& entries, std::string_view key, std::string (*label)(std::string_view)) {
  using R = ReportReader;
  json::array out;
  for (const auto& entry : entries) {
    const auto& e = R::object(&entry);
    out.push_back(json::object{{"name", label(R::text(e, key))}, {"count", R::number(e, "checkCount")}, {"total", R::number(e, "totalMinor")}});
  }
  return out;
}

// Wraps platformLabel so it can be passed as the function pointer namedTotals takes.
std::string platformLabelOf(std::string_view code) { return platformLabel(code); }

} // namespace

json::object buildDayEndData(const json::value& dayReport, const DayEndOptions& options) {
  using R = ReportReader;
  // A report that is not an object reads as an empty one, giving zeros and empty lists throughout.
  const auto& report = R::object(&dayReport);
  const auto& sales = R::object(report.if_contains("sales"));
  json::object data;
  data["title"] = options.title.value_or("GÜN SONU RAPORU");
  data["store"] = options.storeName;
  data["device"] = orNull(options.deviceName);
  data["businessDate"] = R::text(report, "businessDate");
  data["printedAt"] = options.printedAt;
  data["checkCount"] = R::number(sales, "checkCount");
  data["gross"] = R::number(sales, "grossMinor");
  data["total"] = R::number(sales, "totalMinor");
  data["net"] = R::number(sales, "netMinor");
  data["tax"] = R::number(sales, "taxMinor");
  data["average"] = R::number(sales, "averageCheckMinor");
  // Discount, surcharge and refund disappear when zero; the totals above print even at zero.
  data["discount"] = nonZero(R::number(sales, "discountMinor"));
  data["surcharge"] = nonZero(R::number(sales, "surchargeMinor"));
  data["refund"] = nonZero(R::number(sales, "refundMinor"));

  json::array taxes;
  for (const auto& entry : R::array(report, "taxes")) {
    const auto& e = R::object(&entry);
    taxes.push_back(json::object{{"rate", ratePercent(R::number(e, "rateBp"))}, {"net", R::number(e, "netMinor")}, {"tax", R::number(e, "taxMinor")}});
  }
  data["taxes"] = std::move(taxes);

  json::array payments;
  for (const auto& entry : R::array(report, "payments")) {
    const auto& e = R::object(&entry);
    payments.push_back(json::object{{"type", paymentLabelOf(R::text(e, "paymentType"))}, {"count", R::number(e, "chargeCount")},
                                    {"net", R::number(e, "netMinor")}, {"refund", nonZero(R::number(e, "refundMinor"))}});
  }
  data["payments"] = std::move(payments);

  json::array devices;
  for (const auto& entry : R::array(report, "fiscal")) {
    const auto& e = R::object(&entry);
    std::string zNos;
    // Z numbers are joined with ", "; entries that are not strings are skipped.
    for (const auto& z : R::array(e, "zNos"))
      if (z.is_string()) zNos += (zNos.empty() ? "" : ", ") + std::string(z.get_string());
    const std::string serial = R::text(e, "deviceSerial");
    // A device without a serial is labelled "Yazarkasa".
    devices.push_back(json::object{{"name", serial.empty() ? "Yazarkasa" : serial}, {"count", R::number(e, "receiptCount")},
                                   {"total", R::number(e, "totalMinor")}, {"z", zNos}});
  }
  // Null rather than false when there are no devices, so the device section drops out; it is set
  // before the array is moved.
  data["hasDevices"] = devices.empty() ? json::value(nullptr) : json::value(true);
  data["devices"] = std::move(devices);

  data["channels"] = namedTotals(R::array(report, "channels"), "channel", channelLabelOf);
  data["services"] = namedTotals(R::array(report, "serviceTypes"), "serviceType", serviceReportLabelOf);
  data["platforms"] = namedTotals(R::array(report, "platforms"), "platform", platformLabelOf);

  json::array campaigns;
  for (const auto& entry : R::array(report, "campaigns")) {
    const auto& e = R::object(&entry);
    campaigns.push_back(json::object{{"name", R::text(e, "name")}, {"count", R::number(e, "checkCount")}, {"amount", R::number(e, "discountMinor")}});
  }
  data["campaigns"] = std::move(campaigns);

  // Counts the entries of `list` and sums `amountKey` over them; both fields are null when zero.
  auto countAndSum = [&](std::string_view list, std::string_view amountKey, const char* countField, const char* totalField) {
    const auto& entries = R::array(report, list);
    std::int64_t sum = 0;
    for (const auto& entry : entries) sum += R::number(R::object(&entry), amountKey);
    data[countField] = nonZero(static_cast<std::int64_t>(entries.size()));
    data[totalField] = nonZero(sum);
  };
  countAndSum("voidedChecks", "totalMinor", "voidCount", "voidTotal");
  countAndSum("voidedLines", "amountMinor", "lineVoidCount", "lineVoidTotal");
  countAndSum("refunds", "amountMinor", "refundCount", "refundTotal");
  // Missing `expired` or `open` objects read as zero and print as null.
  data["expiredCount"] = nonZero(R::number(R::object(report.if_contains("expired")), "count"));
  data["openCount"] = nonZero(R::number(R::object(report.if_contains("open")), "count"));
  data["openDue"] = nonZero(R::number(R::object(report.if_contains("open")), "dueMinor"));
  data["unknown"] = nonZero(R::number(report, "unknownPayments"));

  json::array products;
  for (const auto& entry : R::array(report, "products")) {
    // At most the first ten products, in the order the report lists them.
    if (products.size() == 10) break;
    const auto& e = R::object(&entry);
    products.push_back(json::object{{"name", R::text(e, "name")}, {"qty", R::plain(e, "quantity")}, {"amount", R::number(e, "amountMinor")}});
  }
  data["products"] = std::move(products);

  // Without a Z comparison `z` is null; the difference prints only when non-zero.
  if (options.z)
    data["z"] = json::object{{"no", options.z->zNo},
                             {"status", zStatusLabelOf(options.z->status)},
                             {"ours", options.z->oursMinor},
                             {"device", options.z->deviceMinor},
                             {"difference", nonZero(options.z->differenceMinor)}};
  else
    data["z"] = nullptr;
  return data;
}

} // namespace kuvel::printing
