// Bitmap jobs "Rimo fiş" through the printer's own driver: a GDI document whose pages each hold
// one band of the bitmap, stretched to the printable width.
#include "host/printers.h"

#include "host/command_table.h"
#include "host/os_error.h"
#include "host/wide_text_win32.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace kuvel::host {
namespace {

// A 1-bit top-down DIB: colour 0 white, colour 1 black.
struct MonoBitmapInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colours[2];
};

MonoBitmapInfo bandInfo(std::uint32_t width, std::uint32_t rows, std::uint64_t stride) {
  MonoBitmapInfo info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = static_cast<LONG>(width);
  // A negative height makes the DIB top-down, so row 0 of the band is its first row in memory.
  info.header.biHeight = -static_cast<LONG>(rows);
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  info.header.biCompression = BI_RGB;
  // Every row takes stride bytes, including the padding that monoStride adds.
  info.header.biSizeImage = static_cast<DWORD>(rows * stride);
  info.header.biClrUsed = 2;
  info.colours[0] = RGBQUAD{255, 255, 255, 0};
  info.colours[1] = RGBQUAD{0, 0, 0, 0};
  return info;
}

} // namespace

void printImage(const std::string& name, const MonoBitmap& bitmap) {
  if (!hasValidGeometry(bitmap)) throw CommandError("fiş görüntüsü hatalı");
  HDC dc = ::CreateDCW(L"WINSPOOL", widen(name).c_str(), nullptr, nullptr);
  if (!dc) throw CommandError("yazıcı açılamadı (" + name + ")");
  PrintablePage page;
  // HORZRES and VERTRES are the printable area in device pixels, kept at least 1.
  page.deviceWidth = static_cast<std::uint32_t>(std::max(::GetDeviceCaps(dc, HORZRES), 1));
  page.deviceHeight = static_cast<std::uint32_t>(std::max(::GetDeviceCaps(dc, VERTRES), 1));
  const Bands bands = bandsFor(page, bitmap.width);

  DOCINFOW document{};
  document.cbSize = sizeof document;
  document.lpszDocName = L"Rimo fiş";
  // If the document cannot start, the DC is deleted before throwing. The error text is read first,
  // so DeleteDC cannot overwrite it.
  if (::StartDocW(dc, &document) <= 0) {
    const std::string error = osErrorText(static_cast<int>(::GetLastError()));
    ::DeleteDC(dc);
    throw CommandError("yazdırma başlatılamadı: " + error);
  }
  const std::uint64_t stride = monoStride(bitmap.width);
  std::optional<std::string> failure;
  for (std::uint64_t first = 0;; first += bands.rowsPerPage) {
    // The last band may be shorter. For a height of 1000 and 400 rows per page, the bands start at
    // 0, 400 and 800, the last with 200 rows, and 800 + 200 >= 1000 ends the loop.
    const auto rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(bands.rowsPerPage, bitmap.height - first));
    // The scaled band height is clamped so the int cast for StretchDIBits cannot overflow.
    const double height = std::min(std::round(bands.scale * rows), static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    const MonoBitmapInfo info = bandInfo(bitmap.width, rows, stride);
    ::StartPage(dc);
    // Each band is stretched to the full printable width and starts first * stride bytes into the
    // bitmap.
    const int lines = ::StretchDIBits(dc, 0, 0, static_cast<int>(page.deviceWidth), static_cast<int>(height), 0, 0, static_cast<int>(bitmap.width),
                                      static_cast<int>(rows), bitmap.bits.data() + first * stride, reinterpret_cast<const BITMAPINFO*>(&info),
                                      DIB_RGB_COLORS, SRCCOPY);
    // Read before EndPage, which could change the last error.
    const DWORD error = ::GetLastError();
    ::EndPage(dc);
    // A failed band ends printing, but EndDoc and DeleteDC still run before the error is thrown.
    if (lines == 0) {
      failure = "yazıcıya çizilemedi: " + osErrorText(static_cast<int>(error));
      break;
    }
    if (first + rows >= bitmap.height) break;
  }
  ::EndDoc(dc);
  ::DeleteDC(dc);
  if (failure) throw CommandError(*failure);
}

} // namespace kuvel::host
