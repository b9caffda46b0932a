// Printers through CUPS: the server's queues, raw jobs, and bitmaps handed to the queue's driver
// as a PDF document sized to the queue's default media.
#include "host/printers.h"

#include "host/command_table.h"
#include "host/utf8.h"

#include <cups/cups.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <cmath>
#include <memory>

namespace kuvel::host {
namespace {

// Prefers the library's last error text and falls back to the IPP status name when that text is
// empty.
std::string lastCupsError() {
  const char* text = cupsLastErrorString();
  return text && *text ? text : ippErrorString(cupsLastError());
}

// One connection to the print server for one command.
struct Server {
  // Connects to the configured server and port in blocking mode with a 30-second timeout; on
  // failure http stays null.
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
  ~Server() {
    if (http) httpClose(http);
  }
  Server() = default;
  // Not copyable, so each connection is closed exactly once.
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
};

using Dest = std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)>;

Dest findDest(Server& server, const std::string& name) {
  // With no connection there is no lookup, and openFailure then reports the connection failure
  // from errno.
  Dest dest(server.http ? cupsGetNamedDest(server.http, name.c_str(), nullptr) : nullptr, [](cups_dest_t* d) { cupsFreeDests(1, d); });
  return dest;
}

std::string openFailure(const Server& server) {
  if (!server.http) return std::string("Unable to connect to the print server: ") + std::strerror(errno);
  // A request that succeeded but found no destination means the name is not a queue on this
  // server.
  if (cupsLastError() <= IPP_STATUS_OK_CONFLICTING) return "The printer or class does not exist.";
  return lastCupsError();
}

// Sends one whole document to a created job; answers the failure text or nothing.
std::optional<std::string> sendDocument(Server& server, const cups_dest_t& dest, int job, const char* title, const char* format, const char* data, std::size_t size) {
  // The whole document is written in one call, marked as the last document of the job.
  http_status_t status = cupsStartDocument(server.http, dest.name, job, title, format, 1);
  if (status == HTTP_STATUS_CONTINUE) status = cupsWriteRequestData(server.http, data, size);
  // On any failure the document is finished and the job cancelled, so no half-sent job is left in
  // the queue.
  if (status != HTTP_STATUS_CONTINUE) {
    cupsFinishDocument(server.http, dest.name);
    cupsCancelJob2(server.http, dest.name, job, 0);
    return std::string(httpStatus(status));
  }
  if (cupsFinishDocument(server.http, dest.name) > IPP_STATUS_OK_CONFLICTING) {
    std::string error = lastCupsError();
    cupsCancelJob2(server.http, dest.name, job, 0);
    return error;
  }
  return std::nullopt;
}

// Example: 21000 (210 mm) gives 21000 * 72 / 2540 = 595.28 points.
double toPoints(int hundredthsOfMm) { return hundredthsOfMm * 72.0 / 2540.0; }

std::uint32_t toDevicePixels(int hundredthsOfMm, double dpi) {
  // Example: 7200 (72 mm) at 203 dpi gives round(575.4) = 575 pixels; the result is never below 1.
  return static_cast<std::uint32_t>(std::max(1.0, std::round(hundredthsOfMm * dpi / 2540.0)));
}

// The queue's default media and resolution; nothing when the queue cannot tell.
std::optional<PrintablePage> printablePage(Server& server, cups_dest_t& dest) {
  std::unique_ptr<cups_dinfo_t, void (*)(cups_dinfo_t*)> info(cupsCopyDestInfo(server.http, &dest), cupsFreeDestInfo);
  if (!info) return std::nullopt;
  cups_size_t size{};
  // A queue with no default media, or with a zero or negative size, gives no page.
  if (!cupsGetDestMediaDefault(server.http, &dest, info.get(), CUPS_MEDIA_FLAGS_DEFAULT, &size) || size.width <= 0 || size.length <= 0) return std::nullopt;
  PrintablePage page;
  if (ipp_attribute_t* resolution = cupsFindDestDefault(server.http, &dest, info.get(), "printer-resolution")) {
    int yres = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int xres = ippGetResolution(resolution, 0, &yres, &units);
    // Per-centimetre resolutions become per-inch: 80 dots/cm is 203.2 dpi. With no usable
    // resolution, dpiX and dpiY keep the PrintablePage defaults.
    const double perInch = units == IPP_RES_PER_CM ? 2.54 : 1.0;
    if (xres > 0 && yres > 0) {
      page.dpiX = xres * perInch;
      page.dpiY = yres * perInch;
    }
  }
  page.mediaWidth = toPoints(size.width);
  page.mediaHeight = toPoints(size.length);
  page.left = toPoints(size.left);
  page.top = toPoints(size.top);
  // The device size covers only the printable area, which is the media minus both margins.
  page.deviceWidth = toDevicePixels(size.width - size.left - size.right, page.dpiX);
  page.deviceHeight = toDevicePixels(size.length - size.top - size.bottom, page.dpiY);
  return page;
}

} // namespace

std::vector<std::string> listPrinters() {
  Server server;
  // errno can be 0 after a failed connect, so ECONNREFUSED stands in for it.
  if (!server.http) throw std::system_error(errno ? errno : ECONNREFUSED, std::generic_category());
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  std::unique_ptr<ipp_t, void (*)(ipp_t*)> response(cupsDoRequest(server.http, request, "/"), ippDelete);
  // Checked before the response: a server with no queues answers "not found", and that gives an
  // empty list rather than an error.
  if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return {}; // a server without queues
  if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) throw CommandError(lastCupsError());
  std::vector<std::string> names;
  for (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME); a; a = ippFindNextAttribute(response.get(), "printer-name", IPP_TAG_NAME)) {
    const char* name = ippGetString(a, 0, nullptr);
    // Names that are not valid UTF-8 are left out.
    if (name && isValidUtf8(name)) names.emplace_back(name);
  }
  return names;
}

void printRaw(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  Server server;
  Dest dest = findDest(server, name);
  if (!dest) throw CommandError("yazıcı açılamadı (" + name + "): " + openFailure(server));
  // A job id of 0 means the job could not be created.
  const int job = cupsCreateJob(server.http, dest->name, "Rimo", 0, nullptr);
  if (job == 0) throw CommandError("yazdırma başlatılamadı: " + lastCupsError());
  // CUPS refuses a document without bytes; the empty job is withdrawn and nothing is printed.
  if (bytes.empty()) {
    cupsCancelJob2(server.http, dest->name, job, 0);
    return;
  }
  if (auto error = sendDocument(server, *dest, job, "Rimo", CUPS_FORMAT_RAW, reinterpret_cast<const char*>(bytes.data()), bytes.size())) {
    throw CommandError("yazıcıya yazılamadı: " + *error);
  }
}

void printImage(const std::string& name, const MonoBitmap& bitmap) {
  if (!hasValidGeometry(bitmap)) throw CommandError("fiş görüntüsü hatalı");
  Server server;
  Dest dest = findDest(server, name);
  // A missing queue and a queue whose media is unknown give the same error, with no reason text.
  std::optional<PrintablePage> page = dest ? printablePage(server, *dest) : std::nullopt;
  if (!page) throw CommandError("yazıcı açılamadı (" + name + ")");
  // The whole PDF is built before any job exists, so a failure here leaves nothing queued.
  const std::string document = bandsAsPdf(bitmap, *page, bandsFor(*page, bitmap.width));
  // The bands are already laid out on the printable area; the driver must not scale them again.
  cups_option_t* options = nullptr;
  const int optionCount = cupsAddOption("print-scaling", "none", 0, &options);
  const int job = cupsCreateJob(server.http, dest->name, "Rimo fiş", optionCount, options);
  // The options are sent with the job request, so they can be freed right after.
  cupsFreeOptions(optionCount, options);
  if (job == 0) throw CommandError("yazdırma başlatılamadı: " + lastCupsError());
  if (auto error = sendDocument(server, *dest, job, "Rimo fiş", CUPS_FORMAT_PDF, document.data(), document.size())) {
    throw CommandError("yazıcıya çizilemedi: " + *error);
  }
}

} // namespace kuvel::host
