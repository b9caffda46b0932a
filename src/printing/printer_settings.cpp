/*
 * Reads a stored JSON printer record into PrinterSettings. Each field is read on its own and keeps
 * the struct's default when missing, of the wrong type or out of range. Only a non-object record
 * or a missing or blank name rejects the whole record.
 */
#include "printing/printer_settings.h"

#include "base/turkish_text.h"
#include "printing/print_doc.h"

#include <boost/json/value.hpp>

#include <cmath>

namespace kuvel::printing {
namespace {

const boost::json::value* member(const boost::json::object& record, const char* name) { return record.if_contains(name); }

// Non-numbers, conversion errors, NaN and infinities give none.
std::optional<double> number(const boost::json::value* v) {
  if (!v || !v->is_number()) return std::nullopt;
  boost::system::error_code ec;
  const double d = v->to_number<double>(ec);
  if (ec || !std::isfinite(d)) return std::nullopt;
  return d;
}

// Anything that is not a string gives an empty view.
std::string_view text(const boost::json::value* v) {
  if (!v || !v->is_string()) return {};
  return v->get_string();
}

} // namespace

std::optional<PrinterSettings> readPrinterSettings(const boost::json::value& stored) {
  const auto* record = stored.if_object();
  if (!record) return std::nullopt;
  PrinterSettings settings;
  settings.name = text(member(*record, "name"));
  // The name is stored untrimmed; trimming is used only for the blank check.
  if (trimmed(settings.name).empty()) return std::nullopt;

  // A missing width is passed as a null value, which normalizePaperWidth turns into 80.
  static const boost::json::value absent;
  const auto* width = member(*record, "paperWidthMm");
  settings.paperWidthMm = normalizePaperWidth(width ? *width : absent);
  settings.codepage = codePageFromName(text(member(*record, "codepage")));
  // Only whole numbers in 0..255 are kept: 19 stays, while 19.5 or 256 leaves the number unset.
  if (auto n = number(member(*record, "codepageNumber")); n && *n == std::floor(*n) && *n >= 0 && *n <= 255)
    settings.codepageNumber = static_cast<std::uint8_t>(*n);
  // Only 5 changes the pin; any other value keeps 2.
  if (number(member(*record, "drawerPin")) == 5.0) settings.drawerPin = 5;
  const auto output = text(member(*record, "output"));
  // Only the exact upper-case names count; anything else is TEXT.
  settings.output = output == "IMAGE" ? OutputMode::IMAGE : output == "DRIVER" ? OutputMode::DRIVER : OutputMode::TEXT;
  if (auto margin = number(member(*record, "marginMm")); margin && *margin >= 0 && *margin <= 10)
    settings.marginMm = static_cast<int>(std::floor(*margin + 0.5));
  return settings;
}

} // namespace kuvel::printing
