#pragma once
// What a kitchen display and an order board draw, worked out from the checks of the projection:
// a station's two lanes of tickets with their ages, rounds, items, notes and destination, its
// history of ready tickets and what is waiting in total; the pass (expo) with each order's
// progress over the stations; and the guests' board of order numbers. The screens format and draw
// these records; they never rebuild tickets from check records themselves.
#include "base/clock.h"
#include "domain/check.h"

#include <boost/describe/class.hpp>
#include <boost/json/object.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kuvel::runtime {

// What the hub tells kitchen displays (GET /v1/kitchen-context), over defaults until it answers.
struct KitchenContext {
  std::map<std::string, std::string> stations; // the fallback catalogue's names with the hub's laid over them
  std::map<std::string, std::string> tables;
  std::map<std::string, std::string> staff;
  std::int64_t warnMinutes = 5;
  std::int64_t alertMinutes = 8;
  std::set<std::string> printerOnly;
  // The hub's own station list, as it sent it (nothing until the first answer): the picker's choices.
  std::optional<std::map<std::string, std::string>> hubStations;

  std::string stationName(const std::string& stationId) const;
};

// The defaults: the fallback catalogue's station names, thresholds 5 and 8 minutes.
KitchenContext defaultKitchenContext(const std::map<std::string, std::string>& fallbackStations);
// The hub's answer over the defaults; members of the wrong kind are left at their defaults.
KitchenContext kitchenContextFrom(const boost::json::object& answer, const std::map<std::string, std::string>& fallbackStations);

enum class AgeLevel { NORMAL, WARN, ALERT };
const char* ageLevelName(AgeLevel level);
AgeLevel ageLevel(std::int64_t ageSeconds, const KitchenContext& context);
// Whole seconds from `since` to `now`, never below 0 (0 when `since` cannot be read).
std::int64_t ageSeconds(const std::string& since, TimePoint now);

// "table", "delivery" or "takeaway": how the order is coloured.
std::string orderKind(const domain::Check& check);
// Where the order goes: the table's name, "Numara 7", "Trendyol · paket", "Gel-al"...
std::string whereText(const domain::Check& check, const KitchenContext& context);
// "HH:MM" of an instant in the store's zone; "" when it cannot be read.
std::string storeClock(const std::string& instant);

struct KitchenItem {
  std::string lineId;
  std::int64_t quantityMilli = 0;
  std::string name;
  bool voided = false;
  std::vector<std::string> options;
  std::optional<std::string> note;
  std::optional<std::string> fromName; // the line it belongs to (a menu's component)
  bool done = false;                   // marked done on this display
};
BOOST_DESCRIBE_STRUCT(KitchenItem, (), (lineId, quantityMilli, name, voided, options, note, fromName, done))

struct KitchenNoteRow {
  std::string id;
  std::string text;
  std::string time; // HH:MM
};
BOOST_DESCRIBE_STRUCT(KitchenNoteRow, (), (id, text, time))

struct StationTicket {
  std::string ticketId;
  std::string checkId;
  std::int64_t displayNumber = 0;
  std::int64_t roundNo = 1;
  std::string status; // NEW, IN_PROGRESS
  std::string createdAt;
  std::int64_t ageSeconds = 0;
  std::string level; // NORMAL, WARN, ALERT
  std::string kind;  // table, delivery, takeaway
  std::string where;
  std::optional<std::string> name; // the pick-up name, else who opened the check
  std::vector<KitchenItem> items;
  std::vector<KitchenNoteRow> notes;
};
BOOST_DESCRIBE_STRUCT(StationTicket, (),
                      (ticketId, checkId, displayNumber, roundNo, status, createdAt, ageSeconds, level, kind, where, name, items, notes))

struct ReadyTicket {
  std::string ticketId;
  std::int64_t displayNumber = 0;
  std::string where;
  std::optional<std::string> pickupName;
  std::string arrived;                       // HH:MM
  std::optional<std::string> started;        // HH:MM
  std::string ready;                         // HH:MM
  std::optional<std::int64_t> prepSeconds;   // ready less arrived
  std::vector<KitchenItem> items;
};
BOOST_DESCRIBE_STRUCT(ReadyTicket, (), (ticketId, displayNumber, where, pickupName, arrived, started, ready, prepSeconds, items))

struct WaitingTotal {
  std::string name;
  std::int64_t quantityMilli = 0;
};
BOOST_DESCRIBE_STRUCT(WaitingTotal, (), (name, quantityMilli))

struct StationView {
  std::string stationId;
  std::string stationName;
  std::int64_t waiting = 0; // this station's NEW and IN_PROGRESS tickets over all checks
  std::vector<StationTicket> toPrepare;
  std::vector<StationTicket> preparing;
  std::vector<ReadyTicket> history; // newest first, at most 80, ready within 12 hours
  std::optional<std::int64_t> averageSeconds; // over the newest 20 of the history
  std::vector<WaitingTotal> totals;           // largest first
  // Tickets and kitchen notes shown now ("note:{id}" for a note): a key not seen before is news.
  std::vector<std::string> arrivalKeys;
};
BOOST_DESCRIBE_STRUCT(StationView, (), (stationId, stationName, waiting, toPrepare, preparing, history, averageSeconds, totals, arrivalKeys))

struct ExpoChip {
  std::string station;
  bool ready = false;
  bool busy = false;
};
BOOST_DESCRIBE_STRUCT(ExpoChip, (), (station, ready, busy))

struct ExpoOrder {
  std::string checkId;
  std::int64_t displayNumber = 0;
  std::int64_t ageSeconds = 0;
  std::string level;
  std::string kind;
  std::string where;
  std::optional<std::string> pickupName;
  std::vector<ExpoChip> chips;
  std::string summary;
  std::string handOver; // "Servis edildi" or "Teslim edildi"
};
BOOST_DESCRIBE_STRUCT(ExpoOrder, (), (checkId, displayNumber, ageSeconds, level, kind, where, pickupName, chips, summary, handOver))

struct ExpoView {
  std::vector<ExpoOrder> preparing;
  std::vector<ExpoOrder> ready;
};
BOOST_DESCRIBE_STRUCT(ExpoView, (), (preparing, ready))

struct BoardReady {
  std::int64_t displayNumber = 0;
  std::optional<std::string> pickupName;
};
BOOST_DESCRIBE_STRUCT(BoardReady, (), (displayNumber, pickupName))

struct BoardView {
  std::vector<std::int64_t> preparing;
  std::vector<BoardReady> ready;
};
BOOST_DESCRIBE_STRUCT(BoardView, (), (preparing, ready))

using CheckList = std::vector<const domain::Check*>;

inline constexpr std::size_t kHistoryLength = 80;
inline constexpr std::size_t kAverageOver = 20;
inline constexpr std::int64_t kHistoryHours = 12;

// `done` holds the marks "{ticketId}:{lineId}" of this station.
StationView stationView(const CheckList& checks, const std::string& stationId, const KitchenContext& context, TimePoint now,
                        const std::set<std::string>& done);
ExpoView expoView(const CheckList& checks, const KitchenContext& context, TimePoint now);
BoardView boardView(const CheckList& checks);

} // namespace kuvel::runtime
