// kuvel-hostctl COMMAND [JSON]: runs one host command against the device's data folder and prints
// its JSON answer, or its error text with exit status 1. For technicians and black-box tests.
// update_install replaces KUVEL_INSTALLED_PROGRAM (default: the kuvel-device beside this tool);
// KUVEL_UPDATE_PUBLIC_KEY replaces the built-in update key for this tool only.
#include "host/command_table.h"
#include "host/data_folder.h"
#include "host/device_commands.h"
#include "host/host_commands.h"
#include "host/power.h"
#include "host/worker_pool.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cstdlib>
#include <iostream>

namespace {

kuvel::host::UpdateSettings updateSettings() {
  auto settings = kuvel::host::updateSettingsForThisProgram();
  const char* program = std::getenv("KUVEL_INSTALLED_PROGRAM");
  settings.program = program && *program ? std::filesystem::path(program) : settings.program.parent_path() / "kuvel-device";
  if (const char* key = std::getenv("KUVEL_UPDATE_PUBLIC_KEY"); key && *key) settings.publicKey = key;
  return settings;
}

} // namespace

int main(int argc, char** argv) {
  using namespace kuvel::host;
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: kuvel-hostctl COMMAND [JSON-ARGUMENTS]\n";
    return 2;
  }
  boost::json::value args = boost::json::object{};
  if (argc == 3) {
    boost::system::error_code ec;
    args = boost::json::parse(argv[2], ec);
    if (ec) {
      std::cerr << "arguments are not JSON: " << ec.message() << "\n";
      return 1;
    }
  }
  try {
    const auto data = dataFolder();
    createStoreFolder(data);
    HostState state{DiskStore(storeFolder(data)), KioskLock(std::make_shared<NoKeepAwake>()), shutdownCommandFromEnvironment()};
    WorkerPool workers(2);
    CommandTable table(workers);
    addHostCommands(table, state);
    addDeviceCommands(table, updateSettings());
    const Outcome outcome = table.callAndWait(argv[1], args);
    if (!outcome.ok) {
      std::cerr << outcome.error << "\n";
      return 1;
    }
    std::cout << boost::json::serialize(outcome.value) << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
