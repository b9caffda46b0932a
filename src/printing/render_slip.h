#pragma once
// A slip of a store: its own template for the type or the built-in one, rendered in the store's time
// zone, and printed through a target.
#include "printing/printer_target.h"
#include "printing/store_printing.h"

#include <boost/json/fwd.hpp>

namespace kuvel::printing {

std::string_view slipTemplate(const StorePrinting& store, SlipType type);

// Throws TemplateError when the store's template is invalid.
PrintDoc renderSlip(const StorePrinting& store, SlipType type, const boost::json::value& data);

struct SlipBytes {
  Bytes escpos;        // at the target's paper width and code page
  std::string preview; // the same slip as plain text
};
SlipBytes renderSlipBytes(const StorePrinting& store, SlipType type, const boost::json::value& data, const PrinterTarget& target);

// Renders and prints; a template that fails is answered to `done` like any printing error.
void printTemplate(const PrinterTarget& target, const StorePrinting& store, SlipType type, const boost::json::value& data, PrintDone done);

} // namespace kuvel::printing
