/*
 * Starts the device process: reads the command-line options, claims the single-instance guard or
 * hands over to the running instance, and prepares the data folder. It then builds the host
 * command table, the key-value store, the HTTP client and the boot runtime around one io_context
 * that runs on its own core thread. Screen methods are registered and the boot started by a
 * handler posted to that thread. With a window, its run loop decides the exit code; in serve mode
 * an HTTP server with a random token carries the screen API until a signal or exitProcess stops
 * the core.
 */
#include "app/application.h"

#include "api/screen_api.h"
#include "api/screen_methods.h"
#include "app/core_host_port.h"
#include "app/core_loop.h"
#include "app/single_instance.h"
#include "base/asio_scheduler.h"
#include "base/http_client.h"
#include "base/key_value_store.h"
#include "base/log.h"
#include "base/random.h"
#include "host/autostart.h"
#include "host/command_table.h"
#include "host/data_folder.h"
#include "host/device_commands.h"
#include "host/host_commands.h"
#include "host/identity.h"
#include "host/power.h"
#include "host/worker_pool.h"
#include "runtime/boot.h"
#include "runtime/cloud_address.h"
#include "shell/desktop_shell.h"
#include "shell/serve_server.h"
#include "shell/window.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <thread>

namespace asio = boost::asio;

namespace kuvel::app {
namespace {

struct ServeAddress {
  std::string host;
  unsigned short port;
};

// The value after `name`, when it is given.
std::optional<std::string> optionValue(const std::vector<std::string>& args, std::string_view name) {
  // Stops one short of the end, so a name given as the last argument, with no value after it,
  // counts as not given.
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) return args[i + 1];
  }
  return std::nullopt;
}

// `--pair CODE` pairs an unpaired device at start with the cloud of `--cloud` (else the built-in
// one), the hub of `--hub` (else the cloud's answer) and the name of `--name` (else "Kasa 1").
std::optional<runtime::AutoPair> autoPair(const std::vector<std::string>& args, const std::string& cloudUrl) {
  auto code = optionValue(args, "--pair");
  if (!code) return std::nullopt;
  return runtime::AutoPair{*code, cloudUrl, optionValue(args, "--hub").value_or(""), optionValue(args, "--name").value_or("Kasa 1")};
}

std::optional<ServeAddress> serveAddress(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "--serve") continue;
    const auto& text = args[i + 1];
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) throw std::runtime_error("--serve needs ADDRESS:PORT");
    // Only the first --serve counts; a non-numeric port makes stoul throw out of runApplication to
    // main's handler.
    return ServeAddress{text.substr(0, colon), static_cast<unsigned short>(std::stoul(text.substr(colon + 1)))};
  }
  return std::nullopt;
}

// The core thread: one io_context that runs the whole core until stopped.
class CoreThread {
public:
  // The thread starts in the constructor; io_ and guard_ are declared before thread_, so both
  // exist before runCore uses them.
  CoreThread() : thread_([this] { runCore(io_); }) {}
  ~CoreThread() { stop(); }
  asio::io_context& io() { return io_; }
  void stop() {
    // Dropping the work guard and stopping the context makes run() return even with handlers still
    // queued.
    guard_.reset();
    io_.stop();
    // Called on the core thread itself, as through exitProcess in serve mode, a join would
    // deadlock, so it is left to join() or the destructor on another thread.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_ = asio::make_work_guard(io_);
  std::thread thread_;
};

} // namespace

int runApplication(const std::vector<std::string>& args, const std::string& executable) {
  const auto serve = serveAddress(args);

  HandOverSlot handOver; // outlives the guard whose thread calls it
  SingleInstance instance(SingleInstance::runtimeFolderFromEnvironment());
  // When another process holds the guard, this start only asks it to come forward and exits with
  // 0.
  if (!instance.acquire([&handOver] { handOver.arrived(); })) {
    instance.handOver();
    logLine(LogLevel::Info, "another instance is running; handed over to it");
    return 0;
  }

  std::filesystem::path data;
  // Without a usable data folder nothing can be stored, so the process ends with code 1.
  try {
    data = host::dataFolder();
    host::createStoreFolder(data);
  } catch (const std::exception& e) {
    logLine(LogLevel::Error, std::string("data folder cannot be set up: ") + e.what());
    return 1;
  }

  std::optional<shell::Window> window;
  CoreThread core;
  std::atomic<int> serveExitCode{0};
  // With a window the code goes to its run loop and becomes the result; in serve mode it is
  // recorded and the core is stopped from its own thread, which releases core.join() below.
  auto exitProcess = [&](int code) {
    if (window) return window->quit(code);
    serveExitCode = code;
    asio::post(core.io(), [&core] { core.stop(); });
  };

  api::ScreenApi api;
  // Each posted receive handler reads this when it runs, so it carries the id connect assigned on
  // the core thread.
  api::ScreenApi::ConnectionId windowConnection = 0;
  const host::KioskLock* kioskLock = nullptr;
  if (!serve) {
    // Window text is forwarded to the core thread; the second callback answers false while the
    // kiosk lock is on and true before the lock exists.
    window.emplace(shell::WindowEvents{
        [&](std::string text) { asio::post(core.io(), [&api, &windowConnection, text = std::move(text)] { api.receive(windowConnection, text); }); },
        [&kioskLock] { return !(kioskLock && kioskLock->isOn()); }});
  }

  host::HostState state{host::DiskStore(host::storeFolder(data)),
                        host::KioskLock(window ? window->keepAwake() : std::make_shared<host::NoKeepAwake>()),
                        host::shutdownCommandFromEnvironment()};
  // The window's callback sees the lock only from here, once state holds it.
  kioskLock = &state.kioskLock;
  host::WorkerPool workers(4);
  host::CommandTable commands(workers);
  host::addHostCommands(commands, state);
  host::UpdateSettings updates = host::updateSettingsForThisProgram();
  // The update commands end the process through exitProcess with code 0.
  updates.exitProcess = [&exitProcess] { exitProcess(0); };
  host::addDeviceCommands(commands, std::move(updates));
  CoreHostPort hostPort(commands, core.io());
  shell::DesktopShell desktop(host::Autostart(host::configHomeFromEnvironment(), executable), window ? &*window : nullptr, exitProcess);

  // Everything the core owns is set up on the core thread and lives until it has stopped.
  // The changes of one turn of the core go to the disk together, after the turn.
  KeyValueStore store(hostPort, [&core](std::function<void()> work) { asio::post(core.io(), std::move(work)); });
  // The screen API sends its answers through store.afterWrites, so they follow the store's pending
  // writes.
  api.answerDurably([&store](std::function<void(const std::string&)> done) { store.afterWrites(std::move(done)); });
  // Every failed write is pushed to the screens; the returned value is kept so the subscription
  // lasts for the whole run.
  const auto stopTellingStorageFailures = store.onWriteFailed(
      [&api](const std::string&) { api::pushStorageFailed(api); });
  HttpClient http(core.io());
  AsioScheduler scheduler(core.io());
  SystemClock clock;
  const std::string cloudUrl = optionValue(args, "--cloud").value_or(runtime::defaultCloudUrl());
  // PIN checks stretch keys for tens of milliseconds per person: on the worker pool, not the core.
  const OffCore offCore = [&workers, &core](std::function<void()> work, std::function<void()> done) {
    // done always runs on the core thread, after work has returned on a pool thread.
    workers.post([&core, work = std::move(work), done = std::move(done)]() mutable {
      work();
      asio::post(core.io(), std::move(done));
    });
  };
  // boot is constructed here but started only on the core thread below.
  runtime::Boot boot({hostPort, desktop, store, http, scheduler, clock, data, offCore}, autoPair(args, cloudUrl));
  // Captures this frame by reference; those objects outlive the handler because the function waits
  // for the window or core.join() before returning.
  asio::post(core.io(), [&] {
    api::addScreenMethods(api, {boot, hostPort, desktop, store, {host::kVersion, data.string()}, cloudUrl});
    // KUVEL_CHECK_ANSWERS=1 turns on shape checks of the answers.
    if (const char* check = std::getenv("KUVEL_CHECK_ANSWERS"); check && std::string_view(check) == "1") api.checkAnswers(true);
    boot.start();
  });

  if (window) {
    // Posted after the setup handler, and the single core thread runs posted handlers in order, so
    // the window connects only once methods are registered.
    asio::post(core.io(), [&] { windowConnection = api.connect([&](std::string text) { window->deliver(std::move(text)); }); });
    // A hand-over that arrived before this runs now through receiveWith.
    handOver.receiveWith([&window] { window->present(); });
    // The guard's thread must be done with the window before it goes.
    struct StopHandOver {
      HandOverSlot& slot;
      ~StopHandOver() { slot.receiveWith({}); }
    } stopHandOver{handOver};
    try {
      const int code = window->run();
      // Stops and joins the core before the objects it uses are destroyed on return.
      core.stop();
      return code;
    } catch (const std::exception& e) {
      logLine(LogLevel::Error, std::string("error while running the device app: ") + e.what());
      return 1;
    }
  }

  // A fresh token on each start; the printed address carries it.
  const std::string token = randomHex(32);
  shell::ServeServer server(core.io(), api, token);
  const auto port = server.listen(serve->host, serve->port);
  asio::signal_set signals(core.io(), SIGINT, SIGTERM);
  // A cancelled wait arrives with ec set and does nothing; a signal exits with code 0.
  signals.async_wait([&](boost::system::error_code ec, int) {
    if (!ec) exitProcess(0);
  });
  handOver.receiveWith([] { logLine(LogLevel::Info, "another start handed over; serve mode has no window to show"); });
  std::cout << "serving http://" << serve->host << ":" << port << "/?token=" << token << std::endl;
  // Blocks until exitProcess has stopped the core; serveExitCode then holds the code.
  core.join();
  return serveExitCode;
}

} // namespace kuvel::app
