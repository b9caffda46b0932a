// The printer commands through Wine's spooler, against the private CUPS server that
// scripts/test-windows starts: the raw queue `kasa` and the driver queue `rulo` deliver to
// loopback ports on which this test listens as the printers.
#include "host/command_table.h"
#include "host/device_commands.h"
#include "host/worker_pool.h"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include <winsock2.h>

#include <cstdlib>
#include <future>
#include <regex>
#include <thread>

using namespace kuvel::host;
namespace json = boost::json;

namespace {

// A printer device on a loopback port: each connection is one delivered job.
class Device {
public:
  explicit Device(const char* portSetting) {
    const char* port = std::getenv(portSetting);
    if (!port) return;
    listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(std::atoi(port)));
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 4) != 0) {
      ::closesocket(listener_);
      listener_ = INVALID_SOCKET;
    }
  }
  ~Device() {
    if (listener_ != INVALID_SOCKET) ::closesocket(listener_);
  }
  bool listening() const { return listener_ != INVALID_SOCKET; }

  // The accept runs on its own thread from this call on, so it must be started before the job is
  // sent. The future yields everything received on one connection.
  std::future<std::string> nextJob() {
    return std::async(std::launch::async, [this] {
      const SOCKET peer = ::accept(listener_, nullptr, nullptr);
      std::string data;
      char buffer[65536];
      // recv returns 0 when the peer closes and a negative value on error, and either ends the
      // job.
      for (int n; (n = ::recv(peer, buffer, sizeof buffer, 0)) > 0;) data.append(buffer, static_cast<std::size_t>(n));
      ::closesocket(peer);
      return data;
    });
  }

private:
  SOCKET listener_ = INVALID_SOCKET;
};

class PrintersOnWindows : public ::testing::Test {
protected:
  // Winsock must be started before the Devices open their sockets. TearDownTestSuite closes those
  // sockets before WSACleanup.
  static void SetUpTestSuite() {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    rawDevice = new Device("KUVEL_TEST_RAW_PORT");
    driverDevice = new Device("KUVEL_TEST_DRIVER_PORT");
  }
  static void TearDownTestSuite() {
    delete rawDevice;
    delete driverDevice;
    ::WSACleanup();
  }
  void SetUp() override {
    // Checked per test, so each test reports why it cannot run. The command table is then built
    // fresh for the test.
    if (!rawDevice->listening() || !driverDevice->listening()) GTEST_FAIL() << "run through scripts/test-windows, which starts the print server";
    addDeviceCommands(table, updateSettingsForThisProgram());
  }
  Outcome call(const std::string& name, const json::value& args) { return table.callAndWait(name, args); }

  static Device* rawDevice;
  static Device* driverDevice;
  WorkerPool workers{2};
  CommandTable table{workers};
};

Device* PrintersOnWindows::rawDevice = nullptr;
Device* PrintersOnWindows::driverDevice = nullptr;

json::array bytesOf(const std::string& data) {
  json::array out;
  for (unsigned char c : data) out.push_back(c);
  return out;
}

} // namespace

TEST_F(PrintersOnWindows, ListsTheSpoolersPrinters) {
  const Outcome outcome = call("printers_list", json::object{});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(json::serialize(outcome.value), R"(["kasa","rulo"])");
}

TEST_F(PrintersOnWindows, RawBytesArriveUnchanged) {
  // Every byte value three times, so any byte the spooler alters shows in the comparison.
  std::string data;
  for (int round = 0; round < 3; ++round)
    for (int b = 0; b < 256; ++b) data += static_cast<char>(b);
  data += "\x1b@\x1d" "V\x00";
  // Started before the call so the device is already accepting when the spooler connects.
  auto job = rawDevice->nextJob();
  const Outcome outcome = call("printer_raw", json::object{{"name", "kasa"}, {"bytes", bytesOf(data)}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_TRUE(outcome.value.is_null());
  ASSERT_EQ(job.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(job.get(), data);
}

TEST_F(PrintersOnWindows, AnEmptyRawJobSucceedsWithNothingToPrint) {
  const Outcome outcome = call("printer_raw", json::object{{"name", "kasa"}, {"bytes", json::array{}}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_TRUE(outcome.value.is_null());
}

TEST_F(PrintersOnWindows, AnUnknownPrinterCannotBeOpened) {
  const Outcome raw = call("printer_raw", json::object{{"name", "yok"}, {"bytes", json::array{1, 2}}});
  EXPECT_FALSE(raw.ok);
  // The words are the system's own (Wine's differ from Windows'); the code is the invalid printer name.
  EXPECT_TRUE(raw.error.starts_with("yazıcı açılamadı (yok): ")) << raw.error;
  EXPECT_TRUE(raw.error.ends_with(" (os error 1801)")) << raw.error;
  const Outcome image = call("printer_image", json::object{{"name", "yok"}, {"width", 8}, {"height", 1}, {"bits", json::array{0, 0, 0, 0}}});
  EXPECT_EQ(image.error, "yazıcı açılamadı (yok)");
  // 7199 bytes is one short of 72 × 100, so the geometry error comes back even though "yok" also
  // cannot be opened.
  const Outcome badImage = call("printer_image", json::object{{"name", "yok"}, {"width", 576}, {"height", 100}, {"bits", json::array(7199, 0)}});
  EXPECT_EQ(badImage.error, "fiş görüntüsü hatalı") << "the geometry is checked before the printer is opened";
}

// The roll driver's printable area is 576 × 2000 device pixels: a 4500-row bitmap becomes a
// document of three pages.
TEST_F(PrintersOnWindows, ABitmapIsPrintedInBandsOfOnePageEach) {
  const std::uint32_t width = 576, height = 4500, stride = 72;
  json::array bits;
  // Every third byte is a full black 8-pixel block. Only the page count is checked here, not the
  // pixels.
  for (std::uint32_t i = 0; i < stride * height; ++i) bits.push_back(i % 3 == 0 ? 0xff : 0);
  auto job = driverDevice->nextJob();
  const Outcome outcome = call("printer_image", json::object{{"name", "rulo"}, {"width", width}, {"height", height}, {"bits", bits}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  ASSERT_EQ(job.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  // The queue's driver hands on a PDF.
  const std::string pdf = job.get();
  // "/Type /Page" marks each page object, and [^s] leaves out "/Type /Pages", the page tree node.
  // The match count is therefore the page count: 4500 rows at 2000 a page gives 3.
  const std::regex page(R"(/Type\s*/Page[^s])");
  EXPECT_EQ(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()), 3);
}
