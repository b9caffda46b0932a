/*
 * Tests how check lines built from the shared menu fixture are split into kitchen tickets and
 * shown to stations. The Kitchen helper collects the lines of every order through buildLines.
 * routeTickets then groups them by station, using a map from product route code to station id, an
 * optional fallback station and a ticket id generator. kitchenTicketLines turns a ticket's line
 * ids back into display entries. The cases cover grouping, skipped and unmapped routes,
 * combo-level options, and how modifiers, notes and voids are shown.
 */
#include "menu_fixture.h"

#include "base/domain_error.h"
#include "domain/kitchen_routing.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::domain;
using kuvel::domain::testing::MenuFixture;

namespace {

// One fixture and the lines of every order placed so far; the ticket counter lives as long as the
// Kitchen, so ticket ids keep counting across repeated route calls in one test.
struct Kitchen {
  MenuFixture menu;
  std::vector<CheckLine> lines;
  int tickets = 0;

  // Each call appends the product line and its option or component lines in buildLines order, so
  // tests that index into lines depend on the order of their order calls.
  void order(const std::string& productId, Selections selections = {}, std::optional<std::string> note = std::nullopt) {
    OrderItemInput item;
    item.productId = productId;
    item.selections = std::move(selections);
    item.note = std::move(note);
    auto built = buildLines(item, menu.context());
    lines.insert(lines.end(), built.begin(), built.end());
  }

  std::vector<TicketEntry> route(const TextMap<std::string>& routes, std::optional<std::string> fallback = std::nullopt) {
    // The counter is incremented before formatting, so the first ticket of a Kitchen is "k1".
    return routeTickets(lines, routes, fallback, [this] { return "k" + std::to_string(++tickets); });
  }

  // Returns the id of the first line with this display name; "?" turns a wrong name into a failed
  // comparison instead of a crash.
  std::string idOf(const std::string& name) const {
    for (const auto& l : lines)
      if (l.name == name) return l.id;
    return "?";
  }
};

TEST(RouteTickets, GroupsLinesByStationWithTheirOptions) {
  Kitchen k;
  k.order("cola");
  k.order("burger", {{"g-extra", {{"m-cheese"}}}});
  // Route codes on the products (GRILL for the burger, BAR for the cola) are mapped to station
  // ids.
  const auto tickets = k.route({{"GRILL", "grill"}, {"BAR", "bar"}});
  ASSERT_EQ(tickets.size(), 2u);
  // The cola was ordered first, and its bar ticket is the one numbered k1.
  EXPECT_EQ(tickets[0], (TicketEntry{"k1", "bar", {k.idOf("Kola")}}));
  // The size line (CHOICE) and the cheese follow the burger.
  EXPECT_EQ(tickets[1], (TicketEntry{"k2", "grill", {k.idOf("Burger Klasik"), k.idOf("Normal"), k.idOf("Peynir")}}));
}

TEST(RouteTickets, NoStationAndUnmappedRoutes) {
  Kitchen k;
  k.order("cola");
  k.order("burger");
  // Mapping BAR to "-" keeps the cola off every ticket, so only the grill ticket remains.
  EXPECT_EQ(k.route({{"GRILL", "grill"}, {"BAR", "-"}}).size(), 1u);
  // BAR has no entry here, so the cola goes to the fallback station, and its ticket comes first.
  EXPECT_EQ(k.route({{"GRILL", "grill"}}, "main")[0].stationId, "main");
  try {
    // The cola is mapped but GRILL is not, and with no fallback the burger's line cannot be
    // placed.
    k.route({{"BAR", "bar"}});
    ADD_FAILURE();
  } catch (const DomainError& error) {
    EXPECT_EQ(error.code(), "ROUTE_UNMAPPED");
    EXPECT_STREQ(error.what(), "no station for Burger Klasik (GRILL)");
  }
  // Clearing the route code changes only lines built afterwards, so the old lines are dropped and
  // the cola is ordered again.
  k.menu.product("cola").kitchenRouteCode.reset();
  k.lines.clear();
  k.order("cola");
  try {
    // With an empty map and a product without any route code, the message says "(no route)"
    // instead of naming a code.
    k.route({});
    ADD_FAILURE();
  } catch (const DomainError& error) {
    EXPECT_STREQ(error.what(), "no station for Kola (no route)");
  }
}

// Options chosen for a combo as a whole reach the station of its first component, with the combo.
TEST(RouteTickets, ComboOptionsRideWithTheFirstComponent) {
  Kitchen k;
  // A combo-level group with one optional option, attached to the menu product, which has no route
  // code of its own.
  k.menu.addGroup(kuvel::domain::testing::group("g-combo-note", "Servis", 0, 1, {kuvel::domain::testing::option("m-nocutlery", "Çatal bıçak yok")}));
  k.menu.product("menu").modifierGroups.push_back({"g-combo-note", std::nullopt, std::nullopt});
  k.order("menu", {{"g-combo-note", {{"m-nocutlery"}}}});
  // The menu's lines follow the burger component to the grill ticket, while the drink component
  // goes to the bar.
  const auto tickets = k.route({{"GRILL", "grill"}, {"BAR", "bar"}});
  ASSERT_EQ(tickets.size(), 2u);
  EXPECT_EQ(tickets[0].lineIds, (std::vector<std::string>{k.idOf("Burger Menü"), k.idOf("Çatal bıçak yok"), k.idOf("Burger"),
                                                          k.idOf("Normal")}));
  EXPECT_EQ(tickets[1].lineIds, std::vector<std::string>{k.idOf("Kola")});

  // The four line ids on the grill ticket become two display entries: option lines are folded into
  // their entry as modifiers, and the combo-level option appears upper-cased with a "+ " prefix on
  // the burger.
  const auto shown = kitchenTicketLines(k.lines, tickets[0].lineIds);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].name, "Burger");
  EXPECT_EQ(shown[0].modifiers, std::vector<std::string>{"+ ÇATAL BIÇAK YOK"});
  EXPECT_EQ(shown[1].fromName, "Burger Menü");
}

TEST(KitchenTicketLines, ShowOptionsNotesAndVoids) {
  Kitchen k;
  // Tomato, pickle and lettuce are picked but the default onion is not, the cheese is taken twice,
  // and the large size replaces the default size.
  k.order("burger", {{"g-ing", {{"m-tomato"}, {"m-pickle"}, {"m-lettuce"}}}, {"g-extra", {{"m-cheese", 2}}}, {"g-size", {{"m-large"}}}},
          "iyi pişmiş");
  k.order("menu");
  // Leaving out the default onion produces a line of its own, named by the option's removeName.
  auto& removal = k.lines[1];
  ASSERT_EQ(removal.name, "Soğansız");
  std::vector<std::string> ticket;
  for (const auto& l : k.lines) ticket.push_back(l.id);
  k.lines[3].status = LineStatus::VOIDED; // the cheese
  const auto shown = kitchenTicketLines(k.lines, ticket);
  ASSERT_EQ(shown.size(), 4u); // burger, the menu and its two components
  EXPECT_EQ(shown[0].name, "Burger");
  // Quantity is kept in thousandths, so 1000 is one burger.
  EXPECT_EQ(shown[0].quantityMilli, 1000);
  // Selected default ingredients are not listed; the removal and the non-default size are. The
  // voided cheese is left out.
  EXPECT_EQ(shown[0].modifiers, (std::vector<std::string>{"SOĞANSIZ", "BÜYÜK"}));
  EXPECT_EQ(shown[0].note, "iyi pişmiş");
  EXPECT_FALSE(shown[0].fromName);
  k.lines[3].status = LineStatus::ACTIVE;
  // Once active again, the cheese shows as an extra with a "+ " prefix and an "x2" suffix for its
  // quantity.
  EXPECT_EQ(kitchenTicketLines(k.lines, ticket)[0].modifiers, (std::vector<std::string>{"SOĞANSIZ", "BÜYÜK", "+ PEYNİR x2"}));
  k.lines[0].status = LineStatus::VOIDED;
  // A voided root line keeps its entry but is marked as voided.
  EXPECT_TRUE(kitchenTicketLines(k.lines, ticket)[0].voided);
}

} // namespace
