// kuvel-devhub: takes the place of the store hub and the vendor cloud for development, demos and
// tests. State lives in SQLite under --data.
//   kuvel-devhub --data DIR [--listen 127.0.0.1:PORT] [--demo] [--release FILE] [--bridge-port PORT] [--standby-of URL]
// --release publishes FILE, a release description, on the cloud's update route.
// --bridge-port also serves the hardware-bridge simulator (a wired fiscal register) on 127.0.0.1:PORT.
// --standby-of starts a standby of the active hub at URL, sharing its --data: the active hub
// announces it, and it refuses device work until `POST /v1/dev/promote` makes it the active one.
#include "base/log.h"
#include "devhub/bridge_simulator.h"
#include "devhub/hub_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <boost/json/parse.hpp>

#include <fstream>
#include <iostream>
#include <iterator>

int main(int argc, char** argv) {
  using namespace kuvel;
  std::string data;
  std::string listen = "127.0.0.1:8790";
  bool demo = false;
  std::string release;
  std::optional<unsigned short> bridgePort;
  std::string standbyOf;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--data" && i + 1 < argc) {
      data = argv[++i];
    } else if (arg == "--listen" && i + 1 < argc) {
      listen = argv[++i];
    } else if (arg == "--release" && i + 1 < argc) {
      release = argv[++i];
    } else if (arg == "--bridge-port" && i + 1 < argc) {
      bridgePort = static_cast<unsigned short>(std::stoul(argv[++i]));
    } else if (arg == "--standby-of" && i + 1 < argc) {
      standbyOf = argv[++i];
    } else if (arg == "--demo") {
      demo = true;
    } else {
      std::cerr << "usage: kuvel-devhub --data DIR [--listen 127.0.0.1:PORT] [--demo] [--release FILE] [--bridge-port PORT] [--standby-of URL]\n";
      return 2;
    }
  }
  if (data.empty()) {
    std::cerr << "kuvel-devhub: --data DIR is required\n";
    return 2;
  }
  try {
    std::filesystem::create_directories(data);
    boost::asio::io_context io;
    SystemClock clock;
    devhub::HubStore store(std::filesystem::path(data) / "devhub.sqlite");
    if (!release.empty()) {
      std::ifstream file(release, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      boost::system::error_code ec;
      if (!file || !boost::json::parse(text, ec).is_object() || ec) {
        std::cerr << "kuvel-devhub: " << release << " is not a release description (a JSON object)\n";
        return 2;
      }
      store.setRelease(text);
    }
    const auto colon = listen.rfind(':');
    const std::string host = listen.substr(0, colon);
    devhub::HubSettings settings;
    devhub::HubServer server(io, store, clock, settings);
    const auto port = server.listen(host, static_cast<unsigned short>(std::stoul(listen.substr(colon + 1))));
    std::cout << "devhub listening on http://" << host << ":" << port << std::endl;
    if (!standbyOf.empty()) {
      server.standBy();
      std::cout << "standby of " << standbyOf << "; promote with: curl -X POST http://" << host << ":" << port << "/v1/dev/promote" << std::endl;
    }
    devhub::BridgeSimulator bridge(io);
    if (bridgePort) std::cout << "bridge simulator on http://127.0.0.1:" << bridge.listen("127.0.0.1", *bridgePort) << std::endl;
    if (demo) {
      for (const char* type : {"POS", "KIOSK", "WAITER_HANDHELD", "KDS", "ORDER_STATUS_BOARD"}) {
        std::cout << "activation code " << type << ": " << server.issueCodes(type).front() << std::endl;
      }
    }
    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](boost::system::error_code, int) {
      server.close();
      bridge.close();
      io.stop();
    });
    io.run();
    return 0;
  } catch (const std::exception& e) {
    logLine(LogLevel::Error, std::string("kuvel-devhub: ") + e.what());
    return 1;
  }
}
