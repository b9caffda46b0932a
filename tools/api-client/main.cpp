// kuvel-api-client: writes the screens' typed client (ui/common/api.gen.ts) from the screen API's
// description, or checks the committed client and src/api/README.md against it.
//
//   kuvel-api-client write FILE           writes the client when it differs from FILE
//   kuvel-api-client check FILE README    fails when FILE or the README's tables disagree
#include "readme_tables.h"
#include "typescript.h"

#include "api/screen_methods.h"
#include "base/clock.h"
#include "base/host_port.h"
#include "base/http_client.h"
#include "base/key_value_store.h"
#include "base/shell_facilities.h"
#include "runtime/boot.h"

#include <boost/asio/io_context.hpp>

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using namespace kuvel;

// Nothing is run: the methods are only added, for their descriptions.
struct NoHost final : HostPort {
  void call(std::string, boost::json::object, Done done) override { done(CommandOutcome::failure("no host")); }
};

struct NoShell final : ShellFacilities {
  bool startAtLogOnEnabled() override { return false; }
  std::string setStartAtLogOn(bool) override { return {}; }
  void exitProcess(int) override {}
  void setDecorations(bool) override {}
  void setFullScreen(bool) override {}
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int run(int argc, char** argv) {
  NoHost host;
  NoShell shell;
  boost::asio::io_context io;
  HttpClient http(io);
  SimulatedTime time;
  KeyValueStore store(host);
  runtime::Boot boot({host, shell, store, http, time, time});
  api::ScreenApi api;
  api::addScreenMethods(api, {boot, host, shell, store, {"0.0.0", ""}, ""});
  const std::string client = tools::typescriptClient(api);

  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "write" && argc == 3) {
    if (readFile(argv[2]) == client) return 0;
    std::ofstream(argv[2], std::ios::binary) << client;
    std::cout << "kuvel-api-client: wrote " << argv[2] << " (" << client.size() << " bytes)\n";
    return 0;
  }
  if (command == "check" && argc == 4) {
    int failed = 0;
    if (readFile(argv[2]) != client) {
      std::cerr << argv[2] << " is not the client of the screen API as the core describes it; the build writes it again: commit it\n";
      failed = 1;
    }
    for (const auto& problem : tools::readmeProblems(api, readFile(argv[3]))) {
      std::cerr << argv[3] << ": " << problem << "\n";
      failed = 1;
    }
    return failed;
  }
  std::cerr << "usage: kuvel-api-client write FILE | check FILE README\n";
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "kuvel-api-client: " << error.what() << "\n";
    return 1;
  }
}
