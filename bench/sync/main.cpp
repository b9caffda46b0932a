// bench_sync: the sync core on a busy store, each figure beside its goal.
//   - start-up from a replica of 10,000 checks to a restored projection (goal ≤ 300 ms);
//   - catch-up of 100,000 events from the development hub's feed over loopback (goal ≤ 3 s);
//   - a screen action answered durably (its event and number on disk), p50 and p99 at 100, 5,000
//     and 20,000 pending events (goal p99 ≤ 2 ms and flat), beside the bare write, flush and
//     rename of a small file.
#include "api/screen_api.h"
#include "app/core_host_port.h"
#include "base/base64.h"
#include "base/instant.h"
#include "devhub/hub_server.h"
#include "domain/apply_event.h"
#include "domain/check_json.h"
#include "host/command_table.h"
#include "host/host_commands.h"
#include "host/worker_pool.h"
#include "sync/live_link.h"
#include "sync/outbox.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace kuvel;
namespace json = boost::json;

namespace {

using Seconds = std::chrono::duration<double>;

// Times one run of the work on the steady clock, which wall-clock adjustments cannot move, and
// returns the elapsed time in seconds as a double.
template <class Work> double secondsFor(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return Seconds(std::chrono::steady_clock::now() - start).count();
}

// kOpen is the CHECK_OPENED payload and kLines a one-line LINES_ADDED payload whose line id "L"
// replicaStartUp makes distinct per check.
const char* kOpen = R"({"businessDate":"2026-12-12","displayNumber":7,"channel":"POS","serviceType":"DINE_IN","paymentTiming":"POSTPAY","currencyCode":"TRY","catalogVersion":3,"tableId":"t-4"})";
const char* kLines = R"({"lines":[{"id":"L","parentLineId":null,"lineType":"PRODUCT","productId":"p-42","modifierGroupId":null,"modifierId":null,"modifierAction":null,
  "name":"Izgara Köfte Porsiyon","shortName":"Köfte","quantityMilli":1000,"unitPriceMinor":28500,"taxCategoryCode":"KDV10","taxRateBp":1000,
  "kitchenRouteCode":"GRILL","note":null,"allocationWeightMinor":null}]})";

// mkdtemp overwrites the six X's of the pattern in place and creates the folder, which is why the
// pattern is a mutable string whose data() is passed.
std::filesystem::path tempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kuvel-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data());
}

// Building and saving the 10,000 checks happens once and outside the timing; only loading the
// replica, parsing each stored text back into a Check and restoring the projection is timed, best
// of three.
void replicaStartUp(const std::filesystem::path& folder) {
  SimulatedTime time;
  events::EventFactory factory({"t", "s", "pos-1"}, 0, time);
  std::vector<sync::StoredCheck> checks;
  for (int i = 0; i < 10'000; ++i) {
    const std::string id = "check-" + std::to_string(i);
    auto check = domain::applyEvent(nullptr, factory.create(id, "CHECK_OPENED", json::parse(kOpen).as_object()).envelope());
    std::string lines = kLines;
    // 8 is the length of "id":"L"; replacing it with "id":"L" plus the index gives each check its
    // own line id, so check 42 carries line L42.
    lines.replace(lines.find(R"("id":"L")"), 8, R"("id":"L)" + std::to_string(i) + R"(")");
    check = domain::applyEvent(check, factory.create(id, "LINES_ADDED", json::parse(lines).as_object()).envelope());
    checks.push_back({id, domain::checkToText(check)});
  }
  const auto file = folder / "replica";
  sync::Replica(file).save("hub", 20'000, checks, {});
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    best = std::min(best, secondsFor([&] {
      sync::Replica replica(file);
      auto contents = replica.load();
      std::vector<domain::Check> restored;
      restored.reserve(contents.checks.size());
      for (const auto& stored : contents.checks) restored.push_back(*domain::checkFromText(stored.json));
      sync::Projection projection;
      projection.restore(contents.cursor, std::move(restored));
    }));
  }
  std::printf("start-up from a replica of 10,000 checks:  %7.1f ms   (goal: at most 300 ms)\n", best * 1000);
}

// The hub's store is filled with all 100,000 events before its thread starts, so only this thread
// touches the store while filling. Every tenth event, starting with the first, is a CHECK_OPENED
// and the rest are table notes.
void feedCatchUp(const std::filesystem::path& folder) {
  // The hub runs on a thread of its own, as a separate machine would.
  boost::asio::io_context hubIo;
  SystemClock clock;
  devhub::HubStore store(folder / "devhub.sqlite");
  devhub::HubServer hub(hubIo, store, clock, {});
  // Port 0 lets the system pick a free port; listen returns it, and it goes into the link's hub
  // address.
  const auto port = hub.listen("127.0.0.1", 0);
  const auto keys = generateEd25519();
  // The device is registered with the public half of the key pair whose private half signs the
  // requester's requests.
  store.addDevice({"pos-1", "POS", "Kasa", base64UrlEncode(keys.publicRaw), "LINUX", 0});
  SimulatedTime time;
  events::EventFactory factory({"tenant-demo", "store-1", "pos-1"}, 0, time);
  for (int i = 1; i <= 100'000; ++i) {
    auto event = json::parse(factory.create("check-" + std::to_string(i / 10), i % 10 == 1 ? "CHECK_OPENED" : "TABLE_NOTE_SET",
                                            i % 10 == 1 ? json::parse(kOpen).as_object() : json::object{{"note", "kapı yanı"}})
                                 .json());
    // storeSeq is overwritten with the loop index, the same i handed to appendEvent, so the stored
    // text and the append order agree.
    event.as_object()["storeSeq"] = i;
    store.appendEvent(i, std::string(event.at("id").as_string()), "pos-1", i, json::serialize(event));
  }
  std::thread hubThread([&] { hubIo.run(); });

  boost::asio::io_context io;
  HttpClient http(io);
  sync::HubRequester requester(http, clock, "pos-1", *Ed25519Signer::fromPkcs8(keys.privatePkcs8));
  // NoHost ignores every call and never invokes Done; it only satisfies the HostPort that
  // KeyValueStore requires.
  struct NoHost final : HostPort {
    void call(std::string, json::object, Done) override {}
  } host;
  KeyValueStore kv(host);
  sync::LiveLink link(requester, time, clock, kv, {"http://127.0.0.1:" + std::to_string(port), {"tenant-demo", "store-1", "pos-2"}});
  const double seconds = secondsFor([&] {
    link.start();
    // Handlers run one at a time until the link reports LIVE; run_one_for returns 0 when nothing
    // ran within 30 s, which ends the loop, and the printed cursor then shows how far catch-up
    // got.
    while (link.status() != sync::LiveLink::Status::LIVE && io.run_one_for(std::chrono::seconds(30))) {
    }
  });
  std::printf("catch-up of 100,000 events over loopback:  %7.2f s    (goal: at most 3 s; cursor %lld)\n", seconds,
              static_cast<long long>(link.projection().cursor()));
  // The link stops first, then the hub, then hubIo.stop() makes run() return on the hub thread so
  // join can finish.
  link.stop();
  hub.close();
  hubIo.stop();
  hubThread.join();
}

struct Percentiles {
  double p50 = 0, p99 = 0, max = 0;
};

// Needs at least one sample. Sorts the copy and picks by index: with 1,000 samples, p50 is element
// 500, p99 element 990, max the last; all in milliseconds.
Percentiles percentiles(std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  return {seconds[seconds.size() / 2] * 1000, seconds[seconds.size() * 99 / 100] * 1000, seconds.back() * 1000};
}

// The bare cost of durability here: a small file written, flushed and renamed into place.
Percentiles bareWrite(const std::filesystem::path& folder, int samples) {
  const std::string value(700, 'v');
  const auto temp = folder / "bare.tmp", target = folder / "bare";
  std::vector<double> seconds;
  for (int i = 0; i < samples; ++i) {
    seconds.push_back(secondsFor([&] {
      // O_TRUNC makes each sample rewrite from empty, and fsync runs before rename so the data is
      // on disk before it appears under the target name; any failure aborts rather than timing a
      // failed write.
      const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0 || ::write(fd, value.data(), value.size()) != static_cast<ssize_t>(value.size()) || ::fsync(fd) != 0) std::abort();
      ::close(fd);
      if (::rename(temp.c_str(), target.c_str()) != 0) std::abort();
    }));
  }
  return percentiles(std::move(seconds));
}

// A screen action as the device answers it: a method of the screen API emits one event (a line
// added) into the outbox, and its answer leaves once the outbox record and the device number are
// on disk, through the host commands and the disk store as in the device.
void durableAnswers(const std::filesystem::path& folder) {
  boost::asio::io_context io;
  // Without the guard io would count as out of work whenever the queue empties, and the run_one
  // waits below would return at once instead of blocking for the next completion.
  auto guard = boost::asio::make_work_guard(io);
  host::WorkerPool workers(1);
  host::CommandTable commands(workers);
  std::filesystem::create_directories(folder / "kv");
  host::HostState state{host::DiskStore(folder / "kv"), host::KioskLock(std::make_shared<host::NoKeepAwake>()), {"true"}};
  host::addHostCommands(commands, state);
  app::CoreHostPort port(commands, io);
  // Completions are posted back onto io, so they run on this thread inside the run_one calls of
  // the loops below.
  KeyValueStore store(port, [&io](std::function<void()> work) { boost::asio::post(io, std::move(work)); });
  sync::Outbox outbox(sync::OutboxStorage{store, "pos:pos-1:outbox", "pos:pos-1:lastDeviceSeq"});
  SimulatedTime time;
  events::EventFactory factory({"t", "s", "pos-1"}, 0, time);
  auto addLine = [&] { outbox.enqueue(factory.create("check-1", "LINES_ADDED", json::parse(kLines).as_object())); };

  api::ScreenApi api;
  // Each answer is passed through store.afterWrites, so it leaves only after the writes queued
  // before it have finished.
  api.answerDurably([&store](std::function<void(const std::string&)> done) { store.afterWrites(std::move(done)); });
  api.add("bench.addLine", [&](const json::object&, api::Reply reply) {
    addLine();
    reply.result(json::object{{"ok", true}});
  });
  bool answered = false;
  // The connection's sender only sets answered, the signal each timed sample waits on.
  const auto connection = api.connect([&](std::string) { answered = true; });

  constexpr int kSamples = 1000; // each level's backlog grows by these while it is measured
  const auto bare = bareWrite(folder, kSamples);
  std::printf("bare write + fsync + rename of a small file: p50 %6.2f ms, p99 %6.2f ms, max %6.2f ms\n", bare.p50, bare.p99, bare.max);
  for (std::size_t pending : {100u, 5000u, 20000u}) {
    // Fills the backlog in batches of 500 and waits for each batch's writes; with 1,100 pending
    // and a level of 5,000, that is seven batches of 500 and one of 400.
    while (outbox.pendingCount() < pending) {
      for (int i = 0; i < 500 && outbox.pendingCount() < pending; ++i) addLine();
      bool filled = false;
      store.afterWrites([&](const std::string&) { filled = true; });
      while (!filled) io.run_one();
    }
    ::sync();
    std::vector<double> seconds;
    for (int i = 0; i < kSamples; ++i) {
      answered = false;
      seconds.push_back(secondsFor([&] {
        // One sample is one request received and io run until its answer reaches the sender.
        api.receive(connection, R"({"id":1,"method":"bench.addLine","params":{}})");
        while (!answered) io.run_one();
      }));
    }
    const auto action = percentiles(std::move(seconds));
    std::printf("action answered durably at %5zu pending:   p50 %6.2f ms, p99 %6.2f ms, max %6.2f ms   (goal: p99 at most 2 ms, flat)\n",
                pending, action.p50, action.p99, action.max);
  }
}

} // namespace

// All three measurements share one temporary folder, removed at the end.
int main() {
  const auto folder = tempFolder();
  replicaStartUp(folder);
  feedCatchUp(folder);
  durableAnswers(folder);
  std::filesystem::remove_all(folder);
  return 0;
}
