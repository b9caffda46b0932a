// The kiosk's menu on the large store of big_catalog.h: what `kiosk.menu` works out (categories,
// prices, orderability, option groups) and writes as its JSON answer, with 300 products and 500
// options sold out. Prints p50 and p95 beside the goal.
#include "api/kiosk_menu.h"
#include "api/record_json.h"
#include "base/clock.h"
#include "base/instant.h"
#include "catalog/availability.h"
#include "catalog/catalog.h"

#include "big_catalog.h"

#include <boost/json/serialize.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace kuvel;
using namespace kuvel::bench;
using Stopwatch = std::chrono::steady_clock;

int main() {
  // The package is read once, outside the timing. A failed read ends the bench with status 1.
  const auto catalog = readCatalog(bigCatalogBody());
  if (!catalog) {
    std::puts("the generated package did not read");
    return 1;
  }
  SystemClock clock;
  std::vector<AvailabilityEntry> entries;
  // This is the same sold-out set as the catalogue bench: every 61st product for 300 products, and
  // the first option of every seventh group for 500 groups.
  for (int i = 0; i < 300; ++i) entries.push_back({ItemType::PRODUCT, productId(i * 61), AvailabilityStatus::SOLD_OUT, std::nullopt});
  for (int g = 0; g < 500; ++g) entries.push_back({ItemType::MODIFIER, optionId(g * 7, 0), AvailabilityStatus::SOLD_OUT, std::nullopt});
  const api::KioskMenuContext context{"store-1", ServiceType::DINE_IN, *parseInstant("2026-10-23T12:00:00Z"), availability(entries, clock), {}, "tr", "http://hub"};

  constexpr int runs = 41;
  std::vector<double> computeMs, answerMs;
  std::size_t bytes = 0, orderable = 0;
  for (int run = 0; run < runs; ++run) {
    // Both figures are measured from the same start, so the written time includes the working out.
    const auto start = Stopwatch::now();
    const auto menu = api::kioskMenu(*catalog, context);
    const auto computed = Stopwatch::now();
    const auto text = boost::json::serialize(api::record_json::write(menu));
    const auto written = Stopwatch::now();
    computeMs.push_back(std::chrono::duration<double, std::milli>(computed - start).count());
    answerMs.push_back(std::chrono::duration<double, std::milli>(written - start).count());
    // The size and the orderable count are overwritten on each run, so they report the last run.
    bytes = text.size();
    orderable = static_cast<std::size_t>(std::count_if(menu.products.begin(), menu.products.end(), [](const auto& p) { return p.second.orderable; }));
  }
  // The samples are taken by value and the copy is sorted. The index rounds p·(n−1) to the nearest
  // integer, so with 41 runs p50 is index 20 and p95 is index 38.
  auto percentile = [](std::vector<double> samples, double p) {
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1) + 0.5)];
  };
  std::printf("kiosk menu: %d products, %zu orderable, answer %.1f MB, %d runs\n", productCount, orderable, static_cast<double>(bytes) / 1e6, runs);
  const double goal = 20;
  // Pointers keep the loop from copying the vectors, though percentile still sorts its own copy.
  for (auto [what, samples] : {std::pair{"kiosk.menu worked out", &computeMs}, std::pair{"kiosk.menu worked out and written as JSON", &answerMs}}) {
    const double p50 = percentile(*samples, 0.5), p95 = percentile(*samples, 0.95);
    std::printf("%-44s p50 %8.2f ms   p95 %8.2f ms   goal p95 <= %g ms   %s\n", what, p50, p95, goal, p95 <= goal ? "ok" : "OVER");
  }
  return 0;
}
