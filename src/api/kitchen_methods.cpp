/*
 * Registers the kitchen display's methods on the screen API: reading the kitchen runtime's state
 * and views, sending ticket actions, and saving the station choice. Each method first goes through
 * `withKitchen`, which refuses with `kNotConfigured` when the boot has no kitchen runtime and
 * otherwise runs the body at once with that runtime. Ticket actions finish later, so `answered`
 * turns the runtime's send callback into the method's `Done`. `kitchen.pick` writes the choice
 * into the local settings and restarts the boot. The `kitchen.changed` topic is handed to
 * `boot.kitchenChanged`, so the runtime's changes reach the screens as pushes.
 */
#include "api/kitchen_methods.h"
#include "api/shared_records.h"

#include "runtime/boot.h"
#include "runtime/local_settings.h"

#include <boost/json/serialize.hpp>

#include <algorithm>

namespace json = boost::json;

// Names of the kitchen views' records in the screens' client.
namespace kuvel::runtime {
// These are declared in `kuvel::runtime` because `apiRecordName` is found by argument-dependent
// lookup, so it must sit in the namespace of the runtime's own types.
KUVEL_RECORD_NAME(KitchenItem)
KUVEL_RECORD_NAME(KitchenNoteRow)
KUVEL_RECORD_NAME(StationTicket)
KUVEL_RECORD_NAME(ReadyTicket)
KUVEL_RECORD_NAME(WaitingTotal)
KUVEL_RECORD_NAME(StationView)
KUVEL_RECORD_NAME(ExpoChip)
KUVEL_RECORD_NAME(ExpoOrder)
KUVEL_RECORD_NAME(ExpoView)
KUVEL_RECORD_NAME(BoardReady)
KUVEL_RECORD_NAME(BoardView)
KUVEL_RECORD_NAME(KitchenPreferences)
} // namespace kuvel::runtime

namespace kuvel::api {
namespace {

// The refusal given by every kitchen method on a device whose boot has no kitchen runtime.
constexpr const char* kNotConfigured = "Mutfak ekranı yapılandırılmamış";

// One row of the station picker; `printerOnly` is true when the id is in the context's
// `printerOnly` set.
struct KitchenStation {
  std::string id;
  std::string name;
  bool printerOnly = false;
};
KUVEL_RECORD(KitchenStation, (id, name, printerOnly))

struct KitchenState {
  std::string view; // station, expo, board
  Nullable<std::string> station;
  Nullable<std::string> stationName; // the chosen station's name, when it has one
  bool printerOnly = false;   // the chosen station's tickets go only to a printer
  // The hub's stations for the picker, by name; null until the hub has answered.
  Nullable<std::vector<KitchenStation>> stations;
  runtime::KitchenPreferences preferences;
  LinkStatus link;
};
KUVEL_RECORD(KitchenState, (view, station, stationName, printerOnly, stations, preferences, link))

struct TicketRef {
  std::string ticketId;
};
BOOST_DESCRIBE_STRUCT(TicketRef, (), (ticketId))

struct CheckRef {
  std::string checkId;
};
BOOST_DESCRIBE_STRUCT(CheckRef, (), (checkId))

struct DoneMark {
  std::string ticketId;
  std::string lineId;
};
BOOST_DESCRIBE_STRUCT(DoneMark, (), (ticketId, lineId))

struct PreferencesEdit {
  runtime::KitchenPreferences preferences;
};
BOOST_DESCRIBE_STRUCT(PreferencesEdit, (), (preferences))

struct KitchenPick {
  std::string view; // station or expo
  Nullable<std::string> station;
};
BOOST_DESCRIBE_STRUCT(KitchenPick, (), (view, station))

KitchenState stateOf(runtime::KitchenRuntime& kitchen) {
  const auto& choice = kitchen.choice();
  const auto& context = kitchen.context();
  KitchenState state;
  state.view = choice.view;
  state.station = choice.station;
  if (choice.station) {
    if (const auto found = context.stations.find(*choice.station); found != context.stations.end()) state.stationName = found->second;
  }
  state.printerOnly = choice.station && context.printerOnly.contains(*choice.station);
  if (context.hubStations) {
    std::vector<KitchenStation> stations;
    for (const auto& [id, name] : *context.hubStations) stations.push_back({id, name, context.printerOnly.contains(id)});
    std::stable_sort(stations.begin(), stations.end(), [](const KitchenStation& a, const KitchenStation& b) { return a.name < b.name; });
    state.stations = std::move(stations);
  }
  state.preferences = kitchen.preferences();
  state.link = record_json::recordOf<LinkStatus>(kitchen.linkStatus());
  return state;
}

// Overload for methods that answer an `Outcome`: a missing runtime becomes a `Refusal`. `method`
// runs synchronously, so bodies that finish later must copy `answer` (as `answered` does) rather
// than keep the reference.
template <class R, class F> void withKitchen(runtime::Boot& boot, const Answer<Outcome<R>>& answer, F&& method) {
  auto* kitchen = boot.kitchenRuntime();
  if (!kitchen) return answer(refusal(kNotConfigured));
  method(*kitchen);
}

// Overload for methods that answer `Done`: a missing runtime becomes `Done::refused`.
template <class F> void withKitchen(runtime::Boot& boot, const Answer<Done>& answer, F&& method) {
  auto* kitchen = boot.kitchenRuntime();
  if (!kitchen) return answer(Done::refused(kNotConfigured));
  method(*kitchen);
}

// Takes `answer` by value so the callback owns its own copy after the method's body returns. An
// empty failure message falls back to "Gönderilemedi.".
runtime::KitchenRuntime::Sent answered(Answer<Done> answer) {
  return [answer = std::move(answer)](bool ok, const std::string& message) {
    answer(ok ? Done::done() : Done::refused(message.empty() ? "Gönderilemedi." : message));
  };
}

// `eventType` is kept as a raw pointer, so it must stay valid as long as the method is registered;
// the calls below pass string literals.
void addTicketAction(ScreenApi& api, runtime::Boot& boot, const char* name, const char* eventType) {
  api.method<TicketRef, Done>(name, [&boot, eventType](const TicketRef& ref, Answer<Done> answer) {
    withKitchen(boot, answer, [&](runtime::KitchenRuntime& kitchen) { kitchen.ticketAction(eventType, ref.ticketId, answered(answer)); });
  });
}

} // namespace

// `boot` and `store` are captured by reference by every method, so both must outlive `api`.
void addKitchenMethods(ScreenApi& api, runtime::Boot& boot, KeyValueStore& store) {
  api.method<Empty, Outcome<KitchenState>>("kitchen.state", [&boot](const Empty&, Answer<Outcome<KitchenState>> answer) {
    withKitchen(boot, answer, [&](runtime::KitchenRuntime& kitchen) { answer(stateOf(kitchen)); });
  });
  api.method<Empty, Outcome<runtime::StationView>>("kitchen.station", [&boot](const Empty&, Answer<Outcome<runtime::StationView>> answer) {
    withKitchen(boot, answer, [&](runtime::KitchenRuntime& kitchen) {
      const auto& station = kitchen.choice().station;
      // A screen showing expo or the board has no station, so the station view is refused there.
      if (!station) return answer(refusal("Bu ekrana istasyon seçilmemiş."));
      answer(kitchen.station(*station));
    });
  });
  api.method<Empty, Outcome<runtime::ExpoView>>("kitchen.expo", [&boot](const Empty&, Answer<Outcome<runtime::ExpoView>> answer) {
    withKitchen(boot, answer, [&](runtime::KitchenRuntime& kitchen) { answer(kitchen.expo()); });
  });
  api.method<Empty, Outcome<runtime::BoardView>>("kitchen.board", [&boot](const Empty&, Answer<Outcome<runtime::BoardView>> answer) {
    withKitchen(boot, answer, [&](runtime::KitchenRuntime& kitchen) { answer(kitchen.board()); });
  });

  addTicketAction(api, boot, "kitchen.start", "KITCHEN_TICKET_STARTED");
  addTicketAction(api, boot, "kitchen.ready", "KITCHEN_TICKET_READY");
  addTicketAction(api, boot, "kitchen.recall", "KITCHEN_TICKET_RECALLED");
  // Handing over works on a whole check id, not on a ticket, and goes through `complete`.
  api.method<CheckRef, Done>("kitchen.handOver", [&boot](const CheckRef& ref, Answer<Done> answer) {
    withKitchen(boot, answer, [&](runtime::KitchenRuntime& kitchen) { kitchen.complete(ref.checkId, answered(answer)); });
  });

  // Unlike the ticket actions, toggling a line is answered at once, without waiting on a send.
  api.method<DoneMark, Done>("kitchen.toggleDone", [&boot](const DoneMark& mark, Answer<Done> answer) {
    withKitchen(boot, answer, [&](runtime::KitchenRuntime& kitchen) {
      const auto& station = kitchen.choice().station;
      if (!station) return answer(Done::refused("Bu ekrana istasyon seçilmemiş."));
      kitchen.toggleDone(*station, mark.ticketId, mark.lineId);
      answer(Done::done());
    });
  });
  api.method<PreferencesEdit, Done>("kitchen.setPreferences", [&boot](const PreferencesEdit& edit, Answer<Done> answer) {
    withKitchen(boot, answer, [&](runtime::KitchenRuntime& kitchen) {
      kitchen.setPreferences(edit.preferences);
      answer(Done::done());
    });
  });
  // The choice is kept in the device's settings and the device boots again with it.
  api.method<KitchenPick, Done>("kitchen.pick", [&boot, &store](const KitchenPick& pick, Answer<Done> answer) {
    // Only a device whose boot type is "KDS" may change the choice.
    if (boot.type() != "KDS") return answer(Done::refused("Yalnız mutfak ekranında seçilir."));
    if (pick.view != "station" && pick.view != "expo") return answer(Done::refused("Geçersiz görünüm."));
    auto settings = runtime::readLocalSettings(store);
    // Expo stores a null station. A station view with a non-empty id stores that id. A station
    // view with no id or an empty id sets `kitchen` to null. For example, {view: "station",
    // station: ""} writes `kitchen: null`.
    if (pick.view == "expo") settings["kitchen"] = json::object{{"view", "expo"}, {"station", nullptr}};
    else if (pick.station && !pick.station->empty()) settings["kitchen"] = json::object{{"view", "station"}, {"station", *pick.station}};
    else settings["kitchen"] = nullptr;
    // The settings are saved before the restart so that the boot that follows reads the new
    // choice.
    store.set(runtime::kSettingsKey, json::serialize(settings));
    boot.restart(false);
    answer(Done::done());
  });

  // The push function is moved into the callback, so calling `boot.kitchenChanged` sends an empty
  // `kitchen.changed` to the screens.
  boot.kitchenChanged = [push = api.topic<Empty>("kitchen.changed")] { push({}); };
}

} // namespace kuvel::api
