#pragma once
// What the catalogue's floor plan and printing record say about the store's layout.
#include "catalog/catalog.h"

namespace kuvel {

// The floor plan has at least one area.
bool hasFloorPlan(const Catalog& catalog);

// Some kitchen station prints without a screen (a `stations` entry of the printing record whose
// `screen` is false), so its orders are followed at the counter.
bool hasPrinterOnlyStation(const Catalog& catalog);

} // namespace kuvel
