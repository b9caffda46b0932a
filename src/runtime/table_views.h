#pragma once
// What table service draws, worked out from the floor plan of the catalogue and the checks the
// device knows: each area with its tables free or busy (the check's number, total, age in whole
// minutes, table note, whether it waits to be served or has unsent items, and whose it is), the
// pick refusals of moving and merging, and the two service lists: checks ready to serve and table
// stands still on tables. The screens format and draw these records.
#include "base/clock.h"
#include "domain/check.h"

#include <boost/describe/class.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kuvel::runtime {

struct FloorTable {
  std::string id;
  std::string name;
  std::int64_t seats = 0;
  // The open check at the table; the rest is left out while the table is free.
  std::optional<std::string> checkId;
  std::optional<std::int64_t> displayNumber;
  std::optional<std::int64_t> totalMinor;
  std::optional<std::int64_t> minutesOpen; // whole minutes since it opened, rounded
  std::optional<std::string> tableNote;
  bool ready = false;  // the kitchen has finished it: waits to be served
  bool unsent = false; // it has items the kitchen has not had yet
  bool mine = false;   // opened by the person signed in
};
BOOST_DESCRIBE_STRUCT(FloorTable, (), (id, name, seats, checkId, displayNumber, totalMinor, minutesOpen, tableNote, ready, unsent, mine))

struct FloorArea {
  std::string id;
  std::string name;
  std::int64_t occupied = 0;
  std::vector<FloorTable> tables;
};
BOOST_DESCRIBE_STRUCT(FloorArea, (), (id, name, occupied, tables))

struct TablePlace {
  std::string id;
  std::string name;
  std::int64_t seats = 0;
};

// Whole minutes from `openedAt` to `now`, rounded to the nearest, never below 0: 89 s is 1.
std::int64_t minutesOpen(const std::string& openedAt, TimePoint now);

// The tables of the catalogue's floor plan (areas holding tables), in plan order.
std::vector<TablePlace> tablesOf(const boost::json::value& floorPlan);
std::optional<TablePlace> tableOf(const boost::json::value& floorPlan, const std::string& tableId);

// Every area of the plan with its tables; `userId` is the person signed in (nobody: nothing is "mine").
std::vector<FloorArea> floorView(const boost::json::value& floorPlan, std::span<const domain::Check> checks, TimePoint now,
                                 const std::optional<std::string>& userId);

// Why the check cannot move to the table, before any event: an unknown table, a busy one ("{name}
// dolu"), its own; nothing when it may.
std::optional<std::string> moveRefusal(const boost::json::value& floorPlan, std::span<const domain::Check> checks,
                                       const std::string& checkId, const std::string& tableId);
// The check at the table a check is merged into, or why not ("Birleştirmek için dolu bir masa seçin").
struct MergeTarget {
  const domain::Check* check = nullptr;
  std::optional<std::string> refusal;
};
MergeTarget mergeTarget(const boost::json::value& floorPlan, std::span<const domain::Check> checks, const std::string& sourceCheckId,
                        const std::string& tableId);

struct ReadyToServe {
  std::string checkId;
  std::int64_t displayNumber = 0;
  std::string label;  // "Numara {stand}", else the table's name, else "#" and the number
  std::string items;  // the ready lines: "2 × Ayran, 1 × Mercimek Çorbası"
  std::optional<std::string> tableNote;
};
BOOST_DESCRIBE_STRUCT(ReadyToServe, (), (checkId, displayNumber, label, items, tableNote))

struct StandOnTable {
  std::string checkId;
  std::int64_t displayNumber = 0;
  std::string tableTent;
  std::string servedAt; // HH:MM of its completion, in the store's zone
};
BOOST_DESCRIBE_STRUCT(StandOnTable, (), (checkId, displayNumber, tableTent, servedAt))

struct ServiceLists {
  std::vector<ReadyToServe> ready; // by the sending of the last round, oldest first
  std::vector<StandOnTable> stands; // by completion
};
BOOST_DESCRIBE_STRUCT(ServiceLists, (), (ready, stands))

// Who sees which ready check: with `onlyUserId` (sign-in in use and someone signed in) only that
// person's checks and those with a table stand.
ServiceLists serviceLists(std::span<const domain::Check> checks, const boost::json::value& floorPlan,
                          const std::optional<std::string>& onlyUserId);

} // namespace kuvel::runtime
