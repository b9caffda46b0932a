/*
 * Builds table-service records from the catalogue's floor plan, a JSON array of areas that each
 * hold a `tables` array, and the checks the device knows. Small readers turn plan entries into
 * places, putting up with missing or mistyped fields. `floorView`, `moveRefusal` and `mergeTarget`
 * look tables up by id through `tablesOf` and find a table's check through `domain::checkAtTable`.
 * `serviceLists` filters the checks into ready and stand lists, sorts them and labels the ready
 * ones from the plan. Nothing is kept between calls.
 */
#include "runtime/table_views.h"

#include "domain/table_rules.h"
#include "runtime/kitchen_views.h"

#include <algorithm>

namespace json = boost::json;

namespace kuvel::runtime {
namespace {

using domain::Check;

// A missing key and a non-string value both give nothing.
std::optional<std::string> textAt(const json::object& object, std::string_view key) {
  const auto* value = object.if_contains(key);
  return value && value->is_string() ? std::optional<std::string>(std::string(value->get_string())) : std::nullopt;
}

TablePlace placeOf(const json::object& table) {
  const auto* seats = table.if_contains("seats");
  // A missing id or name becomes empty text; missing or non-integer seats become 0.
  return {textAt(table, "id").value_or(""), textAt(table, "name").value_or(""), seats && seats->is_int64() ? seats->get_int64() : 0};
}

// Only top-level active lines count; a line with no round has not been sent to the kitchen yet.
bool unsentItems(const Check& check) {
  return std::any_of(check.lines.begin(), check.lines.end(),
                     [](const domain::CheckLine& line) { return !line.parentLineId && line.status == LineStatus::ACTIVE && !line.roundId; });
}

// Thousandths to text with a comma and no trailing zeros: 2500 gives "2,5" and 1050 gives "1,05".
std::string quantityText(std::int64_t milli) {
  std::string text = std::to_string(milli / 1000);
  if (const auto part = milli % 1000; part != 0) {
    // Adding 1000 and dropping the first digit pads the fraction to three digits: 50 becomes
    // "050", then "05".
    auto decimals = std::to_string(1000 + part).substr(1);
    while (decimals.back() == '0') decimals.pop_back();
    text += "," + decimals;
  }
  return text;
}

// The top-level active lines that a READY ticket holds: "2 × Ayran, 1 × Mercimek Çorbası".
std::string readyItems(const Check& check) {
  std::string items;
  for (const auto& line : check.lines) {
    if (line.parentLineId || line.status != LineStatus::ACTIVE) continue;
    // A line is ready when any READY ticket lists its id.
    const bool ready = std::any_of(check.tickets.begin(), check.tickets.end(), [&](const domain::KitchenTicket& ticket) {
      return ticket.status == KitchenTicketStatus::READY && std::find(ticket.lineIds.begin(), ticket.lineIds.end(), line.id) != ticket.lineIds.end();
    });
    if (!ready) continue;
    if (!items.empty()) items += ", ";
    items += quantityText(line.quantityMilli) + " × " + line.name;
  }
  return items;
}

// A check with no rounds gives empty text, which sorts before any sent time.
std::string lastSentAt(const Check& check) { return check.rounds.empty() ? std::string() : check.rounds.back().sentAt; }

} // namespace

// Adding 30 seconds rounds to the nearest minute: 89 s gives 119 / 60 = 1, and 90 s gives 2.
std::int64_t minutesOpen(const std::string& openedAt, TimePoint now) { return (ageSeconds(openedAt, now) + 30) / 60; }

std::vector<TablePlace> tablesOf(const json::value& floorPlan) {
  std::vector<TablePlace> places;
  // A plan that is not an array, areas that are not objects and areas without a tables array all
  // add no tables.
  const auto* areas = floorPlan.if_array();
  if (!areas) return places;
  for (const auto& area : *areas) {
    const auto* tables = area.is_object() ? area.get_object().if_contains("tables") : nullptr;
    if (!tables || !tables->is_array()) continue;
    for (const auto& table : tables->get_array())
      if (table.is_object()) places.push_back(placeOf(table.get_object()));
  }
  return places;
}

std::optional<TablePlace> tableOf(const json::value& floorPlan, const std::string& tableId) {
  // Builds the whole table list on each call; with duplicate ids the first in plan order wins.
  for (auto& place : tablesOf(floorPlan))
    if (place.id == tableId) return std::move(place);
  return std::nullopt;
}

std::vector<FloorArea> floorView(const json::value& floorPlan, std::span<const Check> checks, TimePoint now,
                                 const std::optional<std::string>& userId) {
  std::vector<FloorArea> view;
  const auto* areas = floorPlan.if_array();
  if (!areas) return view;
  for (const auto& entry : *areas) {
    if (!entry.is_object()) continue;
    const auto& area = entry.get_object();
    FloorArea shown{textAt(area, "id").value_or(""), textAt(area, "name").value_or(""), 0, {}};
    const auto* tables = area.if_contains("tables");
    // An area without a tables array is still shown, with no tables and zero occupied.
    for (const auto& table : tables && tables->is_array() ? tables->get_array() : json::array()) {
      if (!table.is_object()) continue;
      const auto place = placeOf(table.get_object());
      FloorTable row{place.id, place.name, place.seats};
      if (const Check* check = domain::checkAtTable(checks, place.id)) {
        ++shown.occupied;
        row.checkId = check->id;
        row.displayNumber = check->displayNumber;
        row.totalMinor = check->totals.totalMinor;
        row.minutesOpen = minutesOpen(check->openedAt, now);
        // An empty note is treated as no note.
        row.tableNote = check->tableNote && !check->tableNote->empty() ? check->tableNote : std::nullopt;
        row.ready = check->fulfillmentStatus == FulfillmentStatus::READY;
        row.unsent = unsentItems(*check);
        // Nothing is "mine" when no user is given.
        row.mine = userId && check->openedByUserId == userId;
      }
      shown.tables.push_back(std::move(row));
    }
    view.push_back(std::move(shown));
  }
  return view;
}

std::optional<std::string> moveRefusal(const json::value& floorPlan, std::span<const Check> checks, const std::string& checkId,
                                       const std::string& tableId) {
  const auto place = tableOf(floorPlan, tableId);
  // The checks run in order: unknown table, then the check's own table, then a table busy with
  // another check.
  if (!place) return "Masa bulunamadı.";
  const Check* there = domain::checkAtTable(checks, tableId);
  if (there && there->id == checkId) return "Hesap zaten bu masada.";
  if (there) return place->name + " dolu";
  return std::nullopt;
}

MergeTarget mergeTarget(const json::value& floorPlan, std::span<const Check> checks, const std::string& sourceCheckId,
                        const std::string& tableId) {
  if (!tableOf(floorPlan, tableId)) return {nullptr, "Masa bulunamadı."};
  const Check* there = domain::checkAtTable(checks, tableId);
  // Merging needs a busy table that holds a different check.
  if (!there) return {nullptr, "Birleştirmek için dolu bir masa seçin"};
  if (there->id == sourceCheckId) return {nullptr, "Bir hesap kendisiyle birleştirilemez."};
  return {there, std::nullopt};
}

ServiceLists serviceLists(std::span<const Check> checks, const json::value& floorPlan, const std::optional<std::string>& onlyUserId) {
  std::vector<const Check*> ready, stands;
  for (const auto& check : checks) {
    if (check.status == CheckStatus::VOIDED) continue;
    // Checks with a table stand are shown to everyone, whoever opened them.
    const bool shown = check.tableTent || !onlyUserId || check.openedByUserId == onlyUserId;
    // A ready check needs a table or a stand, must not be expired, and must have READY fulfilment.
    if ((check.tableId || check.tableTent) && check.status != CheckStatus::EXPIRED && check.fulfillmentStatus == FulfillmentStatus::READY && shown)
      ready.push_back(&check);
    if (check.tableTent && !check.tableTentReturnedAt && check.fulfillmentStatus == FulfillmentStatus::COMPLETED) stands.push_back(&check);
  }
  // Stable sorts keep the input order among equal times, and the times compare as text.
  std::stable_sort(ready.begin(), ready.end(), [](const Check* a, const Check* b) { return lastSentAt(*a) < lastSentAt(*b); });
  // A missing completion time sorts before any present one.
  std::stable_sort(stands.begin(), stands.end(), [](const Check* a, const Check* b) { return a->completedAt < b->completedAt; });

  ServiceLists lists;
  for (const Check* check : ready) {
    std::string label = "#" + std::to_string(check->displayNumber);
    // The filter above ensures a check without a stand has a table id; a table id missing from the
    // plan keeps the "#" label.
    if (check->tableTent) label = "Numara " + *check->tableTent;
    else if (const auto place = tableOf(floorPlan, *check->tableId)) label = place->name;
    lists.ready.push_back({check->id, check->displayNumber, std::move(label), readyItems(*check),
                           check->tableNote && !check->tableNote->empty() ? check->tableNote : std::nullopt});
  }
  for (const Check* check : stands)
    lists.stands.push_back({check->id, check->displayNumber, *check->tableTent, storeClock(check->completedAt.value_or(""))});
  return lists;
}

} // namespace kuvel::runtime
