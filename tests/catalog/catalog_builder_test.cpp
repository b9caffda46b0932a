/*
 * Checks CatalogBuilder, which writes products, modifier groups and their prices into a Catalog
 * and a PriceLayer it is given by reference. It names each entry by appending a zero-padded number
 * to a fixed identifier prefix.
 */
#include "catalog/catalog_builder.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kuvel;

// id pads the number so that prefix and digits make 36 characters. A 24-character prefix leaves 12
// digits, while a 34-character prefix leaves only 2, so 12 fits and 123 throws; a negative number
// throws too.
TEST(CatalogBuilder, NumbersFillTheIdentifierAfterThePrefix) {
  Catalog c;
  PriceLayer layer;
  CatalogBuilder b(c, layer, "0192f5a0-de30-7000-8000-");
  EXPECT_EQ(b.id(7), "0192f5a0-de30-7000-8000-000000000007");
  EXPECT_EQ(b.id(999999999), "0192f5a0-de30-7000-8000-000999999999");
  EXPECT_THROW(b.id(-1), std::invalid_argument);
  CatalogBuilder full(c, layer, "0192f5a0-de30-7000-8000-0000000009");
  EXPECT_EQ(full.id(12), "0192f5a0-de30-7000-8000-000000000912");
  EXPECT_THROW(full.id(123), std::invalid_argument) << "would run past the 36 characters of an identifier";
}

// The product goes on the price layer under a PRODUCT: key and the priced option under a MODIFIER:
// key. The option at index 1 gets sortOrder 2, and the product's first group reference points at
// the group's built id.
TEST(CatalogBuilder, PricesProductsAndPaidOptionsOnItsList) {
  Catalog c;
  PriceLayer layer;
  CatalogBuilder b(c, layer, "p-");
  b.product(1, "LATTE", "Latte", 9000, "BAR", {2});
  b.group(2, "BOY", "Boy", 1, 1, 0, 1, {{3, "KUCUK", "Küçük", 0, true}, {4, "BUYUK", "Büyük", 2000}});
  EXPECT_EQ(layer.items, (TextMap<std::int64_t>{{"PRODUCT:" + b.id(1), 9000}, {"MODIFIER:" + b.id(4), 2000}}))
      << "an option without a price of its own is not on the list";
  ASSERT_NE(c.group(b.id(2)), nullptr);
  EXPECT_EQ(c.group(b.id(2))->options[1].sortOrder, 2);
  EXPECT_EQ(c.products.at(0).second.modifierGroups.at(0).groupId, b.id(2));
}
