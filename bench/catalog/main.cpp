// Catalogue speed on the large store of big_catalog.h. Prints each figure beside its goal.
#include "base/digest.h"
#include "base/instant.h"
#include "catalog/availability.h"
#include "catalog/catalog.h"
#include "catalog/lookup.h"
#include "catalog/menus.h"
#include "catalog/prices.h"

#include "big_catalog.h"

#include <boost/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace kuvel;
using namespace kuvel::bench;
namespace json = boost::json;
using Stopwatch = std::chrono::steady_clock;

namespace {

// The best of `rounds` of the time per call in nanoseconds: other work on the machine only ever
// adds time, so the fastest round is the truest figure. `between` runs after each round, untimed.
double measure(int rounds, int callsPerRound, const std::function<void(int)>& call,
               const std::function<void()>& between = {}) {
  // Each sample divides a round's elapsed time by its calls. A round of 200,000 lookups that takes
  // 0.4 s records 2,000 ns.
  std::vector<double> samples;
  for (int r = 0; r < rounds; ++r) {
    auto start = Stopwatch::now();
    for (int i = 0; i < callsPerRound; ++i) call(i);
    samples.push_back(std::chrono::duration<double, std::nano>(Stopwatch::now() - start).count() / callsPerRound);
    if (between) between();
  }
  return *std::min_element(samples.begin(), samples.end());
}

void report(const char* what, double value, const char* unit, double goal) {
  std::printf("%-48s %10.3f %s   goal <= %g %s   %s\n", what, value, unit, goal, unit, value <= goal ? "ok" : "OVER");
}

// Writing each result to this volatile keeps the compiler from dropping calls whose results would
// otherwise go unused.
volatile std::int64_t sink;

} // namespace

int main() {
  std::string body = bigCatalogBody();
  std::string hash = sha256Hex(body);
  std::printf("package body: %.1f MB, %d products, %d options, 5 price lists, 8 dated changes per product\n",
              static_cast<double>(body.size()) / 1e6, productCount, groupCount * optionsPerGroup);

  // Each round reads into an empty slot: freeing the previous round's catalogue is not loading.
  std::shared_ptr<const Catalog> catalog, loaded;
  double loadNs = measure(
      5, 1,
      [&](int) {
        // Hashing again inside the timed call makes verification part of the load figure. A
        // mismatch aborts the run.
        if (sha256Hex(body) != hash) std::abort();
        loaded = readCatalog(body);
      },
      [&] { catalog = std::exchange(loaded, nullptr); });
  if (!catalog) {
    std::puts("the generated package did not read");
    return 1;
  }
  report("verify, parse and index the package", loadNs / 1e6, "ms", 150);

  PriceContext context{"brand-1", "store-1", {}, Channel::KIOSK, ServiceType::DINE_IN, *parseInstant("2026-10-23T12:00:00Z")};
  auto price = priceResolver(catalog->priceLayers, context);
  std::vector<std::string> ids;
  // 7,919 shares no factor with 20,000, so i·7,919 mod 20,000 visits every product once, in
  // scattered order rather than id order.
  for (int i = 0; i < productCount; ++i) ids.push_back(productId((i * 7919) % productCount));
  // Indices wrap at 20,000, so each round of 200,000 calls cycles through the list ten times.
  double priceNs = measure(9, 200'000, [&](int i) { sink = price(ItemType::PRODUCT, ids[static_cast<std::size_t>(i) % ids.size()]).value_or(0); });
  report("resolve one price", priceNs / 1000, "us", 2);

  std::vector<std::string> codes, barcodes;
  for (int i = 0; i < productCount; ++i) {
    // This uses the same permutation with 104,729, which is also coprime to 20,000. The
    // catalogue's codes are "P" followed by the number.
    int k = (i * 104729) % productCount;
    codes.push_back("p" + std::to_string(k)); // typed in lower case
    barcodes.push_back(barcodeOf(k));
  }
  double codeNs = measure(9, 200'000, [&](int i) { sink = findByCode(*catalog, codes[static_cast<std::size_t>(i) % codes.size()]) != nullptr; });
  report("code lookup", codeNs / 1000, "us", 1);
  double barcodeNs = measure(9, 200'000, [&](int i) { sink = findByCode(*catalog, barcodes[static_cast<std::size_t>(i) % barcodes.size()]) != nullptr; });
  report("barcode lookup", barcodeNs / 1000, "us", 1);

  SystemClock clock;
  std::vector<AvailabilityEntry> entries;
  // The sold-out set is every 61st product up to product 18,239 and the first option of every
  // seventh group up to group 3,493.
  for (int i = 0; i < 300; ++i) entries.push_back({ItemType::PRODUCT, productId(i * 61), AvailabilityStatus::SOLD_OUT, std::nullopt});
  for (int g = 0; g < 500; ++g) entries.push_back({ItemType::MODIFIER, optionId(g * 7, 0), AvailabilityStatus::SOLD_OUT, std::nullopt});
  auto available = availability(entries, clock);
  auto now = std::chrono::system_clock::now();
  auto menu = visibleCategories(*catalog, Channel::KIOSK, now);
  std::size_t listed = 0, orderable = 0;
  // Each round makes one call, so the figure is the fastest of nine whole-menu passes, and each
  // pass includes working out the visible categories.
  double menuNs = measure(9, 1, [&](int) {
    listed = orderable = 0;
    for (const auto& category : visibleCategories(*catalog, Channel::KIOSK, now))
      for (const auto& id : category.productIds) {
        ++listed;
        orderable += isOrderable(*catalog, id, available);
      }
  });
  std::printf("kiosk menu: %zu categories, %zu products listed, %zu orderable\n", menu.size(), listed, orderable);
  report("orderability of the full kiosk menu", menuNs / 1e6, "ms", 2);
  return 0;
}
