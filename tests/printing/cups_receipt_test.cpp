// A receipt printed through the host's printer command into a real CUPS raw queue reaches the
// printer byte for byte: code page letters, commands, QR data and the cut.
#include "host/command_table.h"
#include "host/device_commands.h"
#include "host/updater.h"
#include "host/worker_pool.h"
#include "printing/host_printer.h"
#include "printing/render_slip.h"
#include "printing/slip_samples.h"
#include "support/loopback_server.h"
#include "support/private_cupsd.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <deque>
#include <future>

using namespace kuvel;
using namespace kuvel::printing;

namespace {

// The host commands as the core sees them: each answer is handed back after the call returns.
class TableHost final : public HostPort {
public:
  // Runs each command on the table at once, but hands its answer back only when settle runs, as a
  // core would receive it after the call returns.
  explicit TableHost(const host::CommandTable& table) : table_(table) {}
  void call(std::string name, boost::json::object args, Done done) override {
    auto outcome = table_.callAndWait(name, args);
    answers_.push_back([outcome = std::move(outcome), done = std::move(done)] {
      done(outcome.ok ? CommandOutcome::success(outcome.value) : CommandOutcome::failure(outcome.error));
    });
  }
  // Answers run in the order the calls were made. The loop checks for emptiness again after each
  // one, so an answer that makes a new call has that answer run in the same settle.
  void settle() {
    while (!answers_.empty()) {
      auto next = std::move(answers_.front());
      answers_.pop_front();
      next();
    }
  }

private:
  const host::CommandTable& table_;
  std::deque<std::function<void()>> answers_;
};

} // namespace

TEST(CupsReceipt, AnOrderSlipArrivesAtTheRawQueueUnchanged) {
  std::promise<std::string> delivered;
  // The server reads the connection to its end and hands everything it got to the promise, so the
  // test sees exactly what the queue sent.
  test::LoopbackServer device([&](int fd) { delivered.set_value(test::readToEnd(fd)); });
  test::PrivateCupsd cupsd;
  // The raw queue "fis" forwards jobs unchanged to the loopback server's port.
  cupsd.addRawQueue("fis", device.port());

  host::WorkerPool workers{1};
  host::CommandTable table{workers};
  host::addDeviceCommands(table, host::updateSettingsForThisProgram());
  TableHost hostPort(table);

  // These settings ask for code page CP857 with number 13 on 80 mm paper, and the printer name
  // matches the queue.
  const auto settings = readPrinterSettings(boost::json::parse(R"({"name": "fis", "paperWidthMm": 80, "codepage": "cp857", "codepageNumber": 13})"));
  ASSERT_TRUE(settings);
  const PrinterTarget target = makePrinterTarget(*settings, std::make_shared<HostPrinter>(hostPort, "fis"));
  const StorePrinting store;
  std::optional<std::optional<std::string>> result;
  // An empty inner optional means success; otherwise it holds the error message printed by the
  // assertion below.
  printTemplate(target, store, SlipType::ORDER_SLIP, sampleRecord(SlipType::ORDER_SLIP), [&](auto error) { result = error; });
  // The print only reports back once the deferred host answers are run.
  hostPort.settle();
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(*result, std::nullopt) << **result;

  auto job = delivered.get_future();
  // CUPS delivers the job in its own time, so the test waits up to 30 real seconds.
  ASSERT_EQ(job.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // The expected bytes are rendered again from the same store, record and target, so any change
  // made by the print path or the queue shows as a mismatch.
  const Bytes expected = renderSlipBytes(store, SlipType::ORDER_SLIP, sampleRecord(SlipType::ORDER_SLIP), target).escpos;
  const std::string printed = job.get();
  ASSERT_EQ(printed.size(), expected.size());
  // The received text holds chars and the expected bytes are uint8, so each char is cast before
  // comparing.
  EXPECT_TRUE(std::equal(printed.begin(), printed.end(), expected.begin(), [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
  EXPECT_NE(printed.find("Demo \x9e" "ube"), std::string::npos); // Ş in cp857
  // Each literal is split where the next letter would continue a hex escape, and NUL bytes are
  // added as std::string(1, '\0') because a NUL inside a literal would end it. These are the feed,
  // cut and closing style bytes the encoder emits after a cut.
  EXPECT_TRUE(printed.ends_with("\x1b" "d\x04\x1dV\x01\x1b" "E" + std::string(1, '\0') + "\x1d!" + std::string(1, '\0') + "\x1b" "a" + std::string(1, '\0')));
}
