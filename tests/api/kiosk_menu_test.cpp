// The menu as the kiosk guest sees it, worked out from the demo catalogue: the categories the kiosk
// shows less its hidden ones, KIOSK prices for the guest's service type, what can be ordered now
// (also through an option's linked product), the tag a product shows, and each product's limits.
#include "api/kiosk_menu.h"
#include "base/instant.h"
#include "catalog/catalog_builder.h"
#include "catalog/fallback_catalog.h"

#include <gtest/gtest.h>

using namespace kuvel;

namespace {

// Product ids in the fallback catalogue: the sundae is made sold out and tagged below, and the
// double burger is the product linked by the big menu's second burger option.
const std::string sundae = "0192f5a0-0000-7000-8000-000000000112";
const std::string doubleBurger = "0192f5a0-0000-7000-8000-000000000105";

// Each test builds its own catalogue copy and context, so added price layers and tag edits never
// carry over to another test.
struct MenuFixture {
  // Copies the fallback catalogue into storage this fixture owns, so the const_casts on its
  // products in the tag test change only this copy.
  std::shared_ptr<Catalog> catalog = std::make_shared<Catalog>(*fallbackCatalog(""));
  api::KioskMenuContext context{"", ServiceType::TAKEAWAY, *parseInstant("2026-03-10T09:00:00Z"), {}, {}, "tr", "http://hub"};

  MenuFixture() {
    // The kiosk charges more on its own list, and more still for eat-in.
    PriceLayer kiosk;
    kiosk.priceListId = "pl-kiosk";
    kiosk.scopeType = PriceScope::BRAND;
    kiosk.scopeId = catalog->brandId;
    kiosk.channel = Channel::KIOSK;
    kiosk.validFrom = *parseInstant("2020-01-01T00:00:00Z");
    // Only the cheeseburger gets a kiosk price, 18000; any other product keeps the brand price, as
    // the ayran's 3000 shows.
    kiosk.items.emplace(productPriceKey(std::string(fallback::cheeseburgerId)), 18000);
    // Copying the kiosk layer keeps its brand scope, KIOSK channel and validity; replacing the
    // items leaves DINE_IN and the price 19000 as the only differences.
    PriceLayer eatIn = kiosk;
    eatIn.priceListId = "pl-kiosk-eat-in";
    eatIn.serviceType = ServiceType::DINE_IN;
    eatIn.items = {{productPriceKey(std::string(fallback::cheeseburgerId)), 19000}};
    catalog->priceLayers.push_back(kiosk);
    catalog->priceLayers.push_back(eatIn);
    // Called after both layers are pushed, so the menu built from this catalogue sees them.
    indexCatalog(*catalog);
  }

  api::KioskMenu menu() const { return api::kioskMenu(*catalog, context); }
};

TEST(KioskMenu, ListsTheKioskCategoriesWithKioskPricesForTheServiceType) {
  MenuFixture f;
  // Hiding categories[2] by id must drop exactly one category, and no listed category may keep
  // that id.
  f.context.hiddenCategories = {f.catalog->categories[2].id};
  auto menu = f.menu();
  ASSERT_EQ(menu.categories.size(), f.catalog->categories.size() - 1) << "the hidden category is left out";
  EXPECT_EQ(menu.categories[0].name, "Menüler");
  for (const auto& category : menu.categories) EXPECT_NE(category.id, f.catalog->categories[2].id);
  EXPECT_EQ(menu.products.at(std::string(fallback::cheeseburgerId)).priceMinor, 18000);
  EXPECT_EQ(menu.products.at(std::string(fallback::ayranId)).priceMinor, 3000) << "without a kiosk price the brand's";

  // Changing only the service type to DINE_IN makes the same cheeseburger take the eat-in layer's
  // 19000.
  f.context.serviceType = ServiceType::DINE_IN;
  EXPECT_EQ(f.menu().products.at(std::string(fallback::cheeseburgerId)).priceMinor, 19000);

  menu = f.menu();
  const auto& bigMenu = menu.products.at(std::string(fallback::bigMenuId));
  // The big menu's first group is an exactly-one choice; groups are resolved through optionGroups
  // by groupId, and there the second burger option costs 4000 and links the double burger.
  ASSERT_EQ(bigMenu.groups.size(), 3u);
  EXPECT_EQ(bigMenu.groups[0].minSelect, 1);
  EXPECT_EQ(bigMenu.groups[0].maxSelect, 1);
  const auto& burgers = menu.optionGroups.at(bigMenu.groups[0].groupId);
  EXPECT_EQ(burgers.options[1].priceMinor, 4000);
  EXPECT_EQ(burgers.options[1].linkedProductId, doubleBurger);
}

TEST(KioskMenu, SoldOutProductsAndTheOptionsThatLinkThemCannotBeOrdered) {
  MenuFixture f;
  // Availability is asked per item type and id; a sold-out double burger also makes the menu
  // option that links it unorderable, while option 0 stays orderable.
  f.context.isAvailable = [](ItemType, std::string_view id) { return id != doubleBurger && id != sundae; };
  const auto menu = f.menu();
  EXPECT_FALSE(menu.products.at(sundae).orderable);
  EXPECT_FALSE(menu.products.at(doubleBurger).orderable);
  EXPECT_TRUE(menu.products.at(std::string(fallback::cheeseburgerId)).orderable);
  const auto& burgers = menu.optionGroups.at(menu.products.at(std::string(fallback::bigMenuId)).groups[0].groupId);
  EXPECT_TRUE(burgers.options[0].orderable);
  EXPECT_FALSE(burgers.options[1].orderable) << "the Double Burger choice of the menu is sold out too";
}

TEST(KioskMenu, AProductShowsItsFirstTagMeantForTheKiosk) {
  MenuFixture f;
  // Tag descriptions live in the catalog.tags setting; the first is marked onKiosk false, the
  // second has no onKiosk member at all.
  f.catalog->settings["catalog.tags"] = boost::json::array{
      boost::json::object{{"name", "Acı"}, {"color", "#dc2626"}, {"onKiosk", false}},
      boost::json::object{{"name", "Yeni"}, {"color", "#16a34a"}},
  };
  auto& burger = *const_cast<Product*>(f.catalog->product(fallback::cheeseburgerId));
  // The burger's first tag, acı, is not the one expected: the shown tag is Yeni, with the colour
  // of its description.
  burger.tags = {"acı", "Yeni"};
  auto& sundaeProduct = *const_cast<Product*>(f.catalog->product(sundae));
  sundaeProduct.tags = {"Vegan"};
  // The sundae is sold out, so its Vegan tag must not show.
  f.context.isAvailable = [](ItemType, std::string_view id) { return id != sundae; };

  const auto menu = f.menu();
  const auto& tag = menu.products.at(std::string(fallback::cheeseburgerId)).tag;
  ASSERT_TRUE(tag.has_value());
  EXPECT_EQ(tag->name, "Yeni");
  EXPECT_EQ(tag->color, "#16a34a");
  EXPECT_FALSE(menu.products.at(sundae).tag.has_value()) << "a sold-out product shows no tag";
  const auto* ayran = f.catalog->product(fallback::ayranId);
  // Vegan has no description in catalog.tags; on an available product it still shows, in a fixed
  // colour.
  const_cast<Product*>(ayran)->tags = {"Vegan"};
  EXPECT_EQ(f.menu().products.at(std::string(fallback::ayranId)).tag->color, "#64748b") << "an undescribed tag shows in grey";
}

} // namespace
