#pragma once
// Which station prepares which lines of a round, and what a kitchen display shows of a ticket.
#include "catalog/json_read.h"
#include "domain/check.h"

#include <boost/json/object.hpp>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kuvel::domain {

// One ticket of a ROUND_SENT payload.
struct TicketEntry {
  std::string ticketId;
  std::string stationId;
  std::vector<std::string> lineIds;
  bool operator==(const TicketEntry&) const = default;
};
BOOST_DESCRIBE_STRUCT(TicketEntry, (), (ticketId, stationId, lineIds))

// Groups the lines to send by station, in the order stations are first met. A route mapped to "-"
// goes to no station; a line with neither a mapped route nor a default station stops the whole
// round (ROUTE_UNMAPPED).
std::vector<TicketEntry> routeTickets(std::span<const CheckLine> lines, const TextMap<std::string>& stationRoutes,
                                      const std::optional<std::string>& defaultStationId,
                                      const std::function<std::string()>& makeId = {});

struct KitchenTicketLine {
  std::string lineId;
  std::string name; // the short name
  std::int64_t quantityMilli = 0;
  std::vector<std::string> modifiers;
  std::optional<std::string> note;
  std::optional<std::string> fromName; // full name of the parent line
  bool voided = false;
  bool operator==(const KitchenTicketLine&) const = default;
};
BOOST_DESCRIBE_STRUCT(KitchenTicketLine, (), (lineId, name, quantityMilli, modifiers, note, fromName, voided))

// The next round of a check: its active lines not yet sent, routed over the catalogue's stations,
// as a ROUND_SENT payload numbered after the rounds so far; nothing when every line has gone.
std::optional<boost::json::object> nextRound(const Check& check, const TextMap<std::string>& stationRoutes,
                                             const std::optional<std::string>& defaultStationId,
                                             const std::function<std::string()>& makeId = {});

std::vector<KitchenTicketLine> kitchenTicketLines(std::span<const CheckLine> allLines, std::span<const std::string> ticketLineIds);

} // namespace kuvel::domain
