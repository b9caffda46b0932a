// bench_live_path: how long a kitchen round sent on one counter takes to reach the screens of
// another counter of the same store: the first counter's session writes the events to its disk,
// its upload loop sends them to the development hub over loopback, the hub orders them and pushes
// them on its live socket, and the second counter's projection applies them and its screen API
// pushes "checks.changed". 200 rounds, p50 and p95 (goal: p95 at most 50 ms).
#include "api/screen_api.h"
#include "app/core_host_port.h"
#include "base/asio_scheduler.h"
#include "base/base64.h"
#include "devhub/demo_catalog.h"
#include "devhub/hub_server.h"
#include "fiscal/bridge_exchange.h"
#include "host/command_table.h"
#include "host/host_commands.h"
#include "host/worker_pool.h"
#include "runtime/pos_runtime.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include <unistd.h>

using namespace kuvel;
namespace json = boost::json;
using Steady = std::chrono::steady_clock;

namespace {

const std::string kStore = "0192f5a0-0000-7000-8000-000000000001"; // the development hub's store

std::filesystem::path tempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kuvel-live-path-XXXXXX").string();
  return ::mkdtemp(pattern.data());
}

// One counter as the device runs it: its own disk store through the host commands, the counter
// runtime on the core's io_context, and a screen API whose pushes the bench reads.
struct Counter {
  host::WorkerPool workers{1};
  host::CommandTable commands{workers};
  host::HostState state;
  app::CoreHostPort port;
  KeyValueStore store{port};
  std::unique_ptr<runtime::SaleRuntime> runtime;
  api::ScreenApi api;
  std::function<void(const std::string& text)> pushed;

  Counter(const std::filesystem::path& folder, boost::asio::io_context& io, HttpClient& http, AsioScheduler& scheduler, const Clock& clock,
          const std::string& hubUrl, devhub::HubStore& hubStore, const std::string& deviceId)
      : state{host::DiskStore((std::filesystem::create_directories(folder / "kv"), folder / "kv")), host::KioskLock(std::make_shared<host::NoKeepAwake>()), {"true"}},
        port(commands, io) {
    host::addHostCommands(commands, state);
    bool loaded = false;
    store.load([&] { loaded = true; });
    while (!loaded) io.run_one();
    const auto keys = generateEd25519();
    hubStore.addDevice({deviceId, "POS", deviceId, base64UrlEncode(keys.publicRaw), "LINUX", 0});
    const runtime::DeviceSettings settings{hubUrl, "tenant-demo", kStore, deviceId, base64UrlEncode(keys.privatePkcs8),
                                           "c2VjcmV0LXFyLWtleS1vZi10aGUtc3RvcmUtMzJi"};
    runtime = runtime::createPosRuntime({http, port, scheduler, clock, store, folder, std::nullopt, fiscal::directHttp(http)}, settings, std::nullopt);
    // The same push the counter's screen methods make.
    runtime::SaleRuntimeEvents events;
    events.checksChanged = [this](const std::vector<std::string>& ids) {
      json::array list;
      for (const auto& id : ids) list.emplace_back(id);
      api.push("checks.changed", json::object{{"checkIds", std::move(list)}});
    };
    api.connect([this](std::string text) {
      if (pushed) pushed(text);
    });
    runtime->start(std::move(events));
  }

  bool ready() {
    const auto catalog = runtime->catalog();
    return runtime->linkStatus().at("mode") == "NORMAL" && runtime->liveLink()->status() == sync::LiveLink::Status::LIVE && catalog &&
           catalog->product(devhub::demo::menemenId);
  }
};

template <class Condition> bool runUntil(boost::asio::io_context& io, Condition done) {
  const auto limit = Steady::now() + std::chrono::seconds(30);
  while (!done() && Steady::now() < limit) io.run_one_for(std::chrono::milliseconds(100));
  return done();
}

} // namespace

int main() {
  const auto folder = tempFolder();
  // The hub runs on a thread of its own, as a separate machine would.
  boost::asio::io_context hubIo;
  SystemClock clock;
  devhub::HubStore hubStore(folder / "devhub.sqlite");
  devhub::HubServer hub(hubIo, hubStore, clock, {});
  const std::string hubUrl = "http://127.0.0.1:" + std::to_string(hub.listen("127.0.0.1", 0));

  // Both counters share the core's io_context here; each has its own disk.
  boost::asio::io_context io;
  auto guard = boost::asio::make_work_guard(io);
  HttpClient http(io);
  AsioScheduler scheduler(io);
  Counter sender(folder / "a", io, http, scheduler, clock, hubUrl, hubStore, "0192f5a0-0000-7000-8000-00000000a001");
  Counter receiver(folder / "b", io, http, scheduler, clock, hubUrl, hubStore, "0192f5a0-0000-7000-8000-00000000b002");
  std::thread hubThread([&] { hubIo.run(); });
  if (!runUntil(io, [&] { return sender.ready() && receiver.ready(); })) {
    std::fprintf(stderr, "bench_live_path: the counters did not come up\n");
    return 1;
  }

  std::vector<double> millis;
  auto& session = sender.runtime->session();
  for (int round = 0; round < 200; ++round) {
    std::optional<domain::SessionResult> opened;
    session.openCheck({}, [&](domain::SessionResult r) { opened = std::move(r); });
    if (!runUntil(io, [&] { return opened.has_value(); }) || !opened->ok) {
      std::fprintf(stderr, "bench_live_path: no check opened\n");
      return 1;
    }
    const std::string checkId = session.current()->id;
    std::optional<Steady::time_point> seen;
    receiver.pushed = [&](const std::string& text) {
      const auto* check = receiver.runtime->liveLink()->projection().get(checkId);
      if (!seen && text.find(checkId) != std::string::npos && check && !check->rounds.empty()) seen = Steady::now();
    };
    const auto start = Steady::now();
    domain::OrderItemInput item;
    item.productId = devhub::demo::menemenId;
    session.addItem(item);
    session.sendToKitchen();
    if (!runUntil(io, [&] { return seen.has_value(); })) {
      std::fprintf(stderr, "bench_live_path: round %d never reached the other counter\n", round);
      return 1;
    }
    millis.push_back(std::chrono::duration<double, std::milli>(*seen - start).count());
    session.release();
  }
  std::sort(millis.begin(), millis.end());
  std::printf("round sent on one counter until the other's screen API pushes it, 200 rounds over loopback:\n"
              "  p50 %6.1f ms, p95 %6.1f ms, max %6.1f ms   (goal: p95 at most 50 ms)\n",
              millis[99], millis[189], millis.back());

  hub.close();
  hubIo.stop();
  hubThread.join();
  std::filesystem::remove_all(folder);
  return 0;
}
