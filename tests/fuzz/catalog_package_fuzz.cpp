// libFuzzer target for the catalogue package reader: any bytes as a package body, read, indexed and
// used, then offered to a store as a package with a matching hash.
#include "base/digest.h"
#include "base/instant.h"
#include "catalog/availability.h"
#include "catalog/catalog_store.h"
#include "catalog/lookup.h"
#include "catalog/menus.h"
#include "catalog/prices.h"

#include <boost/json.hpp>

#include <cstdint>

using namespace kuvel;

namespace {

// Each request to this host is dropped: the body ignores its arguments and never runs the Done
// callback.
struct SilentHost final : HostPort {
  void call(std::string, boost::json::object, Done) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  // One fixed instant for every input, so availability, prices and tax rates are judged at the
  // same moment and a crashing input replays the same way.
  const TimePoint at = fromUnixMillis(1'792'713'600'000);

  // Only a body that readCatalog accepts is walked through the lookups; any other body goes
  // straight to the store below.
  if (auto catalog = readCatalog(body)) {
    SimulatedTime time(at);
    auto available = availability({}, time);
    auto price = priceResolver(catalog->priceLayers, {catalog->brandId, catalog->storeId, {}, Channel::KIOSK, ServiceType::DINE_IN, at});
    for (const auto& category : visibleCategories(*catalog, Channel::KIOSK, at))
      for (const auto& id : category.productIds) {
        isOrderable(*catalog, id, available);
        price(ItemType::PRODUCT, id);
        findByCode(*catalog, id);
      }
    for (const auto& [id, product] : catalog->products) {
      taxRateAt(catalog->taxRates, product.taxCategoryCode, at, ServiceType::TAKEAWAY);
      productCategories(*catalog, id);
    }
    // substr stops at the end of a shorter body, so an empty body gives an empty scanned code
    // instead of throwing.
    findScanned(*catalog, body.substr(0, 13));
  }

  SilentHost host;
  KeyValueStore storage(host);
  CatalogStore store(storage);
  try {
    // The hash is taken over the very body it is sent with, so the two always agree.
    // CatalogPackageError is the expected refusal; any other exception leaves the try and reaches
    // the fuzzer.
    store.accept(boost::json::object{{"version", 1}, {"contentHash", sha256Hex(body)}, {"body", body}});
  } catch (const CatalogPackageError&) {
  }
  return 0;
}
