/*
 * Forwards raw bytes and monochrome bitmaps to a named printer of this PC as host commands. Bytes
 * are sent as JSON arrays of numbers, and each command's outcome is turned into PrintDone's
 * nothing-or-error-text form.
 */
#include "printing/host_printer.h"

#include <boost/json/array.hpp>

namespace kuvel::printing {
namespace {

boost::json::array numbers(const std::vector<std::uint8_t>& bytes) {
  boost::json::array out;
  out.reserve(bytes.size());
  for (auto b : bytes) out.emplace_back(b);
  return out;
}

HostPort::Done relay(PrintDone done) {
  return [done = std::move(done)](CommandOutcome outcome) {
    done(outcome.ok() ? std::nullopt : std::optional<std::string>(std::move(outcome.error)));
  };
}

} // namespace

void HostPrinter::send(Bytes bytes, PrintDone done) {
  host_.call("printer_raw", {{"name", name_}, {"bytes", numbers(bytes)}}, relay(std::move(done)));
}

void HostPrinter::printImage(MonoBitmap bitmap, PrintDone done) {
  host_.call("printer_image", {{"name", name_}, {"width", bitmap.width}, {"height", bitmap.height}, {"bits", numbers(bitmap.bits)}},
             relay(std::move(done)));
}

} // namespace kuvel::printing
