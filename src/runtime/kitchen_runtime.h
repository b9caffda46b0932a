#pragma once
// The runtime of a kitchen display (`KDS`) and of an order status board: no session and no
// outbox, only the live link whose projection holds every check of the store. On top of the hub
// runtime it keeps the kitchen context from the hub (refreshed every minute), what the display
// shows (a station, the pass or the board), the display's own preferences and done marks, and
// sends the kitchen's few events straight through the live link.
#include "runtime/hub_runtime.h"
#include "runtime/kitchen_views.h"

#include <boost/describe/class.hpp>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kuvel::runtime {

inline constexpr Millis kKitchenContextRefresh{60'000};

// What the display shows: `station` (a station, or the picker without one), `expo` or `board`.
struct KitchenChoice {
  std::string view = "station";
  std::optional<std::string> station;
  bool operator==(const KitchenChoice&) const = default;
};

// An order status board always shows the board; a kitchen display its stored choice, else the picker.
KitchenChoice kitchenChoiceFor(const std::string& deviceType, const boost::json::object& localSettings);

struct KitchenPreferences {
  std::int64_t volume = 60; // 0–100
  bool sound = true;
  bool history = false; // the panel of ready tickets is open
  bool totals = false;  // the panel of what is waiting is open
  bool operator==(const KitchenPreferences&) const = default;
};
BOOST_DESCRIBE_STRUCT(KitchenPreferences, (), (volume, sound, history, totals))

class KitchenRuntime : public HubRuntime {
public:
  KitchenRuntime(HttpClient& http, Scheduler& scheduler, const Clock& clock, KeyValueStore& store, const DeviceSettings& settings,
                 KitchenChoice choice);
  ~KitchenRuntime() override;

  // Starts the link and the context refresh; `changed` runs whenever what the views show may have changed.
  void start(std::function<void()> changed);

  const KitchenChoice& choice() const { return choice_; }
  const KitchenContext& context() const { return context_; }
  bool contextReceived() const { return context_.hubStations.has_value(); }

  StationView station(const std::string& stationId) const;
  ExpoView expo() const;
  BoardView board() const;

  KitchenPreferences preferences() const;
  void setPreferences(const KitchenPreferences& preferences);
  // Marks or unmarks an item of a shown ticket; marks of tickets no longer shown are let go.
  void toggleDone(const std::string& stationId, const std::string& ticketId, const std::string& lineId);

  // KITCHEN_TICKET_STARTED, _READY, _RECALLED by ticket; FULFILLMENT_COMPLETED by check. Answers
  // false with the reason when the ticket or check is unknown or the hub did not take the event.
  using Sent = std::function<void(bool ok, const std::string& message)>;
  void ticketAction(const std::string& type, const std::string& ticketId, Sent done);
  void complete(const std::string& checkId, Sent done);

private:
  CheckList checks() const;
  std::set<std::string> doneMarks(const std::string& stationId) const;
  void refreshContext();
  void changed();

  Scheduler& scheduler_;
  const Clock& clock_;
  KeyValueStore& store_;
  sync::LiveLink& link_;
  KitchenChoice choice_;
  std::map<std::string, std::string> fallbackStations_;
  KitchenContext context_;
  std::function<void()> changed_;
  std::function<void()> stopListening_;
  std::optional<Scheduler::TimerId> contextTimer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kuvel::runtime
