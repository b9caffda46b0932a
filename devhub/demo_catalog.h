#pragma once
// The catalogue the development hub publishes for its demo store, "Kuvel Demo Kafe": a Turkish
// café-restaurant with breakfast, toasts, grills, desserts and drinks, option groups of every kind,
// two menus sold as combos, food at 10 % and packaged goods at 20 %, three kitchen stations,
// higher prices on delivery platforms, a breakfast menu in the morning and a few campaigns.
// Identifiers are fixed, so demos and tests can name products.
#include "catalog/catalog.h"
#include "catalog/catalog_store.h"

#include <memory>
#include <string>
#include <string_view>

namespace kuvel::devhub::demo {

inline constexpr std::string_view brandId = "0192f5a0-de30-7000-8000-000000000001";
inline constexpr std::string_view storeId = "0192f5a0-de30-7000-8000-000000000002"; // when the hub names none
inline constexpr std::string_view priceListId = "demo-kafe-marka";
inline constexpr std::string_view deliveryPriceListId = "demo-kafe-paket-servis";

inline constexpr std::string_view kitchenStationId = "0192f5a0-de30-7000-8000-000000000601";
inline constexpr std::string_view barStationId = "0192f5a0-de30-7000-8000-000000000602";
inline constexpr std::string_view dessertStationId = "0192f5a0-de30-7000-8000-000000000603";
inline constexpr std::string_view passStationId = "0192f5a0-de30-7000-8000-000000000604";

// Products demos and tests name.
inline constexpr std::string_view menemenId = "0192f5a0-de30-7000-8000-000000000102";
inline constexpr std::string_view izgaraKofteId = "0192f5a0-de30-7000-8000-000000000121";
inline constexpr std::string_view kunefeId = "0192f5a0-de30-7000-8000-000000000131";
inline constexpr std::string_view turkKahvesiId = "0192f5a0-de30-7000-8000-000000000141";
inline constexpr std::string_view cayId = "0192f5a0-de30-7000-8000-000000000142";
inline constexpr std::string_view latteId = "0192f5a0-de30-7000-8000-000000000143";
inline constexpr std::string_view tostMenuId = "0192f5a0-de30-7000-8000-000000000171";
inline constexpr std::string_view kofteMenuId = "0192f5a0-de30-7000-8000-000000000172";

} // namespace kuvel::devhub::demo

namespace kuvel::devhub {

// Version 1 for `storeId` (the demo's own store when empty), indexed.
std::shared_ptr<const Catalog> demoCatalog(const std::string& storeId);
// The same as the body of a package.
std::string demoCatalogBody(const std::string& storeId);
// The same as a package, as the hub publishes it.
CatalogPackage demoCatalogPackage(const std::string& storeId);

} // namespace kuvel::devhub
