// A device process for the crash test: it rings up sales (a check opened and closed), each event
// through the durable outbox, and writes "done <eventId> <eventId>" once both are on disk, while its
// upload loop sends them to the hub. After the last sale it waits until the hub has everything,
// writes "drained" and ends. It may be killed at any moment and started again on the same folder.
//   sale_device DATA_DIR HUB_URL DEVICE_ID KEY_FILE SALES
#include "app/core_host_port.h"
#include "base/asio_scheduler.h"
#include "base/http_client.h"
#include "events/event_factory.h"
#include "host/command_table.h"
#include "host/data_folder.h"
#include "host/host_commands.h"
#include "host/worker_pool.h"
#include "sync/outbox.h"
#include "sync/upload_loop.h"

#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>

#include <fstream>
#include <iostream>
#include <iterator>

using namespace kuvel;

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: sale_device DATA_DIR HUB_URL DEVICE_ID KEY_FILE SALES\n";
    return 2;
  }
  const std::filesystem::path data = argv[1];
  const std::string hubUrl = argv[2];
  const std::string deviceId = argv[3];
  std::ifstream keyFile(argv[4], std::ios::binary);
  const Bytes pkcs8((std::istreambuf_iterator<char>(keyFile)), std::istreambuf_iterator<char>());
  auto key = Ed25519Signer::fromPkcs8(pkcs8);
  const std::int64_t sales = std::stoll(argv[5]);
  if (!key) return 2;

  std::filesystem::create_directories(host::storeFolder(data));
  boost::asio::io_context io;
  host::HostState state{host::DiskStore(host::storeFolder(data)), host::KioskLock(std::make_shared<host::NoKeepAwake>()), {}};
  host::WorkerPool workers(2);
  host::CommandTable commands(workers);
  host::addHostCommands(commands, state);
  app::CoreHostPort port(commands, io);
  KeyValueStore store(port);
  SystemClock clock;
  AsioScheduler scheduler(io);
  HttpClient http(io);
  sync::HubRequester requester(http, clock, deviceId, std::move(*key));

  std::optional<sync::Outbox> outbox;
  std::optional<events::EventFactory> factory;
  std::optional<sync::UploadLoop> loop;
  std::function<void()> nextSale;
  std::function<void()> waitForHub;

  const boost::json::object opened = boost::json::parse(
      R"({"businessDate":"2026-12-13","displayNumber":1,"channel":"POS","serviceType":"TAKEAWAY","paymentTiming":"POSTPAY","currencyCode":"TRY","catalogVersion":1})").as_object();
  nextSale = [&] {
    const std::int64_t last = factory->lastDeviceSeq();
    if (last >= 2 * sales) return waitForHub();
    const std::string checkId = "sale-" + std::to_string(last / 2 + 1);
    std::string ids;
    if (last % 2 == 0) {
      auto open = factory->create(checkId, "CHECK_OPENED", opened);
      ids = open.envelope().id + " ";
      outbox->enqueue(std::move(open));
    } // else the sale was cut short after its first event: it is finished now
    auto closed = factory->create(checkId, "CHECK_CLOSED", {});
    ids += closed.envelope().id;
    outbox->enqueue(std::move(closed), [&, ids](const std::string& error) {
      if (!error.empty()) {
        std::cerr << "sale_device: " << error << std::endl;
        std::exit(1);
      }
      std::cout << "done " << ids << std::endl;
      loop->kick();
      nextSale();
    });
  };
  int cyclesLeft = 500; // an outbox the hub keeps refusing would wait forever
  waitForHub = [&] {
    if (outbox->pendingCount() == 0 || --cyclesLeft == 0) {
      std::cout << (outbox->pendingCount() == 0 ? "drained" : "stuck") << std::endl;
      return io.stop();
    }
    loop->kick([&] { waitForHub(); });
  };

  store.load([&] {
    outbox.emplace(sync::OutboxStorage{store, "pos:outbox", "pos:" + deviceId + ":lastDeviceSeq"});
    factory.emplace(events::DeviceIdentity{"tenant-demo", "store-1", deviceId}, outbox->lastDeviceSeq(), clock);
    sync::UploadLoop::Options options;
    options.hubUrl = hubUrl;
    options.interval = Millis{20};
    loop.emplace(requester, scheduler, clock, *outbox, nullptr, options);
    loop->start();
    nextSale();
  });
  io.run();
  return 0;
}
