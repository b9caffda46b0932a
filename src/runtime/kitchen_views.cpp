/*
 * Builds a station's lanes, the pass and the guests' board from the projection's checks, using a
 * kitchen context that turns station, table and staff ids into names. kitchenContextFrom lays the
 * hub's answer over the fallback station names. The three view builders keep no state of their
 * own, so each call rebuilds its view from the checks, the context and the given time. Shared
 * helpers pick the destination text, person, age level and items, so a ticket row, a ready entry
 * and a pass order describe one check the same way. Instants stay as text and are ordered by
 * string comparison.
 */
#include "runtime/kitchen_views.h"

#include "base/instant.h"
#include "base/time_zone.h"
#include "domain/kitchen_routing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace json = boost::json;

namespace kuvel::runtime {
namespace {

using domain::Check;
using domain::KitchenTicket;

// A voided check still feeds the kitchen when it was merged into another: its sent tickets stay here.
bool feedsKitchen(const Check& check) { return check.status != CheckStatus::VOIDED || check.voidReasonCode == "MERGED"; }

// A missing member or one that is not an object gives an empty map, and entries whose value is not
// a string are dropped, so one bad entry does not discard the others.
std::map<std::string, std::string> textsOf(const json::value* value) {
  std::map<std::string, std::string> texts;
  if (!value || !value->is_object()) return texts;
  for (const auto& [key, text] : value->get_object()) {
    if (text.is_string()) texts[std::string(key)] = std::string(text.get_string());
  }
  return texts;
}

// Only a positive integer counts, whether signed or unsigned. A zero, a negative value, a fraction
// or a string all give nothing, and the caller then keeps its default threshold.
std::optional<std::int64_t> minutesOf(const json::object& thresholds, std::string_view name) {
  const auto* value = thresholds.if_contains(name);
  if (!value) return std::nullopt;
  if (value->is_int64() && value->get_int64() > 0) return value->get_int64();
  if (value->is_uint64() && value->get_uint64() > 0) return static_cast<std::int64_t>(value->get_uint64());
  return std::nullopt;
}

// Unknown platform codes are shown as they stand.
std::string platformName(const std::string& code) {
  if (code == "TRENDYOL_YEMEK") return "Trendyol";
  if (code == "GETIR") return "Getir";
  if (code == "YEMEKSEPETI") return "Yemeksepeti";
  if (code == "MOCK") return "Platform";
  return code;
}

// A ticket whose round is not on the check is shown as round 1.
std::int64_t roundNoOf(const Check& check, const std::string& roundId) {
  for (const auto& round : check.rounds) {
    if (round.id == roundId) return round.roundNo;
  }
  return 1;
}

// A line counts as done only when the mark "{ticketId}:{lineId}" is present. Because the mark
// includes the ticket id, the same line on two tickets is marked separately.
std::vector<KitchenItem> itemsOf(const Check& check, const KitchenTicket& ticket, const std::set<std::string>& done) {
  std::vector<KitchenItem> items;
  for (auto& line : domain::kitchenTicketLines(check.lines, ticket.lineIds)) {
    const bool marked = done.contains(ticket.id + ":" + line.lineId);
    items.push_back({line.lineId, line.quantityMilli, line.name, line.voided, std::move(line.modifiers), line.note, line.fromName, marked});
  }
  return items;
}

// A non-empty pick-up name wins. Otherwise the check's opener is looked up among the staff names,
// and an opener who is not listed gives no name.
std::optional<std::string> personOf(const Check& check, const KitchenContext& context) {
  if (check.pickupName && !check.pickupName->empty()) return check.pickupName;
  if (check.openedByUserId) {
    if (const auto found = context.staff.find(*check.openedByUserId); found != context.staff.end()) return found->second;
  }
  return std::nullopt;
}

std::optional<std::string> pickupOf(const Check& check) {
  if (check.pickupName && !check.pickupName->empty()) return check.pickupName;
  return std::nullopt;
}

// Gives milliseconds despite its name, and nothing when either end is absent or unreadable. The
// result can be negative if `to` comes before `from`.
std::optional<std::int64_t> secondsBetween(const std::string& from, const std::optional<std::string>& to) {
  const auto start = parseInstant(from);
  const auto end = to ? parseInstant(*to) : std::nullopt;
  if (!start || !end) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(*end - *start).count();
}

// Turns storeClock's empty text for an unreadable instant into an empty optional.
std::optional<std::string> clockOrNothing(const std::optional<std::string>& instant) {
  if (!instant) return std::nullopt;
  auto text = storeClock(*instant);
  return text.empty() ? std::nullopt : std::optional(std::move(text));
}

// The order's top-level active lines: "2× Ayran · Mercimek Çorbası".
std::string summaryOf(const Check& check) {
  // Child lines such as menu components and non-active lines are skipped. A quantity appears only
  // above 1000 milli. For example, 2500 gives "2", then ",500" trimmed to ",5", so the text is
  // "2,5× ". Exactly 1000 shows the name alone.
  std::string summary;
  for (const auto& line : check.lines) {
    if (line.parentLineId || line.status != LineStatus::ACTIVE) continue;
    if (!summary.empty()) summary += " · ";
    if (line.quantityMilli > 1000) {
      const auto whole = line.quantityMilli / 1000;
      const auto part = line.quantityMilli % 1000;
      std::string quantity = std::to_string(whole);
      if (part) {
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, ",%03lld", static_cast<long long>(part));
        std::string digits(fraction);
        while (digits.back() == '0') digits.pop_back();
        quantity += digits;
      }
      summary += quantity + "× ";
    }
    summary += line.name;
  }
  return summary;
}

// When the kitchen got the order: the last round's sending, else the check's opening.
std::string startOf(const Check& check) { return check.rounds.empty() ? check.openedAt : check.rounds.back().sentAt; }

bool hasTableOrStand(const Check& check) { return check.tableId.has_value() || check.tableTent.has_value(); }

} // namespace

// An unknown station id is shown as the id itself.
std::string KitchenContext::stationName(const std::string& stationId) const {
  const auto found = stations.find(stationId);
  return found != stations.end() ? found->second : stationId;
}

KitchenContext defaultKitchenContext(const std::map<std::string, std::string>& fallbackStations) {
  KitchenContext context;
  context.stations = fallbackStations;
  return context;
}

// Hub station names replace fallback names that share an id, while fallback-only ids stay.
// hubStations is set on every answer, even to an empty map, so any answer at all counts as
// received.
KitchenContext kitchenContextFrom(const json::object& answer, const std::map<std::string, std::string>& fallbackStations) {
  KitchenContext context = defaultKitchenContext(fallbackStations);
  const auto hubStations = textsOf(answer.if_contains("stations"));
  for (const auto& [id, name] : hubStations) context.stations[id] = name;
  context.hubStations = hubStations;
  context.tables = textsOf(answer.if_contains("tables"));
  context.staff = textsOf(answer.if_contains("staff"));
  // Each threshold is kept at its default unless the hub sends a positive integer for it.
  if (const auto* thresholds = answer.if_contains("thresholds"); thresholds && thresholds->is_object()) {
    context.warnMinutes = minutesOf(thresholds->get_object(), "warnMinutes").value_or(context.warnMinutes);
    context.alertMinutes = minutesOf(thresholds->get_object(), "alertMinutes").value_or(context.alertMinutes);
  }
  if (const auto* printerOnly = answer.if_contains("printerOnly"); printerOnly && printerOnly->is_array()) {
    for (const auto& id : printerOnly->get_array()) {
      if (id.is_string()) context.printerOnly.insert(std::string(id.get_string()));
    }
  }
  return context;
}

const char* ageLevelName(AgeLevel level) {
  switch (level) {
  case AgeLevel::NORMAL: return "NORMAL";
  case AgeLevel::WARN: return "WARN";
  case AgeLevel::ALERT: return "ALERT";
  }
  // Reached only for a value outside the enum.
  return "NORMAL";
}

// With the default 5 and 8 minutes, 299 s is NORMAL, 300 s is WARN and 480 s is ALERT.
AgeLevel ageLevel(std::int64_t ageSeconds, const KitchenContext& context) {
  if (ageSeconds >= context.alertMinutes * 60) return AgeLevel::ALERT;
  if (ageSeconds >= context.warnMinutes * 60) return AgeLevel::WARN;
  return AgeLevel::NORMAL;
}

std::int64_t ageSeconds(const std::string& since, TimePoint now) {
  const auto start = parseInstant(since);
  // Both an unreadable instant and one in the future give 0.
  if (!start) return 0;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - *start).count();
  return std::max<std::int64_t>(0, seconds);
}

std::string orderKind(const Check& check) {
  // A table or a stand number counts as "table" whatever the service type.
  if (hasTableOrStand(check) || check.serviceType == ServiceType::DINE_IN) return "table";
  if (check.serviceType == ServiceType::DELIVERY) return "delivery";
  return "takeaway";
}

// Earlier checks take precedence: a table id, then a stand number, then a platform order, then the
// service type, then the channel. A table id missing from the context shows a fixed label instead
// of the id.
std::string whereText(const Check& check, const KitchenContext& context) {
  if (check.tableId) {
    const auto found = context.tables.find(*check.tableId);
    return found != context.tables.end() ? found->second : "Masa";
  }
  if (check.tableTent) return "Numara " + *check.tableTent;
  if (check.externalOrder) {
    return platformName(check.externalOrder->platform) + (check.serviceType == ServiceType::DELIVERY ? " · paket" : " · gel-al");
  }
  if (check.serviceType == ServiceType::DELIVERY) return "Paket (telefon)";
  if (check.serviceType == ServiceType::DINE_IN) return "Restoranda";
  if (check.channel == Channel::KIOSK) return "Kiosk · gel-al";
  return "Gel-al";
}

std::string storeClock(const std::string& instant) {
  const auto at = parseInstant(instant);
  const auto local = at ? toLocal(*at, storeTimeZone) : std::nullopt;
  if (!local) return "";
  char text[8];
  // The minute of the day gives both fields, so 605 becomes "10:05".
  std::snprintf(text, sizeof text, "%02d:%02d", local->minuteOfDay / 60, local->minuteOfDay % 60);
  return text;
}

StationView stationView(const CheckList& checks, const std::string& stationId, const KitchenContext& context, TimePoint now,
                        const std::set<std::string>& done) {
  StationView view;
  view.stationId = stationId;
  view.stationName = context.stationName(stationId);

  std::vector<StationTicket> rows;
  struct Ready {
    const Check* check;
    const KitchenTicket* ticket;
  };
  std::vector<Ready> ready;
  // Ready tickets older than 12 hours, or with an unreadable readyAt, are left out of the history.
  const auto historyFrom = now - std::chrono::hours(kHistoryHours);
  for (const Check* check : checks) {
    for (const auto& ticket : check->tickets) {
      if (ticket.stationId != stationId) continue;
      const bool open = ticket.status == KitchenTicketStatus::NEW || ticket.status == KitchenTicketStatus::IN_PROGRESS;
      // The waiting count is taken before the feedsKitchen check, so open tickets of voided,
      // unmerged checks still count here even though they get no row.
      if (open) ++view.waiting;
      if (ticket.status == KitchenTicketStatus::READY && ticket.readyAt) {
        const auto at = parseInstant(*ticket.readyAt);
        // The history does not filter by feedsKitchen, so ready tickets of any check appear in it.
        if (at && *at >= historyFrom) ready.push_back({check, &ticket});
      }
      if (!open || !feedsKitchen(*check)) continue;
      StationTicket row;
      row.ticketId = ticket.id;
      row.checkId = check->id;
      row.displayNumber = check->displayNumber;
      row.roundNo = roundNoOf(*check, ticket.roundId);
      row.status = ticket.status == KitchenTicketStatus::NEW ? "NEW" : "IN_PROGRESS";
      row.createdAt = ticket.createdAt;
      row.ageSeconds = ageSeconds(ticket.createdAt, now);
      row.level = ageLevelName(ageLevel(row.ageSeconds, context));
      row.kind = orderKind(*check);
      row.where = whereText(*check, context);
      row.name = personOf(*check, context);
      row.items = itemsOf(*check, ticket, done);
      // Every open ticket of a check carries all of that check's kitchen notes.
      for (const auto& note : check->kitchenNotes) row.notes.push_back({note.id, note.text, storeClock(note.sentAt)});
      rows.push_back(std::move(row));
    }
  }
  // The oldest createdAt comes first. The sort is stable, so tickets with equal times keep the
  // order of the checks.
  std::stable_sort(rows.begin(), rows.end(), [](const StationTicket& a, const StationTicket& b) { return a.createdAt < b.createdAt; });

  std::map<std::string, std::int64_t> waitingByName;
  std::set<std::string> keys;
  // A note shared by several tickets of one check yields one key, because the set removes
  // duplicates and also sorts the keys.
  for (auto& row : rows) {
    keys.insert(row.ticketId);
    for (const auto& note : row.notes) keys.insert("note:" + note.id);
    for (const auto& item : row.items) {
      // Totals are summed by item name over all shown tickets, so the same dish from different
      // checks adds up. Voided items are left out.
      if (!item.voided) waitingByName[item.name] += item.quantityMilli;
    }
    (row.status == "NEW" ? view.toPrepare : view.preparing).push_back(std::move(row));
  }
  view.arrivalKeys.assign(keys.begin(), keys.end());
  for (const auto& [name, quantity] : waitingByName) view.totals.push_back({name, quantity});
  // The map has already ordered the totals by name, and the stable sort keeps that name order
  // among equal quantities.
  std::stable_sort(view.totals.begin(), view.totals.end(), [](const WaitingTotal& a, const WaitingTotal& b) { return a.quantityMilli > b.quantityMilli; });

  // The newest readyAt comes first, compared as text, before the list is cut to 80.
  std::sort(ready.begin(), ready.end(), [](const Ready& a, const Ready& b) { return *a.ticket->readyAt > *b.ticket->readyAt; });
  if (ready.size() > kHistoryLength) ready.resize(kHistoryLength);
  std::int64_t prepTotalMs = 0;
  std::int64_t prepCount = 0;
  for (std::size_t i = 0; i < ready.size(); ++i) {
    const auto& [check, ticket] = ready[i];
    ReadyTicket entry;
    entry.ticketId = ticket->id;
    entry.displayNumber = check->displayNumber;
    entry.where = whereText(*check, context);
    entry.pickupName = pickupOf(*check);
    entry.arrived = storeClock(ticket->createdAt);
    entry.started = clockOrNothing(ticket->startedAt);
    entry.ready = storeClock(*ticket->readyAt);
    const auto prepMs = secondsBetween(ticket->createdAt, ticket->readyAt);
    // prepSeconds is floored at 0, while the average below adds the raw milliseconds.
    if (prepMs) entry.prepSeconds = std::max<std::int64_t>(0, *prepMs / 1000);
    // Only the first 20 entries that have both times feed the average. For example, 300000, 420000
    // and 360000 ms give 1080000 / 1000 / 3 = 360 s.
    if (prepMs && i < kAverageOver) {
      prepTotalMs += *prepMs;
      ++prepCount;
    }
    // History items use an empty mark set, so they are never shown as done.
    entry.items = itemsOf(*check, *ticket, {});
    view.history.push_back(std::move(entry));
  }
  if (prepCount > 0) view.averageSeconds = std::llround(static_cast<double>(prepTotalMs) / 1000.0 / static_cast<double>(prepCount));
  return view;
}

ExpoView expoView(const CheckList& checks, const KitchenContext& context, TimePoint now) {
  std::vector<std::pair<std::string, ExpoOrder>> preparing;
  std::vector<std::pair<std::string, ExpoOrder>> ready;
  for (const Check* check : checks) {
    if (!feedsKitchen(*check) || check->status == CheckStatus::EXPIRED) continue;
    const auto fulfilment = check->fulfillmentStatus;
    const bool cooking = fulfilment == FulfillmentStatus::SENT || fulfilment == FulfillmentStatus::IN_PROGRESS;
    // A READY order appears in the hand-over lane only when it is not a delivery and not voided. A
    // merged, voided check therefore appears only while it is cooking.
    const bool handOver = fulfilment == FulfillmentStatus::READY && check->serviceType != ServiceType::DELIVERY && check->status != CheckStatus::VOIDED;
    if (!cooking && !handOver) continue;
    const std::string start = startOf(*check);
    ExpoOrder order;
    order.checkId = check->id;
    order.displayNumber = check->displayNumber;
    order.ageSeconds = ageSeconds(start, now);
    order.level = ageLevelName(ageLevel(order.ageSeconds, context));
    order.kind = orderKind(*check);
    order.where = whereText(*check, context);
    order.pickupName = pickupOf(*check);
    order.summary = summaryOf(*check);
    order.handOver = hasTableOrStand(*check) ? "Servis edildi" : "Teslim edildi";
    // Chips are built only for cooking orders: one per ticket that is not voided, so a check with
    // two tickets at one station shows that station twice.
    if (cooking) {
      for (const auto& ticket : check->tickets) {
        if (ticket.status == KitchenTicketStatus::VOIDED) continue;
        order.chips.push_back({context.stationName(ticket.stationId), ticket.status == KitchenTicketStatus::READY,
                               ticket.status == KitchenTicketStatus::IN_PROGRESS});
      }
      preparing.emplace_back(start, std::move(order));
    } else {
      ready.emplace_back(start, std::move(order));
    }
  }
  // Orders are sorted by their start text, the last round's sending or else the opening, so the
  // oldest comes first.
  const auto oldestFirst = [](const auto& a, const auto& b) { return a.first < b.first; };
  std::stable_sort(preparing.begin(), preparing.end(), oldestFirst);
  std::stable_sort(ready.begin(), ready.end(), oldestFirst);
  ExpoView view;
  for (auto& [start, order] : preparing) view.preparing.push_back(std::move(order));
  for (auto& [start, order] : ready) view.ready.push_back(std::move(order));
  return view;
}

BoardView boardView(const CheckList& checks) {
  std::vector<std::pair<std::string, const Check*>> shown;
  for (const Check* check : checks) {
    // Voided checks are left out even when merged, unlike the kitchen views.
    if (check->status == CheckStatus::VOIDED || check->status == CheckStatus::EXPIRED) continue;
    shown.emplace_back(startOf(*check), check);
  }
  std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  BoardView view;
  for (const auto& [start, check] : shown) {
    const auto fulfilment = check->fulfillmentStatus;
    // Checks in any other fulfilment state are left off the board entirely.
    if (fulfilment == FulfillmentStatus::SENT || fulfilment == FulfillmentStatus::IN_PROGRESS) view.preparing.push_back(check->displayNumber);
    else if (fulfilment == FulfillmentStatus::READY) view.ready.push_back({check->displayNumber, pickupOf(*check)});
  }
  return view;
}

} // namespace kuvel::runtime
