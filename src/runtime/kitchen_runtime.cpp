/*
 * Runs a kitchen display, an expo view or an order status board on top of HubRuntime's live link.
 * The link's projection of checks feeds every view. A store context refreshed on a timer adds
 * stations, tables, staff and time limits, and the clock supplies now. Local preferences and
 * per-station done marks live in the key-value store as JSON text. Ticket and fulfilment actions
 * check the projected status before sending an event, and the shared alive flag lets late hub
 * answers find out that the runtime is gone.
 */
#include "runtime/kitchen_runtime.h"

#include "base/hub_route.h"
#include "catalog/fallback_catalog.h"
#include "sync/hub_api_store.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>

namespace json = boost::json;

namespace kuvel::runtime {
namespace {

constexpr const char* kVolumeKey = "kds:volume";
constexpr const char* kSoundKey = "kds:sound";
constexpr const char* kPanelsKey = "kds:panels";

// Done marks are kept per station, so marks at one station never show on another.
std::string doneKey(const std::string& stationId) { return "kds:" + stationId + ":done"; }

// A missing key and unparsable text both read as nothing, so bad stored data falls back to
// defaults.
std::optional<json::value> storedJson(const KeyValueStore& store, const std::string& key) {
  const auto text = store.get(key);
  if (!text) return std::nullopt;
  boost::system::error_code error;
  auto value = json::parse(*text, error);
  if (error) return std::nullopt;
  return value;
}

// Names from the fallback catalogue seed the context before the hub answers; with no catalogue,
// the map is empty.
std::map<std::string, std::string> stationNamesOf(const std::string& storeId) {
  std::map<std::string, std::string> names;
  if (const auto catalog = fallbackCatalog(storeId)) {
    for (const auto& [id, name] : catalog->stationNames) names[id] = name;
  }
  return names;
}

const domain::KitchenTicket* ticketIn(const domain::Check& check, const std::string& ticketId) {
  for (const auto& ticket : check.tickets) {
    if (ticket.id == ticketId) return &ticket;
  }
  return nullptr;
}

// Whether the event still fits the ticket as this display last saw it.
bool fits(const std::string& type, KitchenTicketStatus status) {
  // A READY event fits a ticket that is NEW or IN_PROGRESS, but STARTED fits only NEW. Any type
  // not listed never fits, so ticketAction refuses it.
  if (type == "KITCHEN_TICKET_STARTED") return status == KitchenTicketStatus::NEW;
  if (type == "KITCHEN_TICKET_READY") return status == KitchenTicketStatus::NEW || status == KitchenTicketStatus::IN_PROGRESS;
  if (type == "KITCHEN_TICKET_RECALLED") return status == KitchenTicketStatus::READY;
  return false;
}

} // namespace

KitchenChoice kitchenChoiceFor(const std::string& deviceType, const json::object& localSettings) {
  // A status board is always the board, whatever the local settings say.
  if (deviceType == "ORDER_STATUS_BOARD") return {"board", std::nullopt};
  const auto* stored = localSettings.if_contains("kitchen");
  const auto* record = stored ? stored->if_object() : nullptr;
  if (!record) return {};
  const auto* view = record->if_contains("view");
  const auto* station = record->if_contains("station");
  // Expo wins over a station when both are stored; for example, {"view":"expo","station":"grill"}
  // gives the expo view. An empty station string leaves no choice.
  if (view && view->is_string() && view->get_string() == "expo") return {"expo", std::nullopt};
  if (station && station->is_string() && !station->get_string().empty()) return {"station", std::string(station->get_string())};
  return {};
}

KitchenRuntime::KitchenRuntime(HttpClient& http, Scheduler& scheduler, const Clock& clock, KeyValueStore& store, const DeviceSettings& settings,
                               KitchenChoice choice)
    : HubRuntime(http, scheduler, clock, store, settings, Parts{"kitchen", false, true, std::nullopt, {}, {}}),
      scheduler_(scheduler),
      clock_(clock),
      store_(store),
      choice_(std::move(choice)),
      link_(*liveLink()),
      fallbackStations_(stationNamesOf(settings.storeId)),
      context_(defaultKitchenContext(fallbackStations_)) {}

KitchenRuntime::~KitchenRuntime() {
  *alive_ = false;
  if (contextTimer_) scheduler_.cancel(*contextTimer_);
  if (stopListening_) stopListening_();
}

void KitchenRuntime::start(std::function<void()> changed) {
  // The callback is stored before the projection listener is added, so no change is lost between
  // the two steps.
  changed_ = std::move(changed);
  stopListening_ = link_.projection().onChange([this](const std::vector<std::string>&) { this->changed(); });
  HubRuntime::start();
  refreshContext();
}

void KitchenRuntime::changed() {
  if (changed_) changed_();
}

void KitchenRuntime::refreshContext() {
  // The next refresh is scheduled before the request, so refreshing continues even when the hub
  // fails or never answers. contextTimer_ always holds the latest timer, which the destructor
  // cancels.
  contextTimer_ = scheduler_.after(kKitchenContextRefresh, [this] { refreshContext(); });
  sync::StoreApi api(HubCaller([this](const std::string& method, const std::string& path, const std::string& body, HubAnswered done) {
    link_.request(method, path, body, std::move(done));
  }));
  api.kitchenContext([this, alive = alive_](HubResult<json::object> result) {
    if (!*alive || !result.ok()) return; // the last context (or the defaults) stays
    auto next = kitchenContextFrom(*result.value(), fallbackStations_);
    // The context is always replaced, but screens are told only when a compared field differs.
    const bool same = next.stations == context_.stations && next.tables == context_.tables && next.staff == context_.staff &&
                      next.warnMinutes == context_.warnMinutes && next.alertMinutes == context_.alertMinutes &&
                      next.printerOnly == context_.printerOnly && next.hubStations == context_.hubStations;
    context_ = std::move(next);
    if (!same) changed();
  });
}

CheckList KitchenRuntime::checks() const {
  CheckList list;
  for (const auto& [id, check] : link_.projection().all()) list.push_back(&check);
  // One order for equal times, whatever the map's.
  std::sort(list.begin(), list.end(), [](const domain::Check* a, const domain::Check* b) { return a->id < b->id; });
  return list;
}

StationView KitchenRuntime::station(const std::string& stationId) const {
  return stationView(checks(), stationId, context_, clock_.now(), doneMarks(stationId));
}

ExpoView KitchenRuntime::expo() const { return expoView(checks(), context_, clock_.now()); }

BoardView KitchenRuntime::board() const { return boardView(checks()); }

KitchenPreferences KitchenRuntime::preferences() const {
  KitchenPreferences preferences;
  // A stored volume outside 0 to 100, or not an integer, keeps the default.
  if (const auto volume = storedJson(store_, kVolumeKey); volume && volume->is_int64() && volume->get_int64() >= 0 && volume->get_int64() <= 100) {
    preferences.volume = volume->get_int64();
  }
  // Sound is on unless the stored text is exactly "off", so a missing key means on.
  preferences.sound = store_.get(kSoundKey) != "off";
  if (const auto panels = storedJson(store_, kPanelsKey); panels && panels->is_object()) {
    const auto& record = panels->get_object();
    const auto* history = record.if_contains("history");
    const auto* totals = record.if_contains("totals");
    // Once a panels record exists, a flag that is missing or not a boolean reads as false.
    preferences.history = history && history->is_bool() && history->get_bool();
    preferences.totals = totals && totals->is_bool() && totals->get_bool();
  }
  return preferences;
}

void KitchenRuntime::setPreferences(const KitchenPreferences& preferences) {
  // The volume is clamped before storing, so 150 is saved as "100"; the plain number text parses
  // back as an integer in preferences().
  store_.set(kVolumeKey, std::to_string(std::clamp<std::int64_t>(preferences.volume, 0, 100)));
  store_.set(kSoundKey, preferences.sound ? "on" : "off");
  store_.set(kPanelsKey, json::serialize(json::object{{"history", preferences.history}, {"totals", preferences.totals}}));
}

std::set<std::string> KitchenRuntime::doneMarks(const std::string& stationId) const {
  std::set<std::string> marks;
  const auto stored = storedJson(store_, doneKey(stationId));
  if (!stored || !stored->is_array()) return marks;
  for (const auto& mark : stored->get_array()) {
    if (mark.is_string()) marks.insert(std::string(mark.get_string()));
  }
  return marks;
}

void KitchenRuntime::toggleDone(const std::string& stationId, const std::string& ticketId, const std::string& lineId) {
  auto marks = doneMarks(stationId);
  const std::string mark = ticketId + ":" + lineId;
  // A mark is "ticketId:lineId": erase removes it if present, else it is added.
  if (!marks.erase(mark)) marks.insert(mark);
  const auto view = station(stationId);
  std::set<std::string> shown;
  for (const auto* lane : {&view.toPrepare, &view.preparing}) {
    for (const auto& row : *lane) shown.insert(row.ticketId);
  }
  json::array kept;
  for (const auto& each : marks) {
    // Only marks whose ticket id (text before the first ':') is still in the to-prepare or
    // preparing lane are kept, so marks of finished or vanished tickets are pruned on each toggle.
    if (shown.contains(each.substr(0, each.find(':')))) kept.emplace_back(each);
  }
  store_.set(doneKey(stationId), json::serialize(kept));
  changed();
}

void KitchenRuntime::ticketAction(const std::string& type, const std::string& ticketId, Sent done) {
  for (const auto& [id, check] : link_.projection().all()) {
    const auto* ticket = ticketIn(check, ticketId);
    // The first check that holds the ticket decides the outcome; the event is sent on that check's
    // id.
    if (!ticket) continue;
    // A ticket whose status has moved on since the screen drew it is refused locally, and nothing
    // is sent.
    if (!fits(type, ticket->status)) return done(false, "Sipariş bu arada değişti.");
    return link_.send(check.id, type, json::object{{"ticketId", ticketId}},
                            [done = std::move(done)](sync::LiveLink::SendResult sent) { done(sent.ok, sent.message); });
  }
  done(false, "Sipariş bulunamadı.");
}

void KitchenRuntime::complete(const std::string& checkId, Sent done) {
  const auto* check = link_.projection().get(checkId);
  if (!check) return done(false, "Sipariş bulunamadı.");
  // Only an order whose fulfilment is READY can be completed; the event is marked as not
  // automatic.
  if (check->fulfillmentStatus != FulfillmentStatus::READY) return done(false, "Sipariş bu arada değişti.");
  link_.send(checkId, "FULFILLMENT_COMPLETED", json::object{{"auto", false}},
                   [done = std::move(done)](sync::LiveLink::SendResult sent) { done(sent.ok, sent.message); });
}

} // namespace kuvel::runtime
