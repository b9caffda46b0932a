#pragma once
// Print documents as ESC/POS byte streams, the drawer pulse and the Turkish character test page.
#include "printing/bytes.h"
#include "printing/code_page.h"
#include "printing/print_doc.h"

#include <cstdint>
#include <optional>

namespace kuvel::printing {

struct EscPosOptions {
  int width = 48; // characters per line (columnsForPaper)
  CodePage codepage = CodePage::CP857;
  std::optional<std::uint8_t> codepageNumber; // ESC t number; none: the code page's default
  int feedBeforeCut = 4;
  int drawerPin = 2; // the connector a `drawer` element pulses: 2, or 5
};

Bytes encodeEscPos(const PrintDoc& doc, const EscPosOptions& options = {});

// ESC @ and a pulse of 50 ms on the drawer connector (pin 5 when `pin` is 5, else pin 2).
Bytes drawerKick(int pin);

// Each of the usual ESC t numbers with both tables, one line each, so the operator can read off the
// table and number that print the Turkish letters correctly. The same on every paper.
Bytes charsetTestPage(int columns);

} // namespace kuvel::printing
