#pragma once
// The stored description of a receipt printer on this PC, brought to its normal form whenever a
// record is read (kiosk hardware settings, counter settings, device settings).
#include "printing/code_page.h"

#include <boost/json/fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace kuvel::printing {

enum class OutputMode { TEXT, IMAGE, DRIVER };

struct PrinterSettings {
  std::string name;
  int paperWidthMm = 80;
  CodePage codepage = CodePage::CP857;
  std::optional<std::uint8_t> codepageNumber;
  int drawerPin = 2;
  OutputMode output = OutputMode::TEXT;
  int marginMm = 3;
};

// None when the record is no object or its name is missing or blank (no local printer).
std::optional<PrinterSettings> readPrinterSettings(const boost::json::value& stored);

} // namespace kuvel::printing
