/*
 * Runs delivery-platform orders against the store's event log. The constructor creates and seeds
 * the platform tables, and answer routes to platforms, control, decide and devOrder. devOrder
 * builds a demo order, and placeOrder prices it from the catalogue and turns it into opening,
 * line, customer and, when prepaid, payment events. decide replays the check with checkOf and adds
 * a kitchen round on accept, or a refund and void on reject. Both go through place, which makes,
 * validates and applies every event before appending any, under the platform device id, whose
 * device sequence is kept in platform_events.
 */
#include "devhub/services_platforms.h"

#include "base/domain_error.h"
#include "base/ids.h"
#include "base/instant.h"
#include "catalog/prices.h"
#include "devhub/answers.h"
#include "devhub/hub_server.h"
#include "devhub/services_limits.h"
#include "domain/apply_event.h"
#include "domain/build_lines.h"
#include "domain/kitchen_routing.h"
#include "domain/sale_lines.h"
#include "events/business_date.h"
#include "events/contract.h"
#include "events/event_factory.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value_from.hpp>

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

// Upper bound on items in a dev order; the refusal message names the same 1–20 range.
constexpr std::size_t kMaxOrderItems = 20;

// The platform device's last used device sequence; platform_events holds the single row seeded
// with 0.
std::int64_t hubSeq(SqliteDb& db) {
  SqliteStatement read(db, "SELECT lastDeviceSeq FROM platform_events");
  return read.step() ? read.integer(0) : 0;
}

// Platform codes are exact-match keys of the platforms table.
bool platformKnown(SqliteDb& db, const std::string& code) {
  SqliteStatement read(db, "SELECT 1 FROM platforms WHERE code = ?");
  read.bind(1, code);
  return read.step();
}

} // namespace

PlatformsArea::PlatformsArea(HubStore& store, const Clock& clock, const HubSettings& settings)
    : store_(store), clock_(clock), tenantId_(settings.tenantId), storeId_(settings.storeId) {
  auto& db = store_.db();
  db.transaction([&] {
    // createTables reports whether platforms was new, so the demo platform and the sequence row
    // are inserted only when the tables are first made.
    if (createTables(db, "platforms",
                     "CREATE TABLE IF NOT EXISTS platforms (code TEXT PRIMARY KEY, name TEXT NOT NULL, storeOpen INTEGER NOT NULL,"
                     " busyExtraMinutes INTEGER NOT NULL, busyUntil TEXT NOT NULL, status TEXT NOT NULL);"
                     "CREATE TABLE IF NOT EXISTS platform_paused (platform TEXT NOT NULL, itemType TEXT NOT NULL, itemId TEXT NOT NULL, until TEXT NOT NULL,"
                     " PRIMARY KEY (platform, itemType, itemId));"
                     "CREATE TABLE IF NOT EXISTS platform_orders (checkId TEXT PRIMARY KEY, platform TEXT NOT NULL, orderId TEXT NOT NULL,"
                     " displayNumber INTEGER NOT NULL, paymentId TEXT NOT NULL, decision TEXT NOT NULL, prepMinutes INTEGER NOT NULL, reason TEXT NOT NULL,"
                     " decidedAt TEXT NOT NULL, decidedBy TEXT NOT NULL);"
                     "CREATE TABLE IF NOT EXISTS platform_events (lastDeviceSeq INTEGER NOT NULL)")) {
      db.exec("INSERT INTO platforms (code, name, storeOpen, busyExtraMinutes, busyUntil, status) VALUES ('MOCK', 'Demo platform', 1, 0, '', 'ACTIVE');"
              "INSERT INTO platform_events (lastDeviceSeq) VALUES (0)");
    }
  });
}

std::optional<ServerResponse> PlatformsArea::answer(const Device& device, const ServerRequest& request, const json::value& body) {
  const auto path = pathOf(request.target);
  // The list is the only GET; every change is a POST.
  if (path == "/v1/platforms" && request.method == "GET") return platforms();
  if (request.method != "POST") return std::nullopt;
  if (path == "/v1/platforms/control") return control(body);
  if (path == "/v1/delivery/decision") return decide(device, body);
  if (path == "/v1/dev/platform-orders") return devOrder(body);
  return std::nullopt;
}

// Each platform with its count of orders still awaiting a decision (decision ''), its busy state
// and its active pauses.
ServerResponse PlatformsArea::platforms() {
  auto& db = store_.db();
  const auto now = clock_.now();
  json::array list;
  SqliteStatement read(db, "SELECT code, name, storeOpen, busyExtraMinutes, busyUntil, status,"
                           " (SELECT COUNT(*) FROM platform_orders o WHERE o.platform = p.code AND o.decision = '') FROM platforms p ORDER BY code");
  while (read.step()) {
    const auto until = parseInstant(read.text(4));
    // Busy needs extra minutes above zero and either no readable end instant or one still in the
    // future; BUSY_ON without minutes stores an empty end, so it lasts until BUSY_OFF.
    const bool busy = read.integer(3) > 0 && (!until || *until > now);
    json::array paused;
    // A separate statement per platform reads its pauses in a stable order.
    SqliteStatement items(db, "SELECT itemType, itemId, until FROM platform_paused WHERE platform = ? ORDER BY itemType, itemId");
    items.bind(1, read.text(0));
    while (items.step()) {
      const auto pausedUntil = parseInstant(items.text(2));
      // Expired pauses are hidden but stay in the table until RESUME_ITEM removes them or a new
      // pause replaces them.
      if (pausedUntil && *pausedUntil <= now) continue;
      paused.push_back({{"itemType", items.text(0)}, {"itemId", items.text(1)}, {"until", items.text(2).empty() ? json::value(nullptr) : json::value(items.text(2))},
                        {"error", nullptr}});
    }
    // Outside busy mode both busy fields are answered as null, even when an expired end and its
    // minutes are still stored.
    list.push_back({{"platform", read.text(0)},
                    {"name", read.text(1)},
                    {"storeOpen", read.integer(2) != 0},
                    {"openOrders", read.integer(6)},
                    {"busyExtraMinutes", busy ? json::value(read.integer(3)) : json::value(nullptr)},
                    {"busyUntil", busy && until ? json::value(read.text(4)) : json::value(nullptr)},
                    {"status", read.text(5)},
                    {"error", nullptr},
                    {"canToggleStore", true},
                    {"canPauseItems", true},
                    {"pausedItems", std::move(paused)}});
  }
  return jsonAnswer(200, json::object{{"platforms", std::move(list)}});
}

ServerResponse PlatformsArea::control(const json::value& body) {
  BodyFields fields(body);
  // Each action reads only the fields it needs: extraMinutes and minutes for BUSY_ON, item type
  // and id for both item actions, and until for PAUSE_ITEM.
  const auto action = fields.oneOf("action", {"OPEN", "CLOSE", "BUSY_ON", "BUSY_OFF", "PAUSE_ITEM", "RESUME_ITEM"}, "İşlem türü geçersiz");
  const auto platform = fields.text("platform", 1, 40, Trim::no, "Platform kodu 1–40 karakter olmalı");
  std::int64_t extraMinutes = 0;
  std::optional<std::int64_t> minutes;
  std::string itemType, itemId;
  std::optional<std::string> until;
  if (action == "BUSY_ON") {
    extraMinutes = fields.integer("extraMinutes", 5, 90, "Ek süre 5–90 dakika olmalı");
    minutes = fields.optionalInteger("minutes", 5, 720, "Yoğun mod süresi 5–720 dakika olmalı");
  }
  if (action == "PAUSE_ITEM" || action == "RESUME_ITEM") {
    itemType = fields.oneOf("itemType", {"PRODUCT", "MODIFIER"}, "Ürün türü PRODUCT ya da MODIFIER olmalı");
    itemId = fields.uuid("itemId", "Ürün numarası geçersiz");
  }
  if (action == "PAUSE_ITEM") {
    until = fields.optionalText("until", 1, 40, Trim::yes, "Bitiş zamanı en çok 40 karakter olmalı");
    // until must parse as an instant; without it the item stays paused until resumed.
    fields.require(!until || parseInstant(*until), "Bitiş zamanı geçersiz");
  }
  if (!fields.ok()) return fields.refusal();
  auto& db = store_.db();
  // Fields are checked before the platform lookup, so a bad body gets 400 even for an unknown
  // platform.
  if (!platformKnown(db, platform)) return refusal(404, "NOT_FOUND", "Platform bulunamadı: " + platform);
  if (action == "OPEN" || action == "CLOSE") {
    // storeOpen is stored as 1 or 0.
    SqliteStatement(db, "UPDATE platforms SET storeOpen = ? WHERE code = ?").bind(1, std::int64_t{action == "OPEN"}).bind(2, platform).run();
  } else if (action == "BUSY_ON" || action == "BUSY_OFF") {
    // BUSY_OFF arrives here with extraMinutes 0 and no minutes, clearing both busy columns;
    // BUSY_ON with minutes 30 sets the end 30 minutes after now.
    const std::string busyUntil = minutes ? formatInstant(clock_.now() + std::chrono::minutes(*minutes)) : std::string();
    SqliteStatement(db, "UPDATE platforms SET busyExtraMinutes = ?, busyUntil = ? WHERE code = ?").bind(1, extraMinutes).bind(2, busyUntil).bind(3, platform).run();
  } else if (action == "PAUSE_ITEM") {
    // Pausing an item again replaces its end instant.
    SqliteStatement(db, "INSERT OR REPLACE INTO platform_paused (platform, itemType, itemId, until) VALUES (?, ?, ?, ?)")
        .bind(1, platform)
        .bind(2, itemType)
        .bind(3, itemId)
        .bind(4, until.value_or(""))
        .run();
  } else {
    // RESUME_ITEM; deleting a pause that does not exist is not an error.
    SqliteStatement(db, "DELETE FROM platform_paused WHERE platform = ? AND itemType = ? AND itemId = ?").bind(1, platform).bind(2, itemType).bind(3, itemId).run();
  }
  // Answers with the updated list so the screen needs no second request.
  return platforms();
}

// Replays, in store order, every stored event whose JSON checkId matches; nothing when no event of
// that check is stored.
std::optional<domain::Check> PlatformsArea::checkOf(const std::string& checkId) {
  std::optional<domain::Check> check;
  SqliteStatement read(store_.db(), "SELECT json FROM events WHERE json_extract(json, '$.checkId') = ? ORDER BY storeSeq");
  read.bind(1, checkId);
  while (read.step()) {
    try {
      // A null check is passed until an event has produced one.
      auto applied = domain::applyEvent(check ? &*check : nullptr, events::carriedEnvelope(json::parse(read.text(0))));
      check = std::move(applied);
    } catch (const DomainError&) {
      // Every device skips a refused event too.
    }
  }
  return check;
}

void PlatformsArea::place(domain::Check* check, const std::string& checkId, const std::vector<std::pair<std::string, json::object>>& made) {
  // Every event is made, checked against the contract and applied before the first one is placed.
  events::EventFactory factory({tenantId_, storeId_, std::string(kPlatformDeviceId)}, hubSeq(store_.db()), clock_);
  // A copy, so the trial applies below never change the caller's check.
  std::optional<domain::Check> working = check ? std::optional<domain::Check>(*check) : std::nullopt;
  std::vector<json::object> checked;
  for (const auto& [type, payload] : made) {
    auto validation = events::validateEvent(json::parse(factory.create(checkId, type, payload).json()));
    // The first contract problem is thrown with its path; nothing has been appended yet, so the
    // log is untouched.
    if (!validation.valid()) throw DomainError("INVALID_EVENT", type + ": " + validation.problems.front().path + ": " + validation.problems.front().message);
    working = domain::applyEvent(working ? &*working : nullptr, events::carriedEnvelope(validation.carried));
    checked.push_back(std::move(validation.carried.get_object()));
  }
  for (auto& event : checked) {
    // Read afresh for each event, one past the last appended, so the events get consecutive store
    // sequence numbers.
    const std::int64_t storeSeq = store_.lastStoreSeq() + 1;
    event["storeSeq"] = storeSeq;
    const auto deviceSeq = event.at("deviceSeq").as_int64();
    store_.appendEvent(storeSeq, std::string(event.at("id").as_string()), std::string(kPlatformDeviceId), deviceSeq, json::serialize(event));
    // The platform device's sequence is saved after every event, so the next factory starts after
    // the last one placed.
    SqliteStatement(store_.db(), "UPDATE platform_events SET lastDeviceSeq = ?").bind(1, deviceSeq).run();
  }
}

PlacedOrder PlatformsArea::placeOrder(const PlatformOrder& order) {
  const auto package = store_.catalogPackage();
  const auto catalog = package ? readCatalog(package->body) : nullptr;
  // Prices, tax rates and lines all come from the catalogue, so no order is placed without one.
  if (!catalog) throw DomainError("NO_CATALOG", "Katalog yok");
  if (order.items.empty()) throw DomainError("EMPTY", "Siparişte ürün yok");
  const auto now = clock_.now();
  // Prices are resolved for the delivery-platform channel and delivery service at the current
  // instant.
  const PriceResolver prices(catalog->priceLayers, PriceContext{catalog->brandId, catalog->storeId, {}, Channel::DELIVERY_PLATFORM, ServiceType::DELIVERY, now});
  const domain::LineContext context{*catalog, [&](ItemType type, std::string_view id) { return prices(type, id); },
                                    [&](std::string_view code) { return taxRateAt(catalog->taxRates, code, now, ServiceType::DELIVERY); }, {}, {}};
  std::vector<domain::CheckLine> built;
  for (const auto& item : order.items) {
    domain::OrderItemInput input;
    input.productId = item.productId;
    input.quantity = item.quantity;
    // Each item's built lines are appended in order.
    for (auto& line : domain::buildLines(input, context)) built.push_back(std::move(line));
  }
  json::array lines;
  for (const auto& line : built) lines.push_back(json::value_from(line));

  // The external order id is MOCK- plus a fresh id from character 24 on, whatever platform the
  // order names; displayNumber is filled next.
  PlacedOrder placed{newId(), "MOCK-" + newId().substr(24), 0};
  // Empty text when no business date can be derived.
  const auto businessDate = events::businessDate(now).value_or("");
  // The store's next display number for that business date.
  placed.displayNumber = store_.nextOrderNumber(businessDate);
  // The last six characters of the order id.
  const std::string shortCode = placed.orderId.substr(placed.orderId.size() - 6);
  std::vector<std::pair<std::string, json::object>> made;
  // pickupName is the customer's first word: Ayşe Yılmaz gives Ayşe, and a name without a space is
  // kept whole.
  made.emplace_back("CHECK_OPENED", json::object{{"businessDate", businessDate},
                                                 {"displayNumber", placed.displayNumber},
                                                 {"channel", "DELIVERY_PLATFORM"},
                                                 {"serviceType", "DELIVERY"},
                                                 {"paymentTiming", "POSTPAY"},
                                                 {"currencyCode", catalog->currencyCode},
                                                 {"catalogVersion", catalog->version},
                                                 {"pickupName", order.customerName.substr(0, order.customerName.find(' '))},
                                                 {"externalOrder", {{"platform", order.platform}, {"orderId", placed.orderId}, {"shortCode", shortCode}}}});
  made.emplace_back("LINES_ADDED", json::object{{"lines", std::move(lines)}});
  // A new customer id for every order; district and city are fixed values.
  made.emplace_back("CUSTOMER_ATTACHED", json::object{{"customerId", newId()},
                                                      {"name", order.customerName},
                                                      {"phone", order.phone},
                                                      {"address", {{"line", order.addressLine}, {"district", "Kadıköy"}, {"city", "İstanbul"}}}});
  std::string paymentId;
  // A prepaid order is started and captured at once for the lines' full total, so the check opens
  // already paid.
  if (order.paidOnline) {
    paymentId = newId();
    made.emplace_back("PAYMENT_STARTED", json::object{{"paymentId", paymentId},
                                                      {"paymentMethodId", "platform-" + order.platform},
                                                      {"paymentType", "PLATFORM_PREPAID"},
                                                      {"amountMinor", domain::linesTotalMinor(built)}});
    made.emplace_back("PAYMENT_CAPTURED", json::object{{"paymentId", paymentId}});
  }
  // No existing check: the events open a new one under placed.checkId.
  place(nullptr, placed.checkId, made);
  // Recorded as undecided, with empty decision, reason and decider; paymentId stays empty for
  // orders not paid online.
  SqliteStatement(store_.db(), "INSERT INTO platform_orders (checkId, platform, orderId, displayNumber, paymentId, decision, prepMinutes, reason, decidedAt, decidedBy)"
                               " VALUES (?, ?, ?, ?, ?, '', 0, '', '', '')")
      .bind(1, placed.checkId)
      .bind(2, order.platform)
      .bind(3, placed.orderId)
      .bind(4, placed.displayNumber)
      .bind(5, paymentId)
      .run();
  return placed;
}

ServerResponse PlatformsArea::devOrder(const json::value& body) {
  static const json::value empty = json::object();
  // A null body counts as an empty object, so a bare request places the default demo order on
  // MOCK.
  BodyFields fields(body.is_null() ? empty : body);
  PlatformOrder order;
  order.platform = fields.optionalText("platform", 1, 40, Trim::yes, "Platform kodu 1–40 karakter olmalı").value_or("MOCK");
  if (auto name = fields.optionalText("customerName", 1, 120, Trim::yes, "Müşteri adı 1–120 karakter olmalı")) order.customerName = *name;
  if (auto paid = fields.optionalBoolean("paidOnline", "Çevrim içi ödeme evet/hayır olmalı")) order.paidOnline = *paid;
  if (const auto* items = fields.member("items")) {
    // The count rule is recorded before any entry is read, so it is the failure reported when both
    // fail.
    fields.require(items->is_array() && !items->get_array().empty() && items->get_array().size() <= kMaxOrderItems, "Sipariş 1–20 ürün olmalı");
    if (items->is_array())
      for (const auto& entry : items->get_array()) {
        BodyFields item(entry, "Ürün satırı geçersiz");
        // Each entry gets its own BodyFields, and quantity defaults to 1.
        order.items.push_back({item.text("productId", 1, 64, Trim::no, "Ürün numarası geçersiz"), item.optionalInteger("quantity", 1, 99, "Adet 1–99 olmalı").value_or(1)});
        fields.include(item);
      }
  } else {
    order.items = {{"0192f5a0-de30-7000-8000-000000000121", 2}, {"0192f5a0-de30-7000-8000-000000000143", 1}}; // köfte twice and a latte
  }
  if (!fields.ok()) return fields.refusal();
  // Checked after the body, so body errors come first as 400.
  if (!platformKnown(store_.db(), order.platform)) return refusal(404, "NOT_FOUND", "Platform bulunamadı: " + order.platform);
  try {
    const auto placed = placeOrder(order);
    return jsonAnswer(200, json::object{{"checkId", placed.checkId}, {"orderId", placed.orderId}, {"displayNumber", placed.displayNumber}});
  } catch (const DomainError& e) {
    // Domain refusals, such as a missing catalogue or an event failing the contract, become 409
    // with their code.
    return refusal(409, e.code(), e.what());
  }
}

ServerResponse PlatformsArea::decide(const Device& device, const json::value& body) {
  BodyFields fields(body);
  const auto checkId = fields.uuid("checkId", "Sipariş numarası geçersiz");
  // A missing decision is read as null, which fails the nested record with its own message.
  static const json::value none;
  const auto* given = fields.member("decision");
  BodyFields decision(given ? *given : none, "Karar geçersiz");
  const auto accept = decision.optionalBoolean("accept", "Karar kabul ya da ret olmalı");
  // accept must be present, so the dereferences of accept below are reached only when it is.
  decision.require(accept.has_value(), "Karar kabul ya da ret olmalı");
  std::int64_t prepMinutes = 0;
  std::string reason;
  // Only accepting needs prepMinutes, and only rejecting needs a reason.
  if (accept && *accept) prepMinutes = decision.integer("prepMinutes", 1, 240, "Hazırlama süresi 1–240 dakika olmalı");
  if (accept && !*accept) reason = decision.oneOf("reason", {"TOO_BUSY", "ITEM_UNAVAILABLE", "STORE_CLOSED", "OTHER"}, "Ret nedeni seçin");
  // The nested failure is handed up after checkId is read, so a bad checkId is reported first.
  fields.include(decision);
  if (!fields.ok()) return fields.refusal();

  auto& db = store_.db();
  SqliteStatement read(db, "SELECT decision, paymentId, displayNumber FROM platform_orders WHERE checkId = ?");
  read.bind(1, checkId);
  if (!read.step()) return refusal(404, "NOT_FOUND", "Platform siparişi bulunamadı");
  const std::string wanted = *accept ? "ACCEPTED" : "REJECTED";
  if (!read.text(0).empty()) {
    // Repeating the same decision answers success again; the opposite decision is refused.
    if (read.text(0) == wanted) return jsonAnswer(200, json::object{{"ok", true}, {"displayNumber", read.integer(2)}});
    return refusal(409, "ALREADY_DECIDED", read.text(0) == "ACCEPTED" ? "Bu sipariş zaten kabul edildi" : "Bu sipariş zaten reddedildi");
  }
  const std::string paymentId = read.text(1);
  const auto displayNumber = read.integer(2);
  // The check is rebuilt from events so the round and refund reflect its current lines and
  // payments.
  auto check = checkOf(checkId);
  if (!check) return refusal(404, "NOT_FOUND", "Platform siparişi bulunamadı");
  std::vector<std::pair<std::string, json::object>> made;
  try {
    if (*accept) {
      std::vector<domain::CheckLine> unsent;
      json::array lineIds;
      for (const auto* line : domain::activeLines(*check))
        if (!line->roundId) {
          unsent.push_back(*line);
          lineIds.emplace_back(line->id);
        }
      if (!unsent.empty()) {
        const auto package = store_.catalogPackage();
        const auto catalog = package ? readCatalog(package->body) : nullptr;
        // Without a catalogue the round carries no tickets.
        const auto tickets = catalog ? domain::routeTickets(unsent, catalog->stationRoutes, catalog->defaultStationId) : std::vector<domain::TicketEntry>{};
        // roundNo follows the check's existing rounds, so a check with none gets round 1.
        made.emplace_back("ROUND_SENT", json::object{{"roundId", newId()},
                                                     {"roundNo", static_cast<std::int64_t>(check->rounds.size()) + 1},
                                                     {"lineIds", std::move(lineIds)},
                                                     {"tickets", json::value_from(tickets)}});
      }
    } else {
      // Only prepaid orders have a payment to refund; the amount is what was paid and not yet
      // refunded, so 25000 paid with 5000 refunded gives 20000.
      if (!paymentId.empty())
        made.emplace_back("REFUND_ISSUED", json::object{{"paymentId", newId()},
                                                        {"refundedPaymentId", paymentId},
                                                        {"amountMinor", check->totals.paidMinor - check->totals.refundedMinor},
                                                        {"paymentType", "PLATFORM_PREPAID"}});
      // The reject reason is joined into the void code, for example PLATFORM_REJECTED_TOO_BUSY.
      made.emplace_back("CHECK_VOIDED", json::object{{"reasonCode", "PLATFORM_REJECTED_" + reason}});
    }
    // An accept with every line already sent places no events.
    place(&*check, checkId, made);
  } catch (const DomainError& e) {
    return refusal(409, e.code(), e.what());
  }
  // The decision is stored only after the events are placed, so a refused event leaves the order
  // undecided.
  SqliteStatement(db, "UPDATE platform_orders SET decision = ?, prepMinutes = ?, reason = ?, decidedAt = ?, decidedBy = ? WHERE checkId = ?")
      .bind(1, wanted)
      .bind(2, prepMinutes)
      .bind(3, reason)
      .bind(4, formatInstant(clock_.now()))
      .bind(5, device.deviceId)
      .bind(6, checkId)
      .run();
  return jsonAnswer(200, json::object{{"ok", true}, {"displayNumber", displayNumber}});
}

} // namespace kuvel::devhub
