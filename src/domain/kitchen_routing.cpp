/*
 * Turns a check's unsent lines into a round payload, and builds what a kitchen display shows for
 * one ticket. nextRound picks the active lines that have no round yet and numbers the round after
 * the existing ones. It hands those lines to routeTickets, which groups top-level products and
 * combo components by station and lists each with its option lines. kitchenTicketLines goes the
 * other way: it maps a ticket's line identifiers back to display rows and folds option lines into
 * their parent's row. Both functions build a LineTree over only the lines they are given, so
 * parent and child lookups see nothing else.
 */
#include "domain/kitchen_routing.h"

#include "base/domain_error.h"
#include "base/ids.h"
#include "base/turkish_text.h"
#include "domain/line_tree.h"

#include <boost/json/value_from.hpp>

#include <algorithm>
#include <unordered_set>

namespace kuvel::domain {
namespace {

// Appends the identifiers of the line's direct MODIFIER children in list order; options nested
// deeper are not visited.
void appendOptions(std::vector<std::string>& ids, const LineTree& tree, const CheckLine& line) {
  for (const CheckLine* child : tree.childrenOf(line))
    if (child->lineType == LineType::MODIFIER) ids.push_back(child->id);
}

bool hasOptions(const LineTree& tree, const CheckLine& line) {
  const auto children = tree.childrenOf(line);
  return std::any_of(children.begin(), children.end(), [](const CheckLine* c) { return c->lineType == LineType::MODIFIER; });
}

// Pieces of a quantity in thousandths: "2", "1.5".
std::string pieces(std::int64_t quantityMilli) {
  // Whole pieces come first, then the thousandths. These are padded to three digits by adding 1000
  // and dropping the leading 1, and trailing zeros are cut: 1500 gives "1" and "500", then "5", so
  // "1.5"; 2250 gives "2.25".
  std::string text = std::to_string(quantityMilli / 1000);
  if (const auto rest = quantityMilli % 1000; rest != 0) {
    std::string fraction = std::to_string(1000 + rest).substr(1);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    text += "." + fraction;
  }
  return text;
}

} // namespace

std::vector<TicketEntry> routeTickets(std::span<const CheckLine> lines, const TextMap<std::string>& stationRoutes,
                                      const std::optional<std::string>& defaultStationId,
                                      const std::function<std::string()>& makeId) {
  const auto pointers = pointersTo(lines);
  // Lines sent before may be parents of lines sent now.
  const LineTree tree(pointers, LineTree::Parents::MAY_BE_ELSEWHERE);
  std::vector<TicketEntry> tickets;
  std::unordered_set<std::string_view> placedCombos;
  for (const CheckLine& line : lines) {
    // Only top-level products and combo components are routed. A combo line is placed only when it
    // carries options, and option lines only beside their parent.
    const bool routed = (line.lineType == LineType::PRODUCT && !line.parentLineId) || line.lineType == LineType::COMBO_COMPONENT;
    if (!routed) continue;
    const std::string* station = nullptr;
    if (line.kitchenRouteCode) {
      auto mapped = stationRoutes.find(*line.kitchenRouteCode);
      if (mapped != stationRoutes.end()) {
        // A route mapped to "-" drops the line from every ticket, even when a default station
        // exists.
        if (mapped->second == "-") continue;
        station = &mapped->second;
      }
    }
    // A line with no route code, or with a code absent from the map, falls back to the default
    // station.
    if (!station && defaultStationId) station = &*defaultStationId;
    if (!station)
      throw DomainError("ROUTE_UNMAPPED", "no station for " + line.name + " (" + line.kitchenRouteCode.value_or("no route") + ")");

    // Linear search keeps tickets in the order stations are first met; a new ticket takes its
    // identifier from makeId when given, else from newId.
    auto ticket = std::find_if(tickets.begin(), tickets.end(), [&](const TicketEntry& t) { return t.stationId == *station; });
    if (ticket == tickets.end()) ticket = tickets.insert(tickets.end(), TicketEntry{makeId ? makeId() : newId(), *station, {}});
    // Options chosen for a combo as a whole ride with the combo line on the ticket of its first
    // routed component; otherwise no station would ever see them.
    if (const CheckLine* combo = tree.parentOf(line);
        combo && combo->lineType == LineType::COMBO && hasOptions(tree, *combo) && placedCombos.insert(combo->id).second) {
      // placedCombos makes this happen once per combo. When the combo was sent in an earlier
      // round, parentOf finds nothing, so its options are not repeated.
      ticket->lineIds.push_back(combo->id);
      appendOptions(ticket->lineIds, tree, *combo);
    }
    ticket->lineIds.push_back(line.id);
    appendOptions(ticket->lineIds, tree, line);
  }
  return tickets;
}

std::optional<boost::json::object> nextRound(const Check& check, const TextMap<std::string>& stationRoutes,
                                             const std::optional<std::string>& defaultStationId,
                                             const std::function<std::string()>& makeId) {
  std::vector<CheckLine> unsent;
  for (const CheckLine& line : check.lines)
    if (line.status == LineStatus::ACTIVE && !line.roundId) unsent.push_back(line);
  // No unsent lines yields no payload, so a round is never numbered without lines.
  if (unsent.empty()) return std::nullopt;
  // One generator serves the round identifier and every ticket identifier, and an injected makeId
  // sees the round's call first.
  const auto id = [&] { return makeId ? makeId() : newId(); };
  boost::json::object payload;
  payload["roundId"] = id();
  // Numbered one past the rounds already on the check: with two rounds, this is round 3.
  payload["roundNo"] = static_cast<std::int64_t>(check.rounds.size()) + 1;
  boost::json::array lineIds;
  // lineIds lists every unsent line, including options, combo lines and lines routed to no station
  // by "-".
  for (const CheckLine& line : unsent) lineIds.emplace_back(line.id);
  payload["lineIds"] = std::move(lineIds);
  payload["tickets"] = boost::json::value_from(routeTickets(unsent, stationRoutes, defaultStationId, id));
  return payload;
}

std::vector<KitchenTicketLine> kitchenTicketLines(std::span<const CheckLine> allLines, std::span<const std::string> ticketLineIds) {
  const auto pointers = pointersTo(allLines);
  // Built with parents required, so a line whose parent is not in allLines raises LINE_NOT_FOUND.
  const LineTree tree(pointers);
  const std::unordered_set<std::string_view> inTicket(ticketLineIds.begin(), ticketLineIds.end());
  std::vector<KitchenTicketLine> shown;
  for (const std::string& id : ticketLineIds) {
    const CheckLine* line = tree.find(id);
    // Identifiers not among allLines are skipped, and option lines appear only inside their
    // parent's row, never as rows of their own.
    if (!line || line->lineType == LineType::MODIFIER) continue;
    KitchenTicketLine entry;
    entry.lineId = line->id;
    entry.name = line->shortName;
    entry.quantityMilli = tree.effectiveQuantity(*line);
    for (const CheckLine* option : tree.childrenOf(*line)) {
      // An option shows only when it was sent on the same ticket and is not voided.
      if (option->lineType != LineType::MODIFIER || !inTicket.contains(option->id) || option->status == LineStatus::VOIDED) continue;
      if (option->modifierAction == ModifierAction::ADD) {
        std::string text = "+ " + turkishUpper(option->shortName);
        // Quantity is shown only above one piece: 2000 adds " x2", 1500 adds " x1.5".
        if (option->quantityMilli > 1000) text += " x" + pieces(option->quantityMilli);
        entry.modifiers.push_back(std::move(text));
      } else {
        entry.modifiers.push_back(turkishUpper(option->shortName));
      }
    }
    const CheckLine* parent = tree.parentOf(*line);
    // The line's own note wins; a line without one shows its parent's note, if any.
    entry.note = line->note ? line->note : parent ? parent->note : std::nullopt;
    if (parent) entry.fromName = parent->name;
    // Voided lines stay in the list, flagged, rather than being dropped.
    entry.voided = line->status == LineStatus::VOIDED;
    shown.push_back(std::move(entry));
  }
  return shown;
}

} // namespace kuvel::domain
