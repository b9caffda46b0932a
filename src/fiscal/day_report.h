/*
 * Declares the figure rows of a day report, the DayReport that gathers them, and the options and
 * two functions that produce it. Each row is a plain struct with defaulted equality and a
 * Boost.Describe member list. aggregateDayReport fills a DayReport from a span of checks under
 * DayReportOptions, and dayReportJson then writes it as JSON, which DayReportService reads back as
 * an object. The options carry the date range, an optional device filter and look-up functions,
 * any of which may be left empty.
 */
#pragma once
// The day report: checks of one or more business dates added up into sales, taxes, payments,
// channels, campaigns, voids, products and fiscal receipts. The device computes it itself when the
// hub is away, and the hub computes its own with the same code, so both give the same figures.
#include "base/enums.h"
#include "domain/check.h"

#include <boost/describe/class.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kuvel::fiscal {

// Every amount and count here is a 64-bit integer, never floating point, so the sums stay exact
// and two sides adding the same checks match to the unit.
struct SalesFigures {
  std::int64_t checkCount = 0;
  std::int64_t grossMinor = 0;
  std::int64_t discountMinor = 0;
  std::int64_t surchargeMinor = 0;
  std::int64_t totalMinor = 0;
  std::int64_t refundMinor = 0;
  std::int64_t netMinor = 0; // total less refunds
  std::int64_t taxMinor = 0;
  std::int64_t averageCheckMinor = 0;
  // Defaulted equality compares each member in declaration order, so two sets of figures are equal
  // only when every field matches.
  bool operator==(const SalesFigures&) const = default;
};
// The describe list must name each member; a member added to the struct but not here is invisible
// to anything that reflects over the description, and the same holds for every struct below.
BOOST_DESCRIBE_STRUCT(SalesFigures, (),
                      (checkCount, grossMinor, discountMinor, surchargeMinor, totalMinor, refundMinor, netMinor, taxMinor, averageCheckMinor))

struct TaxFigures {
  std::int64_t rateBp = 0;
  std::int64_t netMinor = 0;
  std::int64_t taxMinor = 0;
  std::int64_t grossMinor = 0;
  bool operator==(const TaxFigures&) const = default;
};
BOOST_DESCRIBE_STRUCT(TaxFigures, (), (rateBp, netMinor, taxMinor, grossMinor))

struct PaymentFigures {
  PaymentType paymentType = PaymentType::CASH;
  std::int64_t chargeCount = 0;
  std::int64_t chargeMinor = 0;
  std::int64_t refundCount = 0;
  std::int64_t refundMinor = 0;
  std::int64_t netMinor = 0;
  bool operator==(const PaymentFigures&) const = default;
};
BOOST_DESCRIBE_STRUCT(PaymentFigures, (), (paymentType, chargeCount, chargeMinor, refundCount, refundMinor, netMinor))

struct ChannelFigures {
  Channel channel = Channel::POS;
  std::int64_t checkCount = 0;
  std::int64_t totalMinor = 0;
  bool operator==(const ChannelFigures&) const = default;
};
BOOST_DESCRIBE_STRUCT(ChannelFigures, (), (channel, checkCount, totalMinor))

struct ServiceTypeFigures {
  ServiceType serviceType = ServiceType::DINE_IN;
  std::int64_t checkCount = 0;
  std::int64_t totalMinor = 0;
  bool operator==(const ServiceTypeFigures&) const = default;
};
BOOST_DESCRIBE_STRUCT(ServiceTypeFigures, (), (serviceType, checkCount, totalMinor))

struct PlatformFigures {
  // Platform and area rows are keyed by free text rather than an enum, so their set of values is
  // open.
  std::string platform;
  std::int64_t checkCount = 0;
  std::int64_t totalMinor = 0;
  bool operator==(const PlatformFigures&) const = default;
};
BOOST_DESCRIBE_STRUCT(PlatformFigures, (), (platform, checkCount, totalMinor))

struct AreaFigures {
  std::string area;
  std::int64_t checkCount = 0;
  std::int64_t totalMinor = 0;
  bool operator==(const AreaFigures&) const = default;
};
BOOST_DESCRIBE_STRUCT(AreaFigures, (), (area, checkCount, totalMinor))

struct CampaignFigures {
  std::string campaignId;
  std::string name;
  std::int64_t checkCount = 0; // a check counts once however many of its adjustments carry the campaign
  std::int64_t discountMinor = 0;
  bool operator==(const CampaignFigures&) const = default;
};
BOOST_DESCRIBE_STRUCT(CampaignFigures, (), (campaignId, name, checkCount, discountMinor))

struct ManualDiscountFigures {
  std::string reasonCode;
  std::int64_t count = 0;
  std::int64_t amountMinor = 0;
  bool operator==(const ManualDiscountFigures&) const = default;
};
BOOST_DESCRIBE_STRUCT(ManualDiscountFigures, (), (reasonCode, count, amountMinor))

struct ManualAdjustmentEntry {
  std::string checkId;
  std::int64_t displayNumber = 0;
  AdjustmentType adjustmentType = AdjustmentType::DISCOUNT;
  std::string reasonCode;
  std::int64_t amountMinor = 0;
  // Who made the adjustment and who approved it are each optional, independently of one another.
  std::optional<std::string> byUserId;
  std::optional<std::string> approvedByUserId;
  bool operator==(const ManualAdjustmentEntry&) const = default;
};
BOOST_DESCRIBE_STRUCT(ManualAdjustmentEntry, (), (checkId, displayNumber, adjustmentType, reasonCode, amountMinor, byUserId, approvedByUserId))

struct CourierFigures {
  std::string courierId;
  std::string courierName;
  std::int64_t deliveries = 0;
  std::int64_t totalMinor = 0;
  std::int64_t cashMinor = 0;
  std::optional<std::int64_t> averageMinutes; // null without completed deliveries
  bool operator==(const CourierFigures&) const = default;
};
BOOST_DESCRIBE_STRUCT(CourierFigures, (), (courierId, courierName, deliveries, totalMinor, cashMinor, averageMinutes))

struct RefundEntry {
  std::string checkId;
  std::int64_t displayNumber = 0;
  PaymentType paymentType = PaymentType::CASH;
  std::int64_t amountMinor = 0;
  // The time is kept as text here, not as a parsed instant.
  std::string at;
  bool operator==(const RefundEntry&) const = default;
};
BOOST_DESCRIBE_STRUCT(RefundEntry, (), (checkId, displayNumber, paymentType, amountMinor, at))

struct VoidedCheckEntry {
  std::string checkId;
  std::int64_t displayNumber = 0;
  std::int64_t totalMinor = 0;
  std::optional<std::string> reasonCode;
  std::optional<std::string> at;
  bool refunded = false;
  std::optional<std::string> byUserId;
  std::optional<std::string> approvedByUserId;
  bool operator==(const VoidedCheckEntry&) const = default;
};
BOOST_DESCRIBE_STRUCT(VoidedCheckEntry, (), (checkId, displayNumber, totalMinor, reasonCode, at, refunded, byUserId, approvedByUserId))

struct VoidedLineEntry {
  std::string checkId;
  std::int64_t displayNumber = 0;
  std::string name;
  double quantity = 0; // pieces or kilograms
  std::int64_t amountMinor = 0; // the line with its voided descendants
  std::optional<std::string> reasonCode;
  bool afterKitchen = false;
  std::optional<std::string> byUserId;
  std::optional<std::string> approvedByUserId;
  bool operator==(const VoidedLineEntry&) const = default;
};
BOOST_DESCRIBE_STRUCT(VoidedLineEntry, (),
                      (checkId, displayNumber, name, quantity, amountMinor, reasonCode, afterKitchen, byUserId, approvedByUserId))

struct CountTotal {
  std::int64_t count = 0;
  std::int64_t totalMinor = 0;
  bool operator==(const CountTotal&) const = default;
};
BOOST_DESCRIBE_STRUCT(CountTotal, (), (count, totalMinor))

struct CountDue {
  std::int64_t count = 0;
  std::int64_t dueMinor = 0;
  bool operator==(const CountDue&) const = default;
};
BOOST_DESCRIBE_STRUCT(CountDue, (), (count, dueMinor))

struct ProductFigures {
  std::optional<std::string> productId;
  std::string name;
  // Quantity is a double because, as with voided lines, it may be kilograms as well as pieces.
  double quantity = 0;
  std::int64_t amountMinor = 0;
  std::int64_t netAmountMinor = 0;
  std::optional<std::int64_t> costMinor; // null until some line's cost is known
  bool operator==(const ProductFigures&) const = default;
};
BOOST_DESCRIBE_STRUCT(ProductFigures, (), (productId, name, quantity, amountMinor, netAmountMinor, costMinor))

struct GroupFigures {
  std::optional<std::string> groupId; // null for the lines without a category
  std::string name;
  double quantity = 0;
  std::int64_t amountMinor = 0;
  std::int64_t netAmountMinor = 0;
  bool operator==(const GroupFigures&) const = default;
};
BOOST_DESCRIBE_STRUCT(GroupFigures, (), (groupId, name, quantity, amountMinor, netAmountMinor))

struct DayFigures {
  // One row per business date, which matters when a report spans from businessDate to toDate.
  std::string businessDate;
  std::int64_t checkCount = 0;
  std::int64_t totalMinor = 0;
  bool operator==(const DayFigures&) const = default;
};
BOOST_DESCRIBE_STRUCT(DayFigures, (), (businessDate, checkCount, totalMinor))

struct FiscalFigures {
  std::string fiscalDeviceId;
  std::optional<std::string> deviceSerial;
  std::int64_t receiptCount = 0;
  std::int64_t totalMinor = 0;
  // A single fiscal row can hold several Z numbers for one fiscal device.
  std::vector<std::string> zNos;
  bool operator==(const FiscalFigures&) const = default;
};
BOOST_DESCRIBE_STRUCT(FiscalFigures, (), (fiscalDeviceId, deviceSerial, receiptCount, totalMinor, zNos))

struct DayReport {
  std::string businessDate;
  std::string toDate;
  std::optional<std::string> deviceId;
  SalesFigures sales;
  std::vector<TaxFigures> taxes;
  std::vector<PaymentFigures> payments;
  std::vector<ChannelFigures> channels;
  std::vector<ServiceTypeFigures> serviceTypes;
  std::vector<PlatformFigures> platforms;
  std::vector<AreaFigures> areas;
  std::vector<CampaignFigures> campaigns;
  std::vector<ManualDiscountFigures> manualDiscounts;
  std::vector<ManualAdjustmentEntry> manualAdjustments;
  std::vector<CourierFigures> couriers;
  std::vector<RefundEntry> refunds;
  std::vector<VoidedCheckEntry> voidedChecks;
  std::vector<VoidedLineEntry> voidedLines;
  // expired is a count with a total, open a count with an amount due; the two shapes differ only
  // in the name of the amount.
  CountTotal expired;
  CountDue open;
  // A bare count, with no amount beside it.
  std::int64_t unknownPayments = 0;
  std::vector<ProductFigures> products;
  std::vector<GroupFigures> groups;
  std::vector<DayFigures> days;
  std::vector<FiscalFigures> fiscal;
};
// The list follows the declaration order of DayReport; keep the two in step when adding a section.
BOOST_DESCRIBE_STRUCT(DayReport, (),
                      (businessDate, toDate, deviceId, sales, taxes, payments, channels, serviceTypes, platforms, areas, campaigns,
                       manualDiscounts, manualAdjustments, couriers, refunds, voidedChecks, voidedLines, expired, open,
                       unknownPayments, products, groups, days, fiscal))

struct ProductCategory {
  // The answer of categoryOf. Unlike the figure rows, it has no describe list and no equality.
  std::string id;
  std::string name;
};

// Everything aggregateDayReport needs besides the checks. DayReportService sets only businessDate,
// deviceId and campaignName, leaving `to` absent and areaOf, costOf and categoryOf empty, so its
// local reports cover one date without those look-ups.
struct DayReportOptions {
  std::string businessDate;
  std::optional<std::string> to; // last date covered; the first when absent
  std::optional<std::string> deviceId; // only checks this device opened
  // Look-ups; each may be empty, and answers nothing for what it does not know.
  std::function<std::optional<std::string>(const std::string& campaignId)> campaignName;
  std::function<std::optional<std::string>(const std::string& tableId)> areaOf;
  std::function<std::optional<std::int64_t>(const std::string& productId)> costOf; // unit cost
  // Both the id and the name come from one call.
  std::function<std::optional<ProductCategory>(const std::string& productId)> categoryOf;
};

// Fixed label texts. The device and the hub share this code, so changing one changes the reports
// of both sides alike.
inline constexpr const char* kOtherTablesArea = "Diğer masalar";
inline constexpr const char* kNoTableArea = "Masa belirtilmemiş";
inline constexpr const char* kNoCategoryGroup = "Grupsuz";

// The checks come as a read-only span, so the caller keeps ownership of them; DayReportService
// passes the vector returned by knownChecks.
DayReport aggregateDayReport(std::span<const domain::Check> checks, const DayReportOptions& options);

// The result is declared as a json::value, but DayReportService calls as_object on it, so it must
// remain a JSON object.
boost::json::value dayReportJson(const DayReport& report);

} // namespace kuvel::fiscal
