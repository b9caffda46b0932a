/*
 * Aggregates one day's or a date range's checks into a DayReport. aggregateDayReport filters by
 * date and device, feeds sold checks to addSold and every check to addCovered, then finish fills
 * in totals and orders each list. Tally keeps grouped figures in first-appearance order, which
 * breaks ties when finish sorts. Product and group figures come from each check's line tree: a
 * top-level line together with all its descendants. All sums go through add, so an overflow fails
 * the same way everywhere.
 */
#include "fiscal/day_report.h"

#include "base/instant.h"
#include "base/money.h"
#include "domain/line_tree.h"

#include <boost/json/value_from.hpp>

#include <algorithm>
#include <map>
#include <set>

namespace kuvel::fiscal {
namespace json = boost::json;
using domain::Check;
using domain::CheckLine;
using domain::CheckPayment;

namespace {

// Sums stay in the safe range or fail as every money sum does.
void add(std::int64_t& to, std::int64_t amount) { to = checkSafe(Int128(to) + amount, "report total"); }

// Entries by key in order of first appearance.
template <class Entry> class Tally {
public:
  // `make` runs only when the key is new. The returned reference is valid only until the next
  // insertion, because push_back may reallocate `entries_`.
  template <class Make> Entry& at(const std::string& key, Make make) {
    auto [found, inserted] = index_.try_emplace(key, entries_.size());
    if (inserted) entries_.push_back(make());
    return entries_[found->second];
  }

  // Stable: ties keep the order of first appearance.
  template <class Less> std::vector<Entry> sorted(Less less) && {
    std::stable_sort(entries_.begin(), entries_.end(), less);
    return std::move(entries_);
  }
  std::vector<Entry> inOrder() && { return std::move(entries_); }

private:
  std::vector<Entry> entries_;
  std::map<std::string, std::size_t> index_;
};

// Largest total first. The lambda works for any entry type with a totalMinor field.
template <class Entry> auto byTotalDescending() {
  return [](const Entry& a, const Entry& b) { return a.totalMinor > b.totalMinor; };
}

// Converts thousandths to pieces: 1500 becomes 1.5.
double pieces(std::int64_t quantityMilli) { return static_cast<double>(quantityMilli) / 1000.0; }

// Only paid or closed checks count as sales. Every other status is reported only through
// addCovered.
bool sold(const Check& check) { return check.status == CheckStatus::PAID || check.status == CheckStatus::CLOSED; }

bool captured(const CheckPayment& payment) { return payment.status == PaymentStatus::CAPTURED; }

bool capturedRefund(const CheckPayment& payment) { return captured(payment) && payment.direction == PaymentDirection::REFUND; }

// Gives nothing when either instant fails to parse, so that delivery is left out of the average
// time.
std::optional<std::int64_t> millisBetween(const std::string& from, const std::string& to) {
  const auto start = parseInstant(from), end = parseInstant(to);
  if (!start || !end) return std::nullopt;
  return std::chrono::duration_cast<Millis>(*end - *start).count();
}

// Everything but the products, which need the line tree.
class Aggregation {
public:
  // Holds the options by reference, so they must outlive the aggregation.
  explicit Aggregation(const DayReportOptions& options) : options_(options) {}

  void addSold(const Check& check);
  void addCovered(const Check& check);
  DayReport finish() &&;

private:
  void addAdjustments(const Check& check);
  void addProducts(const Check& check);
  void addVoidedLines(const Check& check);
  void addCourier(const Check& check);

  const DayReportOptions& options_;
  DayReport report_;
  // Keyed by rate in basis points, so finish lists the tax rows from the lowest rate up.
  std::map<std::int64_t, TaxFigures> taxes_;
  Tally<DayFigures> days_;
  Tally<ChannelFigures> channels_;
  Tally<ServiceTypeFigures> serviceTypes_;
  Tally<PlatformFigures> platforms_;
  Tally<AreaFigures> areas_;
  Tally<CampaignFigures> campaigns_;
  Tally<ManualDiscountFigures> manualDiscounts_;
  Tally<PaymentFigures> payments_;
  Tally<FiscalFigures> fiscal_;
  Tally<ProductFigures> products_;
  std::map<std::string, std::int64_t> productQuantities_; // thousandths, summed before converting
  Tally<GroupFigures> groups_;
  // Thousandths per group key, converted once in finish like the product quantities.
  std::map<std::string, std::int64_t> groupQuantities_;
  // Sums the delivery time over completed deliveries only, which finish divides into an average in
  // minutes.
  struct CourierSums {
    CourierFigures figures;
    std::int64_t completed = 0;
    std::int64_t millis = 0;
  };
  Tally<CourierSums> couriers_;
};

// A sold check adds to the sales totals and to the day, channel, service type, platform, tax-rate
// and table-area figures. It then adds its adjustments and products.
void Aggregation::addSold(const Check& check) {
  const std::int64_t total = check.totals.totalMinor;
  auto& sales = report_.sales;
  ++sales.checkCount;
  add(sales.grossMinor, check.totals.grossMinor);
  add(sales.totalMinor, total);

  auto& day = days_.at(check.businessDate, [&] { return DayFigures{check.businessDate, 0, 0}; });
  ++day.checkCount;
  add(day.totalMinor, total);
  auto& channel = channels_.at(std::string(enumName(check.channel)), [&] { return ChannelFigures{check.channel, 0, 0}; });
  ++channel.checkCount;
  add(channel.totalMinor, total);
  auto& service = serviceTypes_.at(std::string(enumName(check.serviceType)), [&] { return ServiceTypeFigures{check.serviceType, 0, 0}; });
  ++service.checkCount;
  add(service.totalMinor, total);
  if (check.externalOrder) {
    auto& platform = platforms_.at(check.externalOrder->platform, [&] { return PlatformFigures{check.externalOrder->platform, 0, 0}; });
    ++platform.checkCount;
    add(platform.totalMinor, total);
  }
  for (const auto& row : check.totals.taxes) {
    // A rate seen for the first time starts at zero. Each tax row also adds its tax to the sales
    // total.
    auto& rate = taxes_.try_emplace(row.rateBp, TaxFigures{row.rateBp, 0, 0, 0}).first->second;
    add(rate.netMinor, row.netMinor);
    add(rate.taxMinor, row.taxMinor);
    add(rate.grossMinor, row.grossMinor);
    add(sales.taxMinor, row.taxMinor);
  }
  if (check.serviceType == ServiceType::DINE_IN) {
    std::string area = kNoTableArea;
    // Dine-in checks without a table fall under kNoTableArea. A table whose area is unknown, or
    // when no areaOf is set, falls under kOtherTablesArea.
    if (check.tableId) area = (options_.areaOf ? options_.areaOf(*check.tableId) : std::nullopt).value_or(kOtherTablesArea);
    auto& entry = areas_.at(area, [&] { return AreaFigures{area, 0, 0}; });
    ++entry.checkCount;
    add(entry.totalMinor, total);
  }
  addAdjustments(check);
  addProducts(check);
}

void Aggregation::addAdjustments(const Check& check) {
  std::set<std::string> campaignsCounted;
  for (const auto& adjustment : check.adjustments) {
    // Surcharges and service charges raise the sales surcharge only. Every other adjustment type
    // counts as a discount.
    const bool raises = adjustment.adjustmentType == AdjustmentType::SURCHARGE || adjustment.adjustmentType == AdjustmentType::SERVICE_CHARGE;
    if (raises) {
      add(report_.sales.surchargeMinor, adjustment.amountMinor);
      continue;
    }
    add(report_.sales.discountMinor, adjustment.amountMinor);
    if (adjustment.campaignId) {
      const std::string& id = *adjustment.campaignId;
      // A campaign's name is looked up once, when the campaign first appears. Without a name, the
      // id is used.
      auto& campaign = campaigns_.at(id, [&] {
        auto name = options_.campaignName ? options_.campaignName(id) : std::nullopt;
        return CampaignFigures{id, name.value_or(id), 0, 0};
      });
      // The set counts a campaign once per check, even if the campaign discounts several times on
      // that check.
      if (campaignsCounted.insert(id).second) ++campaign.checkCount;
      add(campaign.discountMinor, adjustment.amountMinor);
      continue;
    }
    // Discounts without a campaign are grouped by reason code and also listed one by one with who
    // applied and who approved them.
    auto& reason = manualDiscounts_.at(adjustment.reasonCode, [&] { return ManualDiscountFigures{adjustment.reasonCode, 0, 0}; });
    ++reason.count;
    add(reason.amountMinor, adjustment.amountMinor);
    report_.manualAdjustments.push_back({check.id, check.displayNumber, adjustment.adjustmentType, adjustment.reasonCode,
                                         adjustment.amountMinor, adjustment.appliedByUserId, adjustment.approvedByUserId});
  }
}

void Aggregation::addProducts(const Check& check) {
  const auto active = domain::activeLines(check);
  // The tree is built over the active lines only.
  const domain::LineTree tree(active, domain::LineTree::Parents::MAY_BE_ELSEWHERE);
  for (const CheckLine* top : active) {
    // Only top-level lines start a product. Their descendants are folded into its amount below.
    if (top->parentLineId) continue;
    std::vector<const CheckLine*> family{top};
    // The family list grows while it is being walked, breadth first. Indexing avoids the iterator
    // invalidation that push_back would cause.
    for (std::size_t i = 0; i < family.size(); ++i)
      for (const CheckLine* child : tree.childrenOf(*family[i])) family.push_back(child);

    std::int64_t amount = 0, net = 0;
    bool descendantCostKnown = false;
    std::int64_t descendantCost = 0;
    for (const CheckLine* line : family) {
      const std::int64_t quantity = tree.effectiveQuantity(*line);
      const std::int64_t lineAmount = lineAmountMinor(line->unitPriceMinor, quantity);
      add(amount, lineAmount);
      // Net is taken per line at that line's own rate, so a family with mixed rates gets the
      // correct net.
      add(net, taxFromGross(lineAmount, line->taxRateBp).netMinor);
      // The top line's cost is handled separately below. For descendants, a cost is needed only
      // when the top line has none.
      if (line == top || !line->productId || !options_.costOf) continue;
      if (const auto unitCost = options_.costOf(*line->productId)) {
        descendantCostKnown = true;
        add(descendantCost, lineAmountMinor(*unitCost, quantity));
      }
    }
    std::optional<std::int64_t> cost;
    const auto topCost = top->productId && options_.costOf ? options_.costOf(*top->productId) : std::nullopt;
    // The top line's own cost wins. Only when it is unknown is the sum of the descendants' known
    // costs used. When neither is known, this check adds no cost.
    if (topCost) cost = lineAmountMinor(*topCost, top->quantityMilli);
    else if (descendantCostKnown) cost = descendantCost;

    // Products with an id are tallied by "id:" plus the id, and others by "name:" plus the name.
    // Two id-less lines named "Ayran" add up together.
    const std::string key = top->productId ? "id:" + *top->productId : "name:" + top->name;
    auto& product = products_.at(key, [&] { return ProductFigures{top->productId, top->name, 0, 0, 0, std::nullopt}; });
    add(productQuantities_[key], top->quantityMilli);
    add(product.amountMinor, amount);
    add(product.netAmountMinor, net);
    if (cost) {
      // costMinor stays empty until some check supplies a cost, which keeps unknown cost apart
      // from zero.
      if (!product.costMinor) product.costMinor = 0;
      add(*product.costMinor, *cost);
    }

    const auto category = top->productId && options_.categoryOf ? options_.categoryOf(*top->productId) : std::nullopt;
    // Lines without a product id, or without a known category, all go to the single "none" group.
    const std::string groupKey = category ? "id:" + category->id : "none";
    auto& group = groups_.at(groupKey, [&] {
      return category ? GroupFigures{category->id, category->name, 0, 0, 0} : GroupFigures{std::nullopt, kNoCategoryGroup, 0, 0, 0};
    });
    add(groupQuantities_[groupKey], top->quantityMilli);
    add(group.amountMinor, amount);
    add(group.netAmountMinor, net);
  }
}

// Runs for every check in range, whatever its status. Payments, refunds, fiscal receipts, voided
// lines, the status counters and courier figures are gathered here.
void Aggregation::addCovered(const Check& check) {
  for (const auto& payment : check.payments) {
    // Unknown-status payments are counted here, before the captured check skips them.
    if (payment.status == PaymentStatus::UNKNOWN) ++report_.unknownPayments;
    if (!captured(payment)) continue;
    auto& type = payments_.at(std::string(enumName(payment.paymentType)), [&] { return PaymentFigures{payment.paymentType, 0, 0, 0, 0, 0}; });
    if (payment.direction == PaymentDirection::CHARGE) {
      ++type.chargeCount;
      add(type.chargeMinor, payment.amountMinor);
      add(type.netMinor, payment.amountMinor);
      continue;
    }
    ++type.refundCount;
    add(type.refundMinor, payment.amountMinor);
    // Refunds lower the payment type's net, so a type with refunds above charges ends with a
    // negative net.
    add(type.netMinor, -payment.amountMinor);
    report_.refunds.push_back({check.id, check.displayNumber, payment.paymentType, payment.amountMinor,
                               payment.completedAt.value_or(payment.startedAt)});
    // Refunds are listed for every check, but only refunds on sold checks lower the sales refund
    // total that finish subtracts.
    if (sold(check)) add(report_.sales.refundMinor, payment.amountMinor);
  }
  for (const auto& receipt : check.receipts) {
    // The key joins the device id and serial with a newline, so one device id reported with two
    // serials gives two entries.
    auto& device = fiscal_.at(receipt.fiscalDeviceId + "\n" + receipt.deviceSerial.value_or(""),
                              [&] { return FiscalFigures{receipt.fiscalDeviceId, receipt.deviceSerial, 0, 0, {}}; });
    ++device.receiptCount;
    add(device.totalMinor, receipt.totalMinor);
    // Z numbers are kept distinct, in the order first seen.
    if (std::find(device.zNos.begin(), device.zNos.end(), receipt.zNo) == device.zNos.end()) device.zNos.push_back(receipt.zNo);
  }
  addVoidedLines(check);

  switch (check.status) {
  case CheckStatus::VOIDED:
    // Checks voided because they were merged or left empty are not listed. The entry records
    // whether a captured refund exists on the check.
    if (check.voidReasonCode != "MERGED" && check.voidReasonCode != "EMPTY_CHECK")
      report_.voidedChecks.push_back({check.id, check.displayNumber, check.totals.totalMinor, check.voidReasonCode, check.closedAt,
                                      std::any_of(check.payments.begin(), check.payments.end(), capturedRefund), check.voidedByUserId,
                                      check.voidApprovedByUserId});
    break;
  case CheckStatus::EXPIRED:
    ++report_.expired.count;
    add(report_.expired.totalMinor, check.totals.totalMinor);
    break;
  case CheckStatus::OPEN:
  case CheckStatus::AWAITING_CASH_PAYMENT:
    ++report_.open.count;
    add(report_.open.dueMinor, check.totals.dueMinor);
    break;
  default:
    break;
  }
  addCourier(check);
}

// A voided line whose parent is also voided is skipped, because its amount is already counted
// under that parent. The listed amount covers the line and its voided descendants only.
void Aggregation::addVoidedLines(const Check& check) {
  std::vector<const CheckLine*> all;
  for (const auto& line : check.lines) all.push_back(&line);
  const domain::LineTree tree(all, domain::LineTree::Parents::MAY_BE_ELSEWHERE);
  for (const CheckLine* line : all) {
    if (line->status != LineStatus::VOIDED) continue;
    const CheckLine* parent = tree.parentOf(*line);
    if (parent && parent->status == LineStatus::VOIDED) continue;
    std::int64_t amount = 0;
    std::vector<const CheckLine*> family{line};
    for (std::size_t i = 0; i < family.size(); ++i) {
      add(amount, lineAmountMinor(family[i]->unitPriceMinor, tree.effectiveQuantity(*family[i])));
      // Active children of a voided line are not added to the voided amount.
      for (const CheckLine* child : tree.childrenOf(*family[i]))
        if (child->status == LineStatus::VOIDED) family.push_back(child);
    }
    report_.voidedLines.push_back({check.id, check.displayNumber, line->name, pieces(tree.effectiveQuantity(*line)), amount,
                                   line->voidReasonCode, line->roundId.has_value(), line->voidedByUserId, line->voidApprovedByUserId});
  }
}

void Aggregation::addCourier(const Check& check) {
  // Uses the same filter as courierCash: departed and not voided, whatever the check's sale
  // status.
  if (!check.courier || !check.courier->departedAt || check.status == CheckStatus::VOIDED) return;
  const auto& courier = *check.courier;
  auto& sums = couriers_.at(courier.courierId, [&] { return CourierSums{{courier.courierId, courier.courierName, 0, 0, 0, std::nullopt}}; });
  ++sums.figures.deliveries;
  add(sums.figures.totalMinor, check.totals.totalMinor);
  for (const auto& payment : check.payments)
    if (captured(payment) && payment.direction == PaymentDirection::CHARGE && payment.paymentType == PaymentType::CASH)
      add(sums.figures.cashMinor, payment.amountMinor);
  if (!check.completedAt) return;
  // Delivery time runs from departure to the check's completion. It counts toward the average only
  // when both instants parse.
  if (const auto millis = millisBetween(*courier.departedAt, *check.completedAt)) {
    ++sums.completed;
    sums.millis += *millis;
  }
}

DayReport Aggregation::finish() && {
  auto& sales = report_.sales;
  // Net sales are sales minus refunds on sold checks. The average check is total over check count,
  // and zero when nothing was sold.
  sales.netMinor = checkSafe(Int128(sales.totalMinor) - sales.refundMinor, "report total");
  sales.averageCheckMinor = sales.checkCount ? roundDiv(sales.totalMinor, sales.checkCount) : 0;

  for (auto& [rate, figures] : taxes_) report_.taxes.push_back(figures);
  report_.payments = std::move(payments_).sorted([](const PaymentFigures& a, const PaymentFigures& b) { return a.netMinor > b.netMinor; });
  report_.channels = std::move(channels_).sorted(byTotalDescending<ChannelFigures>());
  report_.serviceTypes = std::move(serviceTypes_).sorted(byTotalDescending<ServiceTypeFigures>());
  report_.platforms = std::move(platforms_).sorted(byTotalDescending<PlatformFigures>());
  report_.areas = std::move(areas_).sorted(byTotalDescending<AreaFigures>());
  report_.campaigns =
      std::move(campaigns_).sorted([](const CampaignFigures& a, const CampaignFigures& b) { return a.discountMinor > b.discountMinor; });
  report_.manualDiscounts = std::move(manualDiscounts_).sorted(
      [](const ManualDiscountFigures& a, const ManualDiscountFigures& b) { return a.amountMinor > b.amountMinor; });

  auto products = std::move(products_).inOrder();
  for (auto& product : products)
    product.quantity = pieces(productQuantities_[product.productId ? "id:" + *product.productId : "name:" + product.name]);
  std::stable_sort(products.begin(), products.end(), [](const ProductFigures& a, const ProductFigures& b) { return a.amountMinor > b.amountMinor; });
  report_.products = std::move(products);
  auto groups = std::move(groups_).inOrder();
  for (auto& group : groups) group.quantity = pieces(groupQuantities_[group.groupId ? "id:" + *group.groupId : "none"]);
  std::stable_sort(groups.begin(), groups.end(), [](const GroupFigures& a, const GroupFigures& b) { return a.amountMinor > b.amountMinor; });
  report_.groups = std::move(groups);

  for (auto& sums : std::move(couriers_).inOrder()) {
    // The average is rounded by roundDiv. Two deliveries of 1,800,000 and 2,700,000 ms give
    // 4,500,000 over 120,000, which is 37.5 minutes before rounding.
    if (sums.completed) sums.figures.averageMinutes = roundDiv(sums.millis, sums.completed * 60000);
    report_.couriers.push_back(std::move(sums.figures));
  }
  // The busiest courier comes first. Couriers with equal delivery counts keep their
  // first-appearance order.
  std::stable_sort(report_.couriers.begin(), report_.couriers.end(),
                   [](const CourierFigures& a, const CourierFigures& b) { return a.deliveries > b.deliveries; });
  std::stable_sort(report_.refunds.begin(), report_.refunds.end(), [](const RefundEntry& a, const RefundEntry& b) { return a.at < b.at; });
  std::stable_sort(report_.voidedChecks.begin(), report_.voidedChecks.end(),
                   [](const VoidedCheckEntry& a, const VoidedCheckEntry& b) { return a.at < b.at; }); // nothing sorts first
  // Business dates compare as text, which orders them by date as long as they share a fixed-width
  // year-first format.
  report_.days = std::move(days_).sorted([](const DayFigures& a, const DayFigures& b) { return a.businessDate < b.businessDate; });
  // Fiscal devices keep the order in which their receipts first appeared.
  report_.fiscal = std::move(fiscal_).inOrder();
  return std::move(report_);
}

} // namespace

DayReport aggregateDayReport(std::span<const Check> checks, const DayReportOptions& options) {
  const std::string& from = options.businessDate;
  // Both ends of the range are inclusive and compared as text. Without `to`, the report covers the
  // single business date.
  const std::string& to = options.to.value_or(options.businessDate);
  Aggregation aggregation(options);
  for (const Check& check : checks) {
    if (check.businessDate < from || check.businessDate > to) continue;
    if (options.deviceId && check.originDeviceId != *options.deviceId) continue;
    // Sold checks go through both passes. Every other check in range only adds its payments,
    // receipts, voids and open or expired counts.
    if (sold(check)) aggregation.addSold(check);
    aggregation.addCovered(check);
  }
  DayReport report = std::move(aggregation).finish();
  report.businessDate = from;
  report.toDate = to;
  report.deviceId = options.deviceId;
  return report;
}

// Converts the whole report with Boost.JSON's value_from.
json::value dayReportJson(const DayReport& report) { return json::value_from(report); }

} // namespace kuvel::fiscal
