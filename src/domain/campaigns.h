#pragma once
// The campaign engine. Campaigns come with the catalogue; the engine evaluates the active ones over
// the units of a basket: item rules claim units (a discounted unit takes part in no later item
// rule), then order discounts apply to what is left, then loyalty points are counted. It never
// fails on data: missing optional fields act as absent, unknown rule types do nothing.
#include "base/clock.h"
#include "catalog/catalog.h"
#include "domain/check.h"
#include "domain/payment_events.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kuvel::domain {

struct CampaignTarget {
  std::vector<std::string> productIds;
  std::vector<std::string> categoryIds;
  bool empty() const { return productIds.empty() && categoryIds.empty(); }
};

struct CampaignReward {
  CampaignTarget target;
  std::int64_t quantity = 0;
  std::optional<std::int64_t> percentBp;
  std::optional<std::int64_t> priceMinor;
  boost::json::object record; // as published, for pending rewards
};

struct CampaignRule {
  std::string type;
  CampaignTarget target;
  bool hasTarget = false;
  std::optional<std::int64_t> percentBp, amountMinor, priceMinor, thresholdMinor, maxDiscountMinor;
  std::int64_t quantity = 0;
  std::int64_t minUnits = 0;
  std::string pick;
  CampaignTarget buyTarget;
  std::int64_t buyQuantity = 0;
  CampaignReward reward;
  std::string basis, per;
  std::int64_t points = 0;
  std::int64_t everyMinor = 0;
  boost::json::object voucher;
};

struct Campaign {
  std::string id, code, name;
  std::int64_t priority = 0;
  bool stackable = false;
  CampaignRule rule;
  std::optional<TimePoint> validFrom, validTo;
  std::vector<Channel> channels;
  std::vector<ServiceType> serviceTypes;
  std::optional<std::string> customerScope;
  std::vector<MenuSchedule> schedules;
  std::optional<std::int64_t> maxApplications;
};

// The catalogue's campaigns; entries that are not records are skipped.
std::vector<Campaign> readCampaigns(const boost::json::array& published);

struct CampaignContext {
  TimePoint at;
  std::string timeZone = "Europe/Istanbul";
  Channel channel = Channel::POS;
  ServiceType serviceType = ServiceType::DINE_IN;
  std::function<std::vector<std::string>(std::string_view productId)> categoriesOf; // empty: no categories
  bool hasCustomer = false;
  std::optional<std::int64_t> pointValueMinor;
  std::optional<std::int64_t> orderBaseMinor;
};

bool campaignActive(const Campaign& campaign, const CampaignContext& context);

struct CampaignItem {
  std::string key; // line identifier
  std::string productId;
  double quantity = 0; // pieces, possibly fractional
  std::int64_t unitPriceMinor = 0;
};

// One item per top-level line with a product, priced with its options.
std::vector<CampaignItem> campaignItems(std::span<const CheckLine> lines);

struct CampaignDiscount {
  std::string campaignId, campaignName;
  std::optional<std::string> itemKey; // nothing: an order discount
  std::int64_t amountMinor = 0;
};
struct PendingReward {
  std::string campaignId, campaignName;
  boost::json::object reward;
};
struct PointAward {
  std::string campaignId, campaignName;
  std::int64_t points = 0;
};
struct CampaignResult {
  std::vector<CampaignDiscount> discounts;
  std::int64_t totalDiscountMinor = 0;
  std::vector<PendingReward> pendingRewards;
  std::vector<PointAward> pointAwards;
  std::int64_t pointsEarned = 0;
};

CampaignResult evaluateCampaigns(std::span<const CampaignItem> items, std::span<const Campaign> campaigns,
                                 const CampaignContext& context);

// ADJUSTMENT_APPLIED events (DISCOUNT, reason "CAMPAIGN") for the campaign discounts of the lines.
std::vector<PlannedEvent> campaignAdjustments(std::span<const CheckLine> lines, std::span<const Campaign> campaigns,
                                              const CampaignContext& context, const IdSource& ids = {});

// Points the check's customer earns, counted after every other campaign on the check's total.
std::vector<PointAward> pointsToEarn(const Check& check, std::span<const Campaign> campaigns, CampaignContext context);

struct VoucherToIssue {
  std::string campaignId;
  std::optional<std::int64_t> amountMinor;
  std::optional<std::int64_t> percentBp;
  std::optional<std::int64_t> minSpendMinor;
  std::string validTo;
};

std::vector<VoucherToIssue> vouchersToIssue(const Check& check, std::span<const Campaign> campaigns, CampaignContext context,
                                            TimePoint now);

} // namespace kuvel::domain
