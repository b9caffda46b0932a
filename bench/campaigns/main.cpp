// Campaign evaluation on a kiosk cart: 50 lines (with options) against 30 active campaigns of every
// rule type, from the check lines to the adjustment events. Prints the median beside its goal.
#include "base/instant.h"
#include "catalog/catalog.h"
#include "catalog/menus.h"
#include "domain/campaigns.h"

#include <boost/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace kuvel;
using namespace kuvel::domain;
namespace json = boost::json;
using Stopwatch = std::chrono::steady_clock;

namespace {

std::string productId(int n) { return "p-" + std::to_string(n); }
std::string categoryId(int n) { return "cat-" + std::to_string(n); }

// One rule in three gets an empty target, one gets a single category and one gets two products.
// For example, n = 2 names p-2 and p-14, and n = 4 names cat-4.
json::object target(int n) {
  if (n % 3 == 0) return {};
  if (n % 3 == 1) return {{"categoryIds", json::array{categoryId(n % 8)}}};
  return {{"productIds", json::array{productId(n % 40), productId((n * 7) % 40)}}};
}

json::array publishedCampaigns() {
  const char* types[] = {"PERCENT_OFF",    "AMOUNT_OFF",       "FIXED_PRICE",       "BUY_X_GET_Y",  "PICK_ITEM",
                         "SPEND_GET_REWARD", "ORDER_PERCENT_OFF", "ORDER_AMOUNT_OFF", "EARN_POINTS", "ISSUE_VOUCHER"};
  json::array list;
  for (int i = 0; i < 30; ++i) {
    // Each of the ten rule types appears three times, at i, i+10 and i+20.
    const std::string type = types[i % 10];
    json::object rule{{"type", type}};
    // The comma operator keeps both assignments under the unbraced if. A semicolon there would set
    // the target for every type.
    if (type == "PERCENT_OFF") rule["percentBp"] = 1000, rule["target"] = target(i);
    if (type == "AMOUNT_OFF") rule["amountMinor"] = 500, rule["target"] = target(i);
    if (type == "FIXED_PRICE") rule["priceMinor"] = 3000, rule["target"] = target(i);
    if (type == "BUY_X_GET_Y")
      rule["buy"] = json::object{{"target", target(i)}, {"quantity", 2}},
      rule["reward"] = json::object{{"target", target(i + 1)}, {"quantity", 1}, {"percentBp", 5000}};
    if (type == "PICK_ITEM")
      rule["target"] = target(i), rule["quantity"] = 1, rule["minUnits"] = 3, rule["pick"] = "CHEAPEST", rule["priceMinor"] = 0;
    if (type == "SPEND_GET_REWARD")
      rule["thresholdMinor"] = 40000, rule["reward"] = json::object{{"target", target(i)}, {"quantity", 1}, {"priceMinor", 0}};
    if (type == "ORDER_PERCENT_OFF") rule["percentBp"] = 500, rule["maxDiscountMinor"] = 5000;
    if (type == "ORDER_AMOUNT_OFF") rule["amountMinor"] = 1000, rule["thresholdMinor"] = 10000;
    // EARN_POINTS only falls on i = 8, 18 and 28, which are all even, so its basis is always
    // ORDER.
    if (type == "EARN_POINTS") rule["percentBp"] = 300, rule["basis"] = i % 2 ? "ITEMS" : "ORDER", rule["target"] = target(i);
    if (type == "ISSUE_VOUCHER") rule["thresholdMinor"] = 50000, rule["voucher"] = json::object{{"amountMinor", 2500}, {"validDays", 30}};
    // Priority runs from 30 for c-0 down to 1 for c-29. Every fourth campaign stacks, and every
    // fifth has no limit on applications while the rest allow 3.
    json::object c{{"id", std::string("c-").append(std::to_string(i))}, {"code", std::string("C").append(std::to_string(i))}, {"name", std::string("Kampanya ").append(std::to_string(i))},
                   {"priority", 30 - i}, {"stackable", i % 4 == 0}, {"validFrom", "2020-01-01T00:00:00Z"},
                   {"maxApplications", i % 5 == 0 ? json::value(nullptr) : json::value(3)}, {"rule", std::move(rule)}};
    // Campaigns 1, 7, 13, 19 and 25 get two weekly windows, and the second window ends at 02:00,
    // earlier than it starts.
    if (i % 6 == 1)
      c["schedules"] = json::array{json::object{{"dayOfWeek", 1}, {"startsAt", "00:00"}, {"endsAt", "23:59"}},
                                   json::object{{"dayOfWeek", 2}, {"startsAt", "11:00"}, {"endsAt", "02:00"}}};
    list.push_back(std::move(c));
  }
  return list;
}

std::vector<CheckLine> cart() {
  std::vector<CheckLine> lines;
  for (int i = 0; i < 50; ++i) {
    CheckLine line;
    line.id = "l-" + std::to_string(i);
    line.productId = productId(i % 40);
    // Quantities cycle through 1, 2 and 3 units in thousandths, and prices run from 2,500 to 9,500
    // in steps of 700.
    line.quantityMilli = 1000 * (1 + i % 3);
    line.unitPriceMinor = 2500 + 700 * (i % 11);
    line.taxRateBp = 1000;
    lines.push_back(line);
    // Every even item gets one option line right after it, so the cart holds 50 items plus 25
    // options, 75 lines in all.
    if (i % 2 == 0) {
      // The option starts as a copy of its item, so it keeps the tax rate, then loses the product
      // id and points back at the item's id.
      CheckLine option = line;
      option.id += "-o";
      option.parentLineId = line.id;
      option.productId.reset();
      option.lineType = LineType::MODIFIER;
      option.quantityMilli = 1000;
      option.unitPriceMinor = 500;
      lines.push_back(option);
    }
  }
  return lines;
}

} // namespace

int main() {
  std::vector<Category> categories;
  for (int c = 0; c < 8; ++c) {
    Category cat{categoryId(c), std::string("C").append(std::to_string(c)), "Kategori", {}};
    // Each of the eight categories holds five of the 40 products: category c has p-c, p-(c+8), …
    // up to p-(c+32).
    for (int p = c; p < 40; p += 8) cat.productIds.push_back(productId(p));
    categories.push_back(std::move(cat));
  }
  const auto campaigns = readCampaigns(publishedCampaigns());
  const auto lines = cart();
  CampaignContext context;
  context.at = *parseInstant("2026-12-14T13:00:00Z"); // a Monday afternoon
  context.channel = Channel::KIOSK;
  context.categoriesOf = categoriesIndex(categories);
  context.hasCustomer = true;

  std::size_t active = 0;
  // Active campaigns are counted once, outside the timed loop, and only for the printed summary.
  for (const auto& c : campaigns) active += campaignActive(c, context);
  std::size_t events = 0;
  std::vector<double> samples;
  for (int run = 0; run < 2000; ++run) {
    const auto start = Stopwatch::now();
    // Only the adjustment count of the last run is kept.
    events = campaignAdjustments(lines, campaigns, context).size();
    samples.push_back(std::chrono::duration<double, std::milli>(Stopwatch::now() - start).count());
  }
  std::sort(samples.begin(), samples.end());
  // With 2,000 sorted samples this picks index 1,000, the upper of the two middle values.
  const double median = samples[samples.size() / 2];
  std::printf("cart: %zu lines (50 items), %zu campaigns, %zu active, %zu adjustments\n", lines.size(), campaigns.size(), active, events);
  std::printf("%-48s %10.3f ms   goal <= 1 ms   %s\n", "evaluate 50-line cart, 30 campaigns (median)", median,
              median <= 1.0 ? "ok" : "OVER");
  std::printf("%-48s %10.3f ms\n", "slowest of 2000 runs", samples.back());
  return 0;
}
