/*
 * Checks the two questions answered from a package read by readCatalog: whether it has a non-empty
 * floor plan, and whether some printing station has screen set to the boolean false. Empty lists,
 * a stations object instead of an array, a missing screen and the string "false" all answer no,
 * and every package must still read successfully.
 */
#include "catalog/store_layout.h"

#include <gtest/gtest.h>

namespace kuvel {
namespace {

struct LayoutCase {
  const char* package;
  bool floorPlan;
  bool printerOnly;
};

TEST(StoreLayout, FloorPlanAndPrinterOnlyStations) {
  const LayoutCase cases[] = {
      {R"({})", false, false},
      {R"({"floorPlan":[],"printing":{"stations":[]}})", false, false},
      {R"({"floorPlan":[{"id":"a1","name":"Salon","tables":[]}]})", true, false},
      {R"({"printing":{"stations":[{"id":"s1","name":"Mutfak","screen":true}]}})", false, false},
      {R"({"printing":{"stations":[{"id":"s1","screen":true},{"id":"s2","name":"Bar","screen":false}]}})", false, true},
      {R"({"printing":{"stations":{"id":"s2","screen":false}}})", false, false},
      {R"({"printing":{"stations":[{"id":"s2","screen":"false"}]}})", false, false},
  };
  for (const auto& c : cases) {
    const auto catalog = readCatalog(c.package);
    ASSERT_NE(catalog, nullptr) << c.package;
    EXPECT_EQ(hasFloorPlan(*catalog), c.floorPlan) << c.package;
    EXPECT_EQ(hasPrinterOnlyStation(*catalog), c.printerOnly) << c.package;
  }
}

} // namespace
} // namespace kuvel
