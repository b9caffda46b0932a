/*
 * Turns a 1-bit bitmap into a PDF for a printer's driver. bandsFor maps the bitmap's width onto
 * the printable width and works out how many bitmap rows fit one printable page. bandsAsPdf then
 * writes a catalogue and a page tree, followed by a page, a content stream and an image for each
 * band, all through PdfWriter, which records each object's byte offset so finish can write the
 * cross-reference table.
 */
#include "host/bitmap_pages.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <limits>

namespace kuvel::host {
namespace {

// Fixed notation with four decimals, so 612 is written as 612.0000 and never with an exponent.
std::string number(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
  return std::string(buffer, end);
}

class PdfWriter {
public:
  // Objects are numbered in the order they are begun.
  int begin() {
    // The offset is taken before the object header, as the cross-reference table needs; ids start
    // at 1.
    offsets_.push_back(out_.size());
    const int id = static_cast<int>(offsets_.size());
    out_ += std::to_string(id) + " 0 obj\n";
    return id;
  }
  void end() { out_ += "\nendobj\n"; }
  void text(const std::string& s) { out_ += s; }
  void stream(const std::string& dictionary, const std::string& data) {
    out_ += "<<" + dictionary + " /Length " + std::to_string(data.size()) + ">>\nstream\n";
    out_ += data;
    out_ += "\nendstream";
  }
  std::string finish(int root) {
    const std::size_t xref = out_.size();
    // Entry 0 is the head of the free list; each entry is exactly 20 bytes, which the 21-byte
    // buffer holds with its terminator.
    out_ += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets_) {
      char line[21];
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
      out_ += line;
    }
    out_ += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " + std::to_string(root) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    // The text is moved out, so finish must be the last call on a writer.
    return std::move(out_);
  }

private:
  std::string out_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets_;
};

} // namespace

// Row bytes padded to whole 32-bit words: width 1000 gives 32 words, or 128 bytes.
std::uint64_t monoStride(std::uint32_t width) { return (static_cast<std::uint64_t>(width) + 31) / 32 * 4; }

bool hasValidGeometry(const MonoBitmap& bitmap) {
  return bitmap.width != 0 && bitmap.height != 0 && bitmap.bits.size() == monoStride(bitmap.width) * bitmap.height;
}

Bands bandsFor(const PrintablePage& page, std::uint32_t bitmapWidth) {
  Bands bands;
  // A zero device size counts as 1. For example, deviceWidth 4800 over a 1000-pixel bitmap gives
  // scale 4.8, and deviceHeight 6400 gives floor(6400 / 4.8) = 1333 rows; the clamp keeps at least
  // one row, so the page count never divides by zero.
  bands.scale = static_cast<double>(std::max<std::uint32_t>(page.deviceWidth, 1)) / bitmapWidth;
  const double rows = std::floor(std::max<std::uint32_t>(page.deviceHeight, 1) / bands.scale);
  bands.rowsPerPage = static_cast<std::uint32_t>(std::clamp(rows, 1.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
  return bands;
}

std::string bandsAsPdf(const MonoBitmap& bitmap, const PrintablePage& page, const Bands& bands) {
  const std::uint64_t stride = monoStride(bitmap.width);
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(bitmap.width) + 7) / 8;
  // Rounds up: 3000 rows at 1333 per page gives 3 pages. The objects of page i are 3 + 3i, 4 + 3i
  // and 5 + 3i, which the Kids list and each page's references rely on.
  const std::uint32_t pageCount = static_cast<std::uint32_t>((static_cast<std::uint64_t>(bitmap.height) + bands.rowsPerPage - 1) / bands.rowsPerPage);
  // Objects: 1 catalogue, 2 page tree, then page, contents and image for each band.
  PdfWriter pdf;
  pdf.begin();
  pdf.text("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.end();
  pdf.begin();
  std::string kids;
  for (std::uint32_t i = 0; i < pageCount; ++i) kids += std::to_string(3 + 3 * i) + " 0 R ";
  pdf.text("<< /Type /Pages /Count " + std::to_string(pageCount) + " /Kids [" + kids + "] >>");
  pdf.end();

  // Device pixels to points: 4800 pixels at 600 dpi are 576 points.
  const double drawWidth = page.deviceWidth * 72.0 / page.dpiX;
  for (std::uint32_t i = 0; i < pageCount; ++i) {
    const std::uint64_t first = static_cast<std::uint64_t>(i) * bands.rowsPerPage;
    // The last band takes the remaining rows, here 334.
    const std::uint32_t rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(bands.rowsPerPage, bitmap.height - first));
    const double deviceRows = std::min(std::round(bands.scale * rows), static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    const double drawHeight = deviceRows * 72.0 / page.dpiY;
    const int pageId = pdf.begin();
    pdf.text("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(page.mediaWidth) + " " + number(page.mediaHeight) + "] /Contents " +
             std::to_string(pageId + 1) + " 0 R /Resources << /XObject << /Band " + std::to_string(pageId + 2) + " 0 R >> >> >>");
    pdf.end();
    pdf.begin();
    // The cm matrix stretches the unit-square image to the band's size, and the PDF origin is at
    // the bottom left. The y offset therefore puts the band's top edge at the top margin.
    pdf.stream("", "q " + number(drawWidth) + " 0 0 " + number(drawHeight) + " " + number(page.left) + " " +
                       number(page.mediaHeight - page.top - drawHeight) + " cm /Band Do Q");
    pdf.end();
    std::string samples;
    samples.reserve(rowBytes * rows);
    for (std::uint32_t row = 0; row < rows; ++row) {
      // Only the first rowBytes of each row are copied, which drops the word padding because image
      // rows are byte-aligned: 125 of every 128 bytes for width 1000.
      const auto* start = bitmap.bits.data() + (first + row) * stride;
      samples.append(reinterpret_cast<const char*>(start), rowBytes);
    }
    pdf.begin();
    // Decode [1 0]: a set bit is black.
    pdf.stream(" /Type /XObject /Subtype /Image /Width " + std::to_string(bitmap.width) + " /Height " + std::to_string(rows) +
                   " /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0] /Interpolate false",
               samples);
    pdf.end();
  }
  return pdf.finish(1);
}

} // namespace kuvel::host
