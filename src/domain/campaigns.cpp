/*
 * Reads the catalogue's published campaign records into Campaign values, decides which are active
 * for a context, and prices check lines as basket items. evaluateCampaigns splits the items into
 * one Unit per whole piece and sorts the active campaigns by priority (highest first), then by
 * code. Item rules run in that order against a shared Basket and claim units, so a claimed unit is
 * no longer a candidate for later item rules. Order rules then discount what is left, and points
 * are counted last. campaignAdjustments, pointsToEarn and vouchersToIssue build on that evaluation
 * to produce adjustment events, point awards and vouchers.
 */
#include "domain/campaigns.h"

#include "base/instant.h"
#include "base/money.h"
#include "catalog/menus.h"
#include "domain/sale_lines.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace kuvel::domain {
namespace json = boost::json;
namespace {

// ---- reading, leniently ----

std::optional<std::int64_t> integer(const json::object& o, std::string_view key) {
  // Accepts an int64, a uint64 up to maxSafeInteger, or a finite whole double within that bound;
  // so 2.0 reads as 2, while 2.5, a string or a larger number read as absent.
  const auto* v = o.if_contains(key);
  if (!v) return std::nullopt;
  if (v->is_int64()) return v->as_int64();
  if (v->is_uint64() && v->as_uint64() <= static_cast<std::uint64_t>(maxSafeInteger)) return static_cast<std::int64_t>(v->as_uint64());
  if (v->is_double() && std::isfinite(v->as_double()) && std::trunc(v->as_double()) == v->as_double() &&
      std::abs(v->as_double()) <= static_cast<double>(maxSafeInteger))
    return static_cast<std::int64_t>(v->as_double());
  return std::nullopt;
}
std::string text(const json::object& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  // A missing key or a non-string value both give the empty string, which callers treat as absent.
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}
const json::object* record(const json::object& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  // A missing key or a non-object value gives nullptr.
  return v ? v->if_object() : nullptr;
}
std::vector<std::string> texts(const json::object& o, std::string_view key) {
  std::vector<std::string> out;
  if (const auto* v = o.if_contains(key); v && v->is_array())
    for (const auto& e : v->as_array())
      if (e.is_string()) out.emplace_back(e.as_string());
  return out;
}
template <class E> std::vector<E> enums(const json::object& o, std::string_view key) {
  std::vector<E> out;
  for (const auto& t : texts(o, key))
    if (auto e = parseEnum<E>(t)) out.push_back(*e);
  return out;
}
CampaignTarget target(const json::object* o) {
  // No record gives an empty target, and Basket::matches lets an empty target match every unit.
  if (!o) return {};
  return {texts(*o, "productIds"), texts(*o, "categoryIds")};
}
CampaignReward reward(const json::object* o) {
  CampaignReward r;
  if (!o) return r;
  r.target = target(record(*o, "target"));
  // A missing quantity becomes 0; giveReward then records the reward as pending instead of
  // discounting anything.
  r.quantity = integer(*o, "quantity").value_or(0);
  r.percentBp = integer(*o, "percentBp");
  r.priceMinor = integer(*o, "priceMinor");
  // The whole published object is kept so that a reward which cannot be applied can be handed on
  // unchanged as a PendingReward.
  r.record = *o;
  return r;
}
std::optional<TimePoint> instant(const json::object& o, std::string_view key) {
  const auto t = text(o, key);
  // A missing or empty text means no bound; the result of parseInstant is passed through as is.
  return t.empty() ? std::nullopt : parseInstant(t);
}

// ---- evaluation ----

struct Unit {
  // Index into Basket::items, shared by every unit cut from the same line.
  std::size_t item;
  std::int64_t price;
  // Set once an item rule has used the unit, whether or not it received a discount; candidates
  // then skips it.
  bool claimed = false;
};

struct Basket {
  std::span<const CampaignItem> items;
  std::vector<std::vector<std::string>> categories; // per item
  std::vector<Unit> units;
  // Whole pieces per item, used by points to spread an item's discount across its units.
  std::vector<std::size_t> unitsOfItem; // per item
  // Item-rule discounts summed per item by Evaluation::record.
  std::vector<std::int64_t> discountOfItem;

  bool matches(const Unit& u, const CampaignTarget& t) const {
    // An empty target matches every unit; otherwise the unit's product id or any of its item's
    // categories must be listed.
    if (t.empty()) return true;
    const auto& product = items[u.item].productId;
    if (std::find(t.productIds.begin(), t.productIds.end(), product) != t.productIds.end()) return true;
    for (const auto& c : categories[u.item])
      if (std::find(t.categoryIds.begin(), t.categoryIds.end(), c) != t.categoryIds.end()) return true;
    return false;
  }

  // Unclaimed units matching the target, most expensive first (or cheapest first); ties keep basket order.
  std::vector<std::size_t> candidates(const CampaignTarget& t, bool cheapestFirst) const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < units.size(); ++i)
      if (!units[i].claimed && matches(units[i], t)) out.push_back(i);
    // The sort is stable, so units with equal prices keep basket order; units of one line
    // therefore stay together.
    std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) {
      return cheapestFirst ? units[a].price < units[b].price : units[a].price > units[b].price;
    });
    return out;
  }
};

std::int64_t rewardDiscount(std::int64_t price, std::optional<std::int64_t> percentBp, std::optional<std::int64_t> priceMinor) {
  // A fixed price takes precedence: a 1500 unit with priceMinor 1000 is discounted by 500, and a
  // price above the unit's price gives 0, not a surcharge. With neither field set, the percent is
  // 0.
  if (priceMinor) return std::max<std::int64_t>(0, price - *priceMinor);
  return percentOfMinor(price, percentBp.value_or(0));
}

class Evaluation {
public:
  Evaluation(Basket& basket, CampaignResult& result) : b_(basket), result_(result) {}

  void itemRule(const Campaign& c) {
    const auto& r = c.rule;
    // -1 stands for no limit, so withinLimit(n) allows the n+1-th application.
    const std::int64_t limit = c.maxApplications.value_or(-1);
    auto withinLimit = [&](std::int64_t n) { return limit < 0 || n < limit; };
    if (r.type == "PERCENT_OFF" || r.type == "AMOUNT_OFF" || r.type == "FIXED_PRICE") {
      std::int64_t applied = 0;
      // The most expensive units are taken first. A unit whose discount works out to 0 still
      // counts against maxApplications, but it is not claimed.
      for (std::size_t u : b_.candidates(r.target, false)) {
        if (!withinLimit(applied)) break;
        ++applied;
        const std::int64_t price = b_.units[u].price;
        const std::int64_t d = r.type == "PERCENT_OFF"  ? percentOfMinor(price, r.percentBp.value_or(0))
                               : r.type == "AMOUNT_OFF" ? std::min(r.amountMinor.value_or(0), price)
                                                        : std::max<std::int64_t>(0, price - r.priceMinor.value_or(price));
        if (d > 0) give(c, u, d);
      }
    } else if (r.type == "BUY_X_GET_Y") {
      // Without a positive buy quantity the rule does nothing.
      if (r.buyQuantity <= 0) return;
      for (std::int64_t n = 0; withinLimit(n); ++n) {
        // Each round takes the buyQuantity most expensive unclaimed units of the buy target and
        // claims them first, so the reward goes to other units. Example, buy 2 get 1 on units 900,
        // 700 and 500: 900 and 700 are bought, 500 is rewarded, and the next round finds no buys
        // left.
        auto buys = b_.candidates(r.buyTarget, false);
        if (static_cast<std::int64_t>(buys.size()) < r.buyQuantity) break;
        buys.resize(static_cast<std::size_t>(r.buyQuantity));
        for (std::size_t u : buys) b_.units[u].claimed = true;
        // If no reward unit is left, the round's buys are released so later rules can use them;
        // giveReward has already recorded the reward as pending.
        if (!giveReward(c, r.reward)) {
          for (std::size_t u : buys) b_.units[u].claimed = false;
          break;
        }
      }
    } else if (r.type == "PICK_ITEM") {
      const auto matching = b_.candidates(r.target, r.pick == "CHEAPEST");
      // With minUnits above 1, one pick is earned per minUnits matching units; otherwise there is
      // exactly one pick. Example: minUnits 3, quantity 1 and 7 units, cheapest first, gives 2
      // picks, so the two cheapest units are discounted.
      std::int64_t picks = r.minUnits > 1 ? static_cast<std::int64_t>(matching.size()) / r.minUnits : 1;
      if (limit >= 0) picks = std::min(picks, limit);
      // A negative product or a zero quantity gives no units, and the count can never exceed the
      // number of matching units.
      const std::size_t count = static_cast<std::size_t>(std::clamp<std::int64_t>(picks * r.quantity, 0, matching.size()));
      for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t d = rewardDiscount(b_.units[matching[i]].price, r.percentBp, r.priceMinor);
        if (d > 0) give(c, matching[i], d);
      }
    } else if (r.type == "SPEND_GET_REWARD") {
      std::int64_t spent = 0, given = 0;
      // Spending counts every unit, including units claimed by earlier rules.
      for (const auto& u : b_.units) spent += u.price;
      // Without maxApplications this rule applies once, not without limit as the other item rules
      // do.
      const std::int64_t applications = limit < 0 ? 1 : limit;
      for (std::int64_t k = 1; k <= applications; ++k) {
        auto rewards = b_.candidates(r.reward.target, true);
        if (static_cast<std::int64_t>(rewards.size()) > r.reward.quantity) rewards.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, r.reward.quantity)));
        std::int64_t rewardPrices = 0;
        for (std::size_t u : rewards) rewardPrices += b_.units[u].price;
        // Round k needs threshold × k spent, not counting units already rewarded or the rewards
        // themselves. Example: threshold 10000 and units 6000, 5000 and 800, with only the 800
        // unit matching the reward: 11800 − 0 − 800 = 11000 ≥ 10000, so the 800 unit is rewarded.
        if (spent - given - rewardPrices < r.thresholdMinor.value_or(0) * k) break;
        // The threshold is met but there is nothing to reward, so the published reward is passed
        // on as pending.
        if (rewards.empty()) {
          pending(c, r.reward);
          break;
        }
        for (std::size_t u : rewards) {
          claimWith(c, u, rewardDiscount(b_.units[u].price, r.reward.percentBp, r.reward.priceMinor));
          given += b_.units[u].price;
        }
      }
    }
  }

  // B: the units' price less the item discounts so far.
  void orderRules(std::span<const Campaign* const> order, std::int64_t& base) {
    for (const Campaign* c : order) {
      const auto& r = c->rule;
      // A non-stackable campaign is skipped once any discount exists, including item-rule
      // discounts recorded earlier.
      if (!c->stackable && !result_.discounts.empty()) continue;
      // Below the threshold, or with nothing left to discount, the campaign is skipped without
      // ending the loop.
      if (base < r.thresholdMinor.value_or(0) || base <= 0) continue;
      // Any type other than ORDER_PERCENT_OFF is treated as an amount off, capped at what remains
      // of the base.
      std::int64_t d = r.type == "ORDER_PERCENT_OFF" ? percentOfMinor(base, r.percentBp.value_or(0)) : std::min(r.amountMinor.value_or(0), base);
      if (r.type == "ORDER_PERCENT_OFF" && r.maxDiscountMinor) d = std::min(d, *r.maxDiscountMinor);
      if (d > 0) {
        result_.discounts.push_back({c->id, c->name, std::nullopt, d});
        // Each discount lowers the base for the next stackable campaign.
        base -= d;
      }
      // The first non-stackable campaign that passes the checks above ends the order rules, even
      // when its discount came to 0.
      if (!c->stackable) break;
    }
  }

private:
  bool giveReward(const Campaign& c, const CampaignReward& reward) {
    // Rewards go to the cheapest matching unclaimed units first.
    auto units = b_.candidates(reward.target, true);
    if (units.empty() || reward.quantity <= 0) {
      pending(c, reward);
      return false;
    }
    // Up to reward.quantity units are claimed, even those whose discount is 0, so a reward unit
    // cannot be reused by a later rule.
    if (static_cast<std::int64_t>(units.size()) > reward.quantity) units.resize(static_cast<std::size_t>(reward.quantity));
    for (std::size_t u : units) claimWith(c, u, rewardDiscount(b_.units[u].price, reward.percentBp, reward.priceMinor));
    return true;
  }

  void pending(const Campaign& c, const CampaignReward& reward) { result_.pendingRewards.push_back({c.id, c.name, reward.record}); }

  void claimWith(const Campaign& c, std::size_t u, std::int64_t discount) {
    // The unit is claimed before the zero check, so a zero discount still uses the unit up.
    b_.units[u].claimed = true;
    if (discount > 0) record(c, u, discount);
  }
  void give(const Campaign& c, std::size_t u, std::int64_t discount) { claimWith(c, u, discount); }

  // Summed per campaign and line.
  void record(const Campaign& c, std::size_t u, std::int64_t discount) {
    const std::size_t item = b_.units[u].item;
    // The per-item sum is kept for points, which removes discounts from the counted price.
    b_.discountOfItem[item] += discount;
    const auto& key = b_.items[item].key;
    // One entry per campaign and line: a second discount from the same campaign on the same line
    // adds to the existing amount.
    for (auto& d : result_.discounts)
      if (d.campaignId == c.id && d.itemKey == key) {
        d.amountMinor += discount;
        return;
      }
    result_.discounts.push_back({c.id, c.name, key, discount});
  }

  Basket& b_;
  CampaignResult& result_;
};

bool isOrderRule(const std::string& type) { return type == "ORDER_PERCENT_OFF" || type == "ORDER_AMOUNT_OFF"; }
// Any type that is not an order, points or voucher type counts as an item rule; itemRule does
// nothing for types it does not know.
bool isItemRule(const std::string& type) { return !isOrderRule(type) && type != "EARN_POINTS" && type != "ISSUE_VOUCHER"; }

std::int64_t points(const Campaign& c, const Basket& b, std::int64_t orderBase, std::int64_t pointValue) {
  const auto& r = c.rule;
  std::int64_t base = orderBase, counted = 0;
  // On the ITEMS basis, only units matching the rule's target are counted, or every unit when the
  // rule has no target record. Claimed units count too.
  if (r.basis == "ITEMS") {
    std::vector<std::int64_t> countedOfItem(b.items.size(), 0);
    std::int64_t price = 0;
    for (const auto& u : b.units)
      if (!r.hasTarget || b.matches(u, r.target)) {
        ++countedOfItem[u.item];
        ++counted;
        price += u.price;
      }
    for (std::size_t i = 0; i < b.items.size(); ++i)
      if (countedOfItem[i] && b.unitsOfItem[i])
        price -= checkSafe(roundDivWide(Int128(b.discountOfItem[i]) * countedOfItem[i], b.unitsOfItem[i]));
    base = price;
  } else {
    // Other bases count every unit and use the order base passed in.
    counted = static_cast<std::int64_t>(b.units.size());
  }
  if (r.per == "UNIT") return counted * r.points;
  // Points per whole everyMinor of the base, with everyMinor below 1 treated as 1: a base of
  // 12500, everyMinor 1000 and 2 points give 24.
  if (r.per == "AMOUNT") return std::max<std::int64_t>(0, base) / std::max<std::int64_t>(1, r.everyMinor) * r.points;
  // Otherwise the points are a percent of the base converted at pointValue, with integer division
  // dropping any remainder.
  return percentOfMinor(std::max<std::int64_t>(0, base), r.percentBp.value_or(0)) / pointValue;
}

std::vector<CheckLine> activeCopies(const Check& check) {
  std::vector<CheckLine> out;
  // The lines are copied because campaignItems takes the lines themselves, while activeLines
  // yields pointers.
  for (const auto* l : activeLines(check)) out.push_back(*l);
  return out;
}

} // namespace

std::vector<Campaign> readCampaigns(const json::array& published) {
  std::vector<Campaign> out;
  for (const auto& entry : published) {
    const auto* o = entry.if_object();
    if (!o) continue;
    Campaign c;
    c.id = text(*o, "id");
    c.code = text(*o, "code");
    c.name = text(*o, "name");
    c.priority = integer(*o, "priority").value_or(0);
    // Only a JSON boolean sets stackable; anything else leaves it false.
    if (const auto* s = o->if_contains("stackable"); s && s->is_bool()) c.stackable = s->as_bool();
    c.validFrom = instant(*o, "validFrom");
    c.validTo = instant(*o, "validTo");
    c.channels = enums<Channel>(*o, "channels");
    c.serviceTypes = enums<ServiceType>(*o, "serviceTypes");
    // An empty scope is left unset, so it does not require a customer.
    if (auto scope = text(*o, "customerScope"); !scope.empty()) c.customerScope = scope;
    if (const auto* s = o->if_contains("schedules"); s && s->is_array())
      for (const auto& w : s->as_array())
        if (const auto* wo = w.if_object())
          c.schedules.push_back({static_cast<int>(integer(*wo, "dayOfWeek").value_or(0)), text(*wo, "startsAt"), text(*wo, "endsAt")});
    c.maxApplications = integer(*o, "maxApplications");
    if (const auto* r = record(*o, "rule")) {
      auto& rule = c.rule;
      rule.type = text(*r, "type");
      // Whether a target record was present is kept separately, because points counts every unit
      // when it was not.
      rule.hasTarget = record(*r, "target") != nullptr;
      rule.target = target(record(*r, "target"));
      rule.percentBp = integer(*r, "percentBp");
      rule.amountMinor = integer(*r, "amountMinor");
      rule.priceMinor = integer(*r, "priceMinor");
      rule.thresholdMinor = integer(*r, "thresholdMinor");
      rule.maxDiscountMinor = integer(*r, "maxDiscountMinor");
      rule.quantity = integer(*r, "quantity").value_or(0);
      rule.minUnits = integer(*r, "minUnits").value_or(0);
      rule.pick = text(*r, "pick");
      if (const auto* buy = record(*r, "buy")) {
        rule.buyTarget = target(record(*buy, "target"));
        rule.buyQuantity = integer(*buy, "quantity").value_or(0);
      }
      rule.reward = reward(record(*r, "reward"));
      rule.basis = text(*r, "basis");
      rule.per = text(*r, "per");
      rule.points = integer(*r, "points").value_or(0);
      rule.everyMinor = integer(*r, "everyMinor").value_or(0);
      // The voucher record is kept whole; vouchersToIssue reads its fields leniently when issuing.
      if (const auto* v = record(*r, "voucher")) rule.voucher = *v;
    }
    out.push_back(std::move(c));
  }
  return out;
}

bool campaignActive(const Campaign& c, const CampaignContext& context) {
  // validFrom is inclusive and validTo exclusive.
  if (c.validFrom && *c.validFrom > context.at) return false;
  if (c.validTo && context.at >= *c.validTo) return false;
  // An empty channel or service-type list means any.
  if (!c.channels.empty() && std::find(c.channels.begin(), c.channels.end(), context.channel) == c.channels.end()) return false;
  if (!c.serviceTypes.empty() && std::find(c.serviceTypes.begin(), c.serviceTypes.end(), context.serviceType) == c.serviceTypes.end())
    return false;
  // Earning points always needs a customer, whatever the scope says.
  const bool needsCustomer = c.customerScope == "REGISTERED" || c.rule.type == "EARN_POINTS";
  if (needsCustomer && !context.hasCustomer) return false;
  return scheduleActive(c.schedules, context.at, context.timeZone);
}

std::vector<CampaignItem> campaignItems(std::span<const CheckLine> lines) {
  // Maps a parent line id to the indices of its children, so each top-level line can collect its
  // whole subtree.
  std::unordered_map<std::string, std::vector<std::size_t>> children;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].parentLineId) children[*lines[i].parentLineId].push_back(i);
  std::vector<CampaignItem> items;
  for (const auto& line : lines) {
    // Only top-level lines with a product become items; their options, components and the
    // components' options are priced into them.
    if (line.parentLineId || !line.productId) continue;
    std::vector<CheckLine> tree{line};
    // Grows breadth-first: each line appended is later searched for children of its own.
    for (std::size_t at = 0; at < tree.size(); ++at)
      if (auto found = children.find(tree[at].id); found != children.end())
        for (std::size_t child : found->second) tree.push_back(lines[child]);
    const std::int64_t total = linesTotalMinor(tree);
    // total ÷ max(1, pieces), halves up.
    const Int128 numerator = Int128(total) * 1000, denominator = std::max<std::int64_t>(1000, line.quantityMilli);
    // Example: a total of 1001 over 2000 milli-pieces is 500.5, which becomes 501. Half a piece
    // counts as one piece, so its unit price is the whole total.
    const std::int64_t unitPrice = checkSafe(numerator >= 0 ? (2 * numerator + denominator) / (2 * denominator) : roundDivWide(numerator, denominator));
    items.push_back({line.id, *line.productId, static_cast<double>(line.quantityMilli) / 1000.0, unitPrice});
  }
  return items;
}

CampaignResult evaluateCampaigns(std::span<const CampaignItem> items, std::span<const Campaign> campaigns,
                                 const CampaignContext& context) {
  // unitsOfItem and discountOfItem start at zero, one slot per item.
  Basket basket{items, {}, {}, std::vector<std::size_t>(items.size(), 0), std::vector<std::int64_t>(items.size(), 0)};
  basket.categories.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (context.categoriesOf) basket.categories[i] = context.categoriesOf(items[i].productId);
    // Only whole pieces become units: 2.5 pieces give 2 units, 0.5 gives none, and a negative
    // quantity gives none.
    const auto count = static_cast<std::size_t>(std::max(0.0, std::floor(items[i].quantity)));
    basket.unitsOfItem[i] = count;
    for (std::size_t n = 0; n < count; ++n) basket.units.push_back({i, items[i].unitPriceMinor});
  }

  std::vector<const Campaign*> active;
  for (const auto& c : campaigns)
    if (campaignActive(c, context)) active.push_back(&c);
  // Equal priorities fall back to ascending code, so the order does not depend on the catalogue's
  // order unless codes also tie.
  std::stable_sort(active.begin(), active.end(), [](const Campaign* a, const Campaign* b) {
    return a->priority != b->priority ? a->priority > b->priority : a->code < b->code;
  });

  CampaignResult result;
  Evaluation evaluation(basket, result);
  for (const Campaign* c : active)
    if (isItemRule(c->rule.type)) evaluation.itemRule(*c);

  // At this point result.discounts holds only item-rule discounts, so the base is the basket after
  // item rules.
  std::int64_t base = 0;
  for (const auto& u : basket.units) base += u.price;
  for (const auto& d : result.discounts) base -= d.amountMinor;
  std::vector<const Campaign*> orderCampaigns;
  for (const Campaign* c : active)
    if (isOrderRule(c->rule.type)) orderCampaigns.push_back(c);
  evaluation.orderRules(orderCampaigns, base);

  // The point value is at least 1 minor unit, so the division in points never divides by zero.
  const std::int64_t pointValue = std::max<std::int64_t>(1, context.pointValueMinor.value_or(1));
  for (const Campaign* c : active)
    if (c->rule.type == "EARN_POINTS") {
      // A caller-given order base takes the place of the basket base.
      const std::int64_t earned = points(*c, basket, context.orderBaseMinor.value_or(base), pointValue);
      if (earned > 0) result.pointAwards.push_back({c->id, c->name, earned});
    }
  for (const auto& d : result.discounts) result.totalDiscountMinor += d.amountMinor;
  for (const auto& p : result.pointAwards) result.pointsEarned += p.points;
  return result;
}

std::vector<PlannedEvent> campaignAdjustments(std::span<const CheckLine> lines, std::span<const Campaign> campaigns,
                                              const CampaignContext& context, const IdSource& ids) {
  std::vector<PlannedEvent> events;
  // No campaigns means no events, without pricing the lines at all.
  if (campaigns.empty()) return events;
  const auto items = campaignItems(lines);
  for (const auto& d : evaluateCampaigns(items, campaigns, context).discounts) {
    json::object p;
    p["adjustmentId"] = nextId(ids);
    p["adjustmentType"] = "DISCOUNT";
    p["amountMinor"] = d.amountMinor;
    // An order discount has no line, which is written as JSON null.
    p["lineId"] = d.itemKey ? json::value(*d.itemKey) : json::value(nullptr);
    p["reasonCode"] = "CAMPAIGN";
    p["campaignId"] = d.campaignId;
    events.push_back({"ADJUSTMENT_APPLIED", std::move(p)});
  }
  return events;
}

std::vector<PointAward> pointsToEarn(const Check& check, std::span<const Campaign> campaigns, CampaignContext context) {
  // No customer, or points already earned on this check, means nothing more to earn.
  if (!check.customer || (check.loyalty && check.loyalty->earned > 0)) return {};
  std::vector<Campaign> ordered;
  for (const auto& c : campaigns)
    if (c.rule.type != "EARN_POINTS") ordered.push_back(c);
  const std::size_t others = ordered.size();
  for (const auto& c : campaigns)
    if (c.rule.type == "EARN_POINTS") ordered.push_back(c);
  // Without any EARN_POINTS campaign, nothing is evaluated.
  if (ordered.size() == others) return {};
  // The check has a customer, as tested above, so points campaigns may be active.
  context.hasCustomer = true;
  // Points that are not on the ITEMS basis are counted on the check's total instead of the basket
  // base.
  context.orderBaseMinor = check.totals.totalMinor;
  const auto lines = activeCopies(check);
  return evaluateCampaigns(campaignItems(lines), ordered, context).pointAwards;
}

std::vector<VoucherToIssue> vouchersToIssue(const Check& check, std::span<const Campaign> campaigns, CampaignContext context,
                                            TimePoint now) {
  std::vector<VoucherToIssue> out;
  // Vouchers are issued at most once per check: any earlier issue blocks all of them.
  if (check.vouchersIssued && !check.vouchersIssued->empty()) return out;
  context.hasCustomer = check.customer.has_value();
  for (const auto& c : campaigns) {
    if (c.rule.type != "ISSUE_VOUCHER" || !campaignActive(c, context)) continue;
    if (check.totals.totalMinor < c.rule.thresholdMinor.value_or(0)) continue;
    const auto& v = c.rule.voucher;
    // A voucher with an amount ignores its percent; one with neither has neither set.
    VoucherToIssue issue{c.id, integer(v, "amountMinor"), std::nullopt, integer(v, "minSpendMinor"), ""};
    if (!issue.amountMinor) issue.percentBp = integer(v, "percentBp");
    // Valid for validDays whole days from now; a missing value gives an expiry of now.
    issue.validTo = formatInstant(now + std::chrono::hours(24 * integer(v, "validDays").value_or(0)));
    out.push_back(std::move(issue));
  }
  return out;
}

} // namespace kuvel::domain
