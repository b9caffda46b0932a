/*
 * Registers the host's commands on a command table: storage commands that forward to the shared
 * DiskStore, the kiosk lock switch, a detached shutdown and the platform name. Each handler
 * captures the HostState by reference, so the state must outlive the table, and handlers that only
 * act answer JSON null.
 */
#include "host/host_commands.h"

#include "host/command_table.h"
#include "host/power.h"

namespace kuvel::host {
namespace {

// `changes`: [{"key", "value"}] to set, [{"key"}] (or a null value) to remove.
std::vector<StoreChange> storeChanges(const Args& args) {
  std::vector<StoreChange> changes;
  for (const auto& item : args.array("changes")) {
    const auto* change = item.if_object();
    const auto* key = change ? change->if_contains("key") : nullptr;
    const auto* value = change ? change->if_contains("value") : nullptr;
    // Each item must be an object with a string key and, when present, a string or null value;
    // anything else is reported through args.bad for "changes".
    if (!key || !key->is_string() || (value && !value->is_string() && !value->is_null())) args.bad("changes");
    // A missing or null value becomes nullopt, which commit treats as a removal: {"key":"a"}
    // removes a, while {"key":"a","value":"1"} sets it.
    changes.push_back({std::string(key->get_string()), value && value->is_string() ? std::optional<std::string>(value->get_string()) : std::nullopt});
  }
  return changes;
}

} // namespace

void addHostCommands(CommandTable& table, HostState& state) {
  using Runs = CommandTable::Runs;
  // Answers the files with the journal's changes laid over them, as one JSON object.
  table.add("storage_load", Runs::Immediately, [&state](const Args&) -> boost::json::value { return state.store.load(); });
  table.add("storage_set", Runs::Immediately, [&state](const Args& args) -> boost::json::value {
    state.store.set(args.text("key"), args.text("value"));
    return nullptr;
  });
  table.add("storage_remove", Runs::Immediately, [&state](const Args& args) -> boost::json::value {
    state.store.remove(args.text("key"));
    return nullptr;
  });
  table.add("storage_commit", Runs::Immediately, [&state](const Args& args) -> boost::json::value {
    state.store.commit(storeChanges(args));
    return nullptr;
  });
  table.add("kiosk_lock", Runs::Immediately, [&state](const Args& args) -> boost::json::value {
    state.kioskLock.set(args.boolean("on"));
    return nullptr;
  });
  table.add("shutdown_pc", Runs::Immediately, [&state](const Args&) -> boost::json::value {
    // Released first, so the close guard does not hold the shutdown back.
    state.kioskLock.release();
    startDetached(state.shutdownCommand);
    return nullptr;
  });
  table.add("device_platform", Runs::Immediately, [](const Args&) -> boost::json::value { return platformName(); });
}

} // namespace kuvel::host
