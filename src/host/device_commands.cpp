/*
 * Registers the six device and network commands, all running on the worker pool.
 */
#include "host/device_commands.h"

#include "host/command_table.h"
#include "host/printers.h"
#include "host/relay.h"

#include <boost/json/array.hpp>

#include <memory>

namespace json = boost::json;

namespace kuvel::host {

void addDeviceCommands(CommandTable& table, UpdateSettings updates) {
  using Runs = CommandTable::Runs;
  // Both update commands share one immutable copy of the settings through the pointer.
  auto settings = std::make_shared<const UpdateSettings>(std::move(updates));
  table.add("printers_list", Runs::OnWorker, [](const Args&) -> json::value {
    json::array names;
    for (auto& name : listPrinters()) names.emplace_back(name);
    return names;
  });
  table.add("printer_raw", Runs::OnWorker, [](const Args& args) -> json::value {
    printRaw(args.text("name"), args.bytes("bytes"));
    // A null result becomes JSON null, the success value of a command that returns nothing else.
    return nullptr;
  });
  table.add("printer_image", Runs::OnWorker, [](const Args& args) -> json::value {
    const std::string name = args.text("name");
    // Braced initialisation reads width, height and bits in that order, so the first bad argument
    // is the one reported.
    printImage(name, MonoBitmap{args.u32("width"), args.u32("height"), args.bytes("bits")});
    return nullptr;
  });
  table.add("http_request", Runs::OnWorker, relayRequest);
  table.add("update_check", Runs::OnWorker, [settings](const Args& args) { return updateCheck(args.text("endpoint"), *settings); });
  table.add("update_install", Runs::OnWorker, [settings](const Args& args) { return updateInstall(args.text("endpoint"), *settings); });
}

} // namespace kuvel::host
