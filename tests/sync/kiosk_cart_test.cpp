// The kiosk's cart before any check: pricing, quantities, campaigns, upsells, catalogue changes and
// the catalogue in the guest's language.
#include "sync/kiosk_fixture.h"

using namespace kuvel;
using namespace kuvel::test;

namespace {

// Collects the product ids in their given order, so that comparing two lists also checks the order
// of the upsells.
std::vector<std::string> ids(const std::vector<Product>& products) {
  std::vector<std::string> out;
  for (const auto& p : products) out.push_back(p.id);
  return out;
}

// Copies the catalogue into a new shared one and changes only its version. The tests below tell
// offers apart by this: the catalogue already running is ignored, and a copy with a higher version
// counts as a newer catalogue.
std::shared_ptr<const Catalog> withVersion(const Catalog& catalog, std::int64_t version) {
  auto next = std::make_shared<Catalog>(catalog);
  next->version = version;
  return next;
}

} // namespace

TEST(KioskCart, PricesItemsAndCountsUnitsWithoutTouchingACheck) {
  KioskFixture f;
  auto& s = f.start();
  auto burger = item(fallback::cheeseburgerId, 2);
  // The selection nests a group id, then option ids with their quantity. Here one extra adds 1500
  // to each unit, so two burgers cost 2 × (17000 + 1500) = 37000.
  burger.selections = {{"0192f5a0-0000-7000-8000-000000000202", {{"0192f5a0-0000-7000-8000-000000000305", 1, {}}}}}; // extra cheddar
  const auto priced = s.add(burger);
  ASSERT_TRUE(priced.ok) << priced.message;
  EXPECT_EQ(priced.totalMinor, 2 * (17000 + 1500));
  s.add(item(fallback::ayranId, 3));
  // Worked: 37000 + 3 × 3000 = 46000. itemCount adds up quantities (2 + 3 = 5), not cart lines
  // (2).
  EXPECT_EQ(s.totalMinor(), 2 * 18500 + 3 * 3000);
  EXPECT_EQ(s.itemCount(), 5);

  const std::string key = s.cart().front().key;
  // The key names the cart line. At quantity 1 the burger line is worth 18500, so the total drops
  // to 18500 + 9000 = 27500.
  s.setQuantity(key, 1);
  EXPECT_EQ(s.totalMinor(), 18500 + 3 * 3000);
  EXPECT_EQ(s.cart().front().key, key) << "a new quantity keeps the item's key and place";
  // Quantity 0 removes the line, so only the three ayran remain.
  s.setQuantity(key, 0);
  EXPECT_EQ(s.itemCount(), 3);
  EXPECT_TRUE(f.sent.empty()) << "the cart lives outside any check";
}

TEST(KioskCart, ARefusedItemIsAnsweredAndLeavesTheCartAsItWas) {
  KioskFixture f;
  auto& s = f.start();
  s.add(item(fallback::ayranId));
  // The apple pie is in the catalogue but the fixture's isAvailable refuses it, which gives one
  // code. An id the catalogue lacks gives the other.
  const auto cases = {std::pair{item(fallback::applePieId), std::string("PRODUCT_UNAVAILABLE")},
                      std::pair{item("no-such-product"), std::string("PRODUCT_NOT_FOUND")}};
  for (const auto& [input, code] : cases) {
    const auto refused = s.add(input);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.code, code);
    EXPECT_FALSE(refused.message.empty());
  }
  // A replace that would bring in an unorderable product is refused like an add, and the original
  // line stays in place.
  const auto replaced = s.replace(s.cart().front().key, item(fallback::applePieId));
  EXPECT_FALSE(replaced.ok);
  ASSERT_EQ(s.cart().size(), 1u);
  EXPECT_EQ(s.cart().front().product.id, fallback::ayranId);
}

TEST(KioskCart, CampaignsLowerWhatIsPayable) {
  KioskFixture f;
  auto& s = f.start();
  s.add(item(fallback::bigMenuId));
  s.add(item(fallback::souffleId));
  // promotions() evaluates the campaigns over the current cart. The 4500 is half of the 9000
  // soufflé.
  const auto result = s.promotions();
  EXPECT_EQ(result.totalDiscountMinor, 4500) << "a dessert at half price with a menu";
  EXPECT_EQ(s.totalMinor(), 25000 + 9000);
  // What is payable is the total less the campaign discount: 34000 − 4500 = 29500.
  EXPECT_EQ(s.payableMinor(), 25000 + 9000 - 4500);
}

TEST(KioskCart, UpsellsSkipWhatIsInTheCartAndWhatCannotBeOrdered) {
  KioskFixture f;
  auto& s = f.start();
  const std::string sundae = "0192f5a0-0000-7000-8000-000000000112", onionRings = "0192f5a0-0000-7000-8000-000000000108",
                    fries = "0192f5a0-0000-7000-8000-000000000107", cola = "0192f5a0-0000-7000-8000-000000000109";
  s.add(item(fallback::bigMenuId)); // suggests sundae, apple pie (sold out), onion rings
  s.add(item(sundae));
  // The sundae is already in the cart and the apple pie cannot be ordered, so only the onion rings
  // are left of the menu's suggestions.
  EXPECT_EQ(ids(s.upsells()), std::vector<std::string>{onionRings});
  s.add(item(fallback::cheeseburgerId)); // suggests fries and cola
  // The earlier item's suggestions come first, and the cheeseburger's follow in their own order.
  EXPECT_EQ(ids(s.upsells()), (std::vector<std::string>{onionRings, fries, cola}));
  // The argument caps the list and keeps its head.
  EXPECT_EQ(ids(s.upsells(2)), (std::vector<std::string>{onionRings, fries}));
}

TEST(KioskCart, ANewCatalogueWaitsWhileAGuestIsOrdering) {
  KioskFixture f;
  auto& s = f.start();
  // Offering the very catalogue the session already runs changes nothing.
  EXPECT_EQ(s.offerCatalog(f.catalog), sync::CatalogOffer::IGNORED);
  EXPECT_EQ(s.offerCatalog(withVersion(*f.catalog, 2)), sync::CatalogOffer::APPLIED) << "empty cart, no check";
  EXPECT_EQ(s.catalog()->version, 2);

  s.add(item(fallback::ayranId));
  // Once the cart holds something, a newer catalogue is held back rather than swapped in under the
  // guest.
  EXPECT_EQ(s.offerCatalog(withVersion(*f.catalog, 3)), sync::CatalogOffer::PENDING);
  EXPECT_EQ(s.offerCatalog(withVersion(*f.catalog, 3)), sync::CatalogOffer::IGNORED) << "already waiting";
  EXPECT_EQ(s.catalog()->version, 2);
  // Emptying the cart by quantity is not a reset, so the held catalogue still waits.
  s.setQuantity(s.cart().front().key, 0);
  EXPECT_EQ(s.catalog()->version, 2) << "only a reset takes the waiting catalogue";
  s.reset();
  EXPECT_EQ(s.catalog()->version, 3);
}

TEST(KioskCart, DisplayIsTheCatalogueInTheGuestsLanguageMadeOnce) {
  KioskFixture f;
  // A copy is changed so that the fixture's built-in catalogue is left alone. Its "en" entry is
  // keyed by the ids of a product, a category, an option group and an option.
  auto translated = std::make_shared<Catalog>(*f.catalog);
  const std::string cheeseburger(fallback::cheeseburgerId), menus = "0192f5a0-0000-7000-8000-000000000401",
                    extras = "0192f5a0-0000-7000-8000-000000000202", onion = "0192f5a0-0000-7000-8000-000000000301";
  translated->i18n["en"] = boost::json::object{
      {cheeseburger, {{"name", "Cheeseburger EN"}, {"description", "With cheddar"}}},
      {menus, {{"name", "Meals"}}},
      {extras, {{"name", "Extras"}}},
      {onion, {{"name", "Onion"}, {"removeName", "No onion"}}}};
  f.catalog = translated;
  auto& s = f.start();

  // The mixed-case tag with a region still finds the "en" entry.
  s.language = "EN-gb";
  const auto english = s.display();
  const Product* burger = english->product(cheeseburger);
  EXPECT_EQ(burger->name, "Cheeseburger EN");
  EXPECT_EQ(burger->shortName, "Cheeseburger") << "no text given, none replaced";
  EXPECT_EQ(burger->description, "With cheddar");
  EXPECT_EQ(english->categories.front().name, "Meals");
  EXPECT_EQ(english->group(extras)->name, "Extras");
  // The onion option sits in group ...201, and its removeName comes from the option's own entry.
  EXPECT_EQ(english->group("0192f5a0-0000-7000-8000-000000000201")->options.front().removeName, "No onion");
  // This compares shared pointers, so a second call must hand back the same object, not an equal
  // one.
  EXPECT_EQ(s.display(), english) << "made once per catalogue and language";
  EXPECT_EQ(s.catalog()->product(cheeseburger)->name, "Cheeseburger") << "prices and check lines keep the catalogue's own names";

  s.language = "de";
  // With no entry for the language, display() returns the session's catalogue object itself.
  EXPECT_EQ(s.display(), s.catalog()) << "no entry: shown untranslated";
}
