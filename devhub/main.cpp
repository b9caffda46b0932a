// kuvel-devhub: takes the place of the store hub and the vendor cloud for development, demos and
// tests. State lives in SQLite under --data.
//   kuvel-devhub --data DIR [--listen 127.0.0.1:PORT] [--demo]
#include "base/log.h"
#include "devhub/hub_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <iostream>

int main(int argc, char** argv) {
  using namespace kuvel;
  std::string data;
  std::string listen = "127.0.0.1:8790";
  bool demo = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--data" && i + 1 < argc) {
      data = argv[++i];
    } else if (arg == "--listen" && i + 1 < argc) {
      listen = argv[++i];
    } else if (arg == "--demo") {
      demo = true;
    } else {
      std::cerr << "usage: kuvel-devhub --data DIR [--listen 127.0.0.1:PORT] [--demo]\n";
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
    const auto colon = listen.rfind(':');
    const std::string host = listen.substr(0, colon);
    devhub::HubSettings settings;
    devhub::HubServer server(io, store, clock, settings);
    const auto port = server.listen(host, static_cast<unsigned short>(std::stoul(listen.substr(colon + 1))));
    std::cout << "devhub listening on http://" << host << ":" << port << std::endl;
    if (demo) {
      for (const char* type : {"POS", "KIOSK", "WAITER_HANDHELD", "KDS", "ORDER_STATUS_BOARD"}) {
        std::cout << "activation code " << type << ": " << server.issueCodes(type).front() << std::endl;
      }
    }
    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](boost::system::error_code, int) {
      server.close();
      io.stop();
    });
    io.run();
    return 0;
  } catch (const std::exception& e) {
    logLine(LogLevel::Error, std::string("kuvel-devhub: ") + e.what());
    return 1;
  }
}
