// The printer commands against a private CUPS server: a raw queue and a PDF-producing driver
// queue, both delivering to a socket the test listens on.
#include "host/command_table.h"
#include "host/device_commands.h"
#include "host/worker_pool.h"
#include "support/loopback_server.h"
#include "support/private_cupsd.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cups/cups.h>

#include <deque>
#include <fstream>
#include <future>
#include <mutex>

using namespace kuvel::host;
using namespace kuvel::test;
namespace json = boost::json;

namespace {

// A printer device: each connection is one delivered job.
class Device {
public:
  // LoopbackServer runs this handler for each accepted connection. The job is everything read
  // until the client closes, and it is handed to deliver.
  Device() : server_([this](int fd) { deliver(readToEnd(fd)); }) {}
  std::uint16_t port() const { return server_.port(); }
  // Call this before the job is sent, because a delivered job with no waiting promise is dropped.
  // Each call queues one promise, so calls and jobs pair up in order.
  std::future<std::string> nextJob() {
    std::lock_guard lock(mutex_);
    return promises_.emplace_back().get_future();
  }

private:
  // Promises stay in the deque after use, so delivered_ is the index of the first unfulfilled one.
  // A job arriving when every queued promise is already fulfilled is discarded.
  void deliver(std::string data) {
    std::lock_guard lock(mutex_);
    if (delivered_ < promises_.size()) promises_[delivered_++].set_value(std::move(data));
  }
  std::mutex mutex_;
  std::deque<std::promise<std::string>> promises_;
  std::size_t delivered_ = 0;
  // Declared last, so the server is built after the mutex and queue its handler touches, and
  // destroyed before them.
  LoopbackServer server_;
};

class Printers : public ::testing::Test {
protected:
  // One CUPS server and two devices serve the whole suite. The devices are created first because
  // each queue is added with its device's port. "kasa" passes bytes through, and "rulo" runs the
  // roll-pdf.ppd driver.
  static void SetUpTestSuite() {
    cupsd = new PrivateCupsd;
    rawDevice = new Device;
    pdfDevice = new Device;
    cupsd->addRawQueue("kasa", rawDevice->port());
    cupsd->addDriverQueue("rulo", pdfDevice->port(), KUVEL_TEST_SOURCE_DIR "/roll-pdf.ppd");
  }
  static void TearDownTestSuite() {
    delete cupsd;
    delete rawDevice;
    delete pdfDevice;
  }

  // Each test gets its own two-worker pool and command table. workers is declared before table
  // because the table is built from it.
  Printers() { addDeviceCommands(table, updateSettingsForThisProgram()); }
  Outcome call(const std::string& name, const json::value& args) { return table.callAndWait(name, args); }

  // CUPS_WHICHJOBS_ALL includes finished jobs, which matters because the job has already been
  // delivered when this runs. The loop keeps the first job's title and replaces it with that of
  // any later entry whose id is above the first's. With no jobs, count is 0 and the title stays
  // empty.
  static std::string titleOfLastJob(const std::string& printer) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer.c_str(), 0, CUPS_WHICHJOBS_ALL);
    std::string title;
    for (int i = 0; i < count; ++i)
      if (i == 0 || jobs[i].id > jobs[0].id) title = jobs[i].title;
    cupsFreeJobs(count, jobs);
    return title;
  }

  static PrivateCupsd* cupsd;
  static Device* rawDevice;
  static Device* pdfDevice;
  WorkerPool workers{2};
  CommandTable table{workers};
};

PrivateCupsd* Printers::cupsd = nullptr;
Device* Printers::rawDevice = nullptr;
Device* Printers::pdfDevice = nullptr;

// Going through unsigned char makes bytes 0x80 and above arrive as 128 to 255 rather than as
// negative numbers.
json::array bytesOf(const std::string& data) {
  json::array out;
  for (unsigned char c : data) out.push_back(c);
  return out;
}

} // namespace

TEST_F(Printers, ListsTheServersQueues) {
  const Outcome outcome = call("printers_list", json::object{});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(json::serialize(outcome.value), R"(["kasa","rulo"])");
}

TEST_F(Printers, RawBytesArriveUnchangedInAJobNamedRimo) {
  std::string data;
  // Every byte value three times, 768 bytes, so any byte changed, dropped or translated on the way
  // shows in the comparison.
  for (int round = 0; round < 3; ++round)
    for (int b = 0; b < 256; ++b) data += static_cast<char>(b);
  data += "\x1b@\x1d" "V\x00";
  // Taken before the call so the promise is waiting when the device's connection arrives.
  auto job = rawDevice->nextJob();
  const Outcome outcome = call("printer_raw", json::object{{"name", "kasa"}, {"bytes", bytesOf(data)}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_TRUE(outcome.value.is_null());
  ASSERT_EQ(job.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(job.get(), data);
  EXPECT_EQ(titleOfLastJob("kasa"), "Rimo");
}

TEST_F(Printers, AnEmptyRawJobSucceedsWithNothingToPrint) {
  const Outcome outcome = call("printer_raw", json::object{{"name", "kasa"}, {"bytes", json::array{}}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_TRUE(outcome.value.is_null());
}

TEST_F(Printers, AnUnknownPrinterCannotBeOpened) {
  const Outcome raw = call("printer_raw", json::object{{"name", "yok"}, {"bytes", json::array{1, 2}}});
  EXPECT_FALSE(raw.ok);
  // The reason after the prefix comes from CUPS, so only its presence is checked.
  EXPECT_TRUE(raw.error.starts_with("yazıcı açılamadı (yok): ")) << raw.error;
  EXPECT_GT(raw.error.size(), std::string("yazıcı açılamadı (yok): ").size());
  // The image error carries no reason. The geometry, 8 × 1 with 4 bytes, is valid, so the call
  // gets as far as opening the printer.
  const Outcome image = call("printer_image", json::object{{"name", "yok"}, {"width", 8}, {"height", 1}, {"bits", json::array{0, 0, 0, 0}}});
  EXPECT_EQ(image.error, "yazıcı açılamadı (yok)");
}

TEST_F(Printers, BitmapGeometryIsCheckedBeforeThePrinterIsOpened) {
  struct Case {
    std::uint32_t width, height;
    std::size_t bytes;
    bool valid;
  };
  // The byte count must equal the height times rows padded to whole 32-bit words. 576 pixels take
  // 72 bytes, so 100 rows need exactly 7200. One pixel pads to 4 bytes, so 1 × 3 needs 12. 33
  // pixels pad to 8 bytes, so 33 × 2 needs 16. A zero width or height is refused whatever the
  // count.
  const Case cases[] = {
      {576, 100, 7200, true}, {576, 100, 7199, false}, {576, 100, 7201, false}, {1, 3, 12, true},   {1, 3, 3, false},
      {33, 2, 16, true},      {0, 1, 0, false},        {8, 0, 0, false},        {32, 1, 4, true},
  };
  // "yok" is no queue, so a valid geometry shows up as the open error and an invalid one as the
  // geometry error, proving the order of the two checks.
  for (const auto& c : cases) {
    const Outcome outcome =
        call("printer_image", json::object{{"name", "yok"}, {"width", c.width}, {"height", c.height}, {"bits", json::array(c.bytes, 0)}});
    EXPECT_EQ(outcome.error, c.valid ? "yazıcı açılamadı (yok)" : "fiş görüntüsü hatalı") << c.width << "x" << c.height << " with " << c.bytes;
  }
}

// 576 × 2000 printable pixels: a 4500-row bitmap prints on pages of 2000, 2000 and 500 rows, each
// pixel where the bitmap put it.
TEST_F(Printers, ABitmapIsPrintedInBandsOfOnePageEach) {
  // The stride of 72 is 576 / 8 and needs no padding, since 72 is already a multiple of 4.
  const std::uint32_t width = 576, height = 4500, stride = 72;
  std::vector<std::uint8_t> bits(stride * height, 0);
  // Byte-wide stripes shift every 50 rows, plus a diagonal over the first 576 rows, so a page
  // misplaced, shifted or mirrored would change pixels.
  auto black = [&](std::uint32_t x, std::uint32_t y) { return (x / 8 + y / 50) % 3 == 0 || y == x; };
  // Bits run most significant first: pixel x lands in byte x / 8 under the mask 0x80 >> (x % 8).
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      if (black(x, y)) bits[y * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  json::array bitsJson;
  for (auto b : bits) bitsJson.push_back(b);

  auto job = pdfDevice->nextJob();
  const Outcome outcome = call("printer_image", json::object{{"name", "rulo"}, {"width", width}, {"height", height}, {"bits", bitsJson}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  ASSERT_EQ(job.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const auto pdf = cupsd->folder() / "printed.pdf";
  // Written to a file so pdfinfo and gs can read it.
  std::ofstream(pdf, std::ios::binary) << job.get();
  EXPECT_EQ(titleOfLastJob("rulo"), "Rimo fiş");

  const auto info = runProgram({"pdfinfo", pdf.string()});
  const auto pages = info.output.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info.output;
  // 4500 rows at 2000 a page give pages of 2000, 2000 and 500 rows.
  EXPECT_EQ(std::stoi(info.output.substr(pages + 6)), 3) << info.output;

  // Rendered back at the page's own 72 dpi, device pixel (x, y) of page p is bitmap pixel (x, 2000 p + y).
  // The page is a hundredth of a millimetre taller than 2000 points (CUPS keeps sizes in those), so
  // it may render one more row, which stays white.
  ASSERT_EQ(runProgram({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pbmraw", "-r72", "-sOutputFile=" + (cupsd->folder() / "page-%d.pbm").string(), pdf.string()}).status, 0);
  for (int p = 0; p < 3; ++p) {
    std::ifstream in(cupsd->folder() / ("page-" + std::to_string(p + 1) + ".pbm"), std::ios::binary);
    // The P4 header is the magic, optional comment lines, then width and height, then one
    // whitespace byte before the packed raster, which in.get() consumes.
    std::string magic;
    in >> magic >> std::ws;
    while (in.peek() == '#') in.ignore(1 << 20, '\n');
    std::uint32_t w = 0, h = 0;
    in >> w >> h;
    in.get();
    ASSERT_EQ(magic, "P4");
    ASSERT_EQ(w, 576u);
    ASSERT_TRUE(h == 2000u || h == 2001u) << h;
    // Rows of a P4 raster are padded to whole bytes.
    std::vector<char> raster((w + 7) / 8 * h);
    in.read(raster.data(), static_cast<std::streamsize>(raster.size()));
    std::size_t wrong = 0;
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        const bool printed = raster[y * ((w + 7) / 8) + x / 8] & (0x80 >> (x % 8));
        const std::uint32_t row = 2000 * p + y;
        // Rows past 2000 on a page, and rows past the bitmap's 4500, must stay white. For p = 2, y
        // = 10 is compared with bitmap row 4010. For p = 2, y = 600 the row would be 4600, past
        // the bitmap, so it must be white.
        const bool expected = y < 2000 && row < height && black(x, row);
        wrong += printed != expected;
      }
    EXPECT_EQ(wrong, 0u) << "page " << p + 1;
  }
}

// The same queue list seen through the KUVEL_HOSTCTL program, printed as JSON followed by a
// newline.
TEST_F(Printers, HostctlListsTheQueues) {
  const auto result = runProgram({KUVEL_HOSTCTL, "printers_list"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "[\"kasa\",\"rulo\"]\n");
}
