/*
 * Two read-only checks on a catalogue's JSON records. One asks whether the floor plan is a
 * non-empty array. The other asks whether any printing station has a screen flag that is exactly
 * false. A missing or malformed record gives false in both.
 */
#include "catalog/store_layout.h"

namespace kuvel {

bool hasFloorPlan(const Catalog& catalog) {
  const auto* areas = catalog.floorPlan.if_array();
  return areas && !areas->empty();
}

bool hasPrinterOnlyStation(const Catalog& catalog) {
  const auto* record = catalog.printing.if_object();
  const auto* stations = record ? record->if_contains("stations") : nullptr;
  if (!stations || !stations->is_array()) return false;
  for (const auto& station : stations->get_array()) {
    const auto* entry = station.if_object();
    const auto* screen = entry ? entry->if_contains("screen") : nullptr;
    // Only a JSON boolean false counts. A missing screen field or a non-boolean value leaves the
    // station as one with a screen.
    if (screen && screen->is_bool() && !screen->get_bool()) return true;
  }
  return false;
}

} // namespace kuvel
