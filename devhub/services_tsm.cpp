/*
 * Simulates the link between the hub and fiscal terminals for orders. An order sent for a check
 * waits in `tsm_orders`, the /v1/dev/tsm routes pay, lock or reject it, and devices poll results
 * and acknowledge closed ones. `move` sets LOCKED or ERROR on any order not yet CLOSED, and `pay`
 * closes it. A payment for an order already CLOSED becomes an unresolved row in `tsm_extras` until
 * staff resolve it with a note. The single link record in `tsm_link` and the terminal list in
 * `tsm_pavo` are edited separately. Amounts arrive in lira and are stored in minor units.
 */
#include "devhub/services_tsm.h"

#include "base/ids.h"
#include "base/instant.h"
#include "base/turkish_text.h"
#include "devhub/answers.h"
#include "devhub/services_limits.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cmath>
#include <cstdio>

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

// Upper bound in lira, not minor units, for prices, discounts, totals and payment amounts.
constexpr double kMaxLira = 10000000;
constexpr const char* kPavoSerialHint = "Pavo seri numarasını yazın (ör. PAV86P014143).";

// Fails when the value is missing or not a number, and accepts integers and doubles alike. Both
// bounds are inclusive.
bool isNumberIn(const json::value* value, double min, double max) {
  if (!value || !value->is_number()) return false;
  const double number = value->to_number<double>();
  return number >= min && number <= max;
}

// Rounds to the nearest rather than truncating, because 19.99 * 100 is 1998.9999999999998 in
// binary. It rounds to 1999, where truncation would give 1998.
std::int64_t liraToMinor(const json::value& lira) { return static_cast<std::int64_t>(std::llround(lira.to_number<double>() * 100)); }

// The `result` column holds '' until `pay` writes a result, so an unpaid order reports null.
json::value parsedOrNull(const std::string& text) { return text.empty() ? json::value(nullptr) : json::parse(text); }

// The order body's limits, as the terminals' clouds take them.
void checkOrderBody(BodyFields& fields, const json::value* order) {
  static const json::value missing;
  BodyFields o(order ? *order : missing, "Sipariş bilgisi eksik");
  o.text("name", 1, 60, Trim::yes, "Sipariş adı 1–60 karakter olmalı");
  o.integer("no", 0, 999999, "Sipariş numarası 0–999999 olmalı");
  const auto* items = o.member("items");
  o.require(items && items->is_array() && !items->as_array().empty() && items->as_array().size() <= 300, "Siparişte 1–300 kalem olmalı");
  if (items && items->is_array())
    for (const auto& item : items->as_array()) {
      BodyFields i(item, "Kalem bilgisi eksik");
      i.text("name", 1, 80, Trim::no, "Kalem adı 1–80 karakter olmalı");
      // Unit price, quantity and discount may be fractional and are checked as numbers. VAT and
      // section must be integers.
      i.require(isNumberIn(i.member("unitPrice"), 0, kMaxLira), "Birim fiyat 0–10.000.000 ₺ olmalı");
      i.integer("vat", 0, 100, "KDV oranı 0–100 olmalı");
      i.require(isNumberIn(i.member("quantity"), 0, 100000), "Miktar 0–100000 olmalı");
      i.optionalText("barcode", 0, 40, Trim::no, "Barkod en çok 40 karakter olmalı");
      i.optionalText("unit", 0, 10, Trim::no, "Birim en çok 10 karakter olmalı");
      i.require(isNumberIn(i.member("discountAmount"), 0, kMaxLira), "Kalem indirimi 0–10.000.000 ₺ olmalı");
      i.optionalInteger("section", 1, 255, "Kısım 1–255 olmalı");
      // Each item's failures are merged into the order's, so one bad item refuses the whole
      // request.
      o.include(i);
    }
  // All three order amounts are required, each within 0–kMaxLira.
  for (const char* amount : {"totalAmount", "subtotalAmount", "discountAmount"})
    o.require(isNumberIn(o.member(amount), 0, kMaxLira), "Sipariş tutarları 0–10.000.000 ₺ olmalı");
  // Payments are optional. When given, there must be at most 10, each with a type from the list
  // and an optional amount.
  if (const auto* payments = o.member("payments")) {
    o.require(payments->is_array() && payments->as_array().size() <= 10, "En çok 10 ödeme olabilir");
    if (payments->is_array())
      for (const auto& payment : payments->as_array()) {
        BodyFields p(payment, "Ödeme bilgisi eksik");
        p.oneOf("type", {"CreditCardPayment", "CashPayment", "MealCardPayment", "CreditPayment", "NoPayment", "OpenAccount", "MoneyTransfer"},
                "Ödeme türü geçersiz");
        if (const auto* amount = p.member("amount")) p.require(isNumberIn(amount, 0, kMaxLira), "Ödeme tutarı 0–10.000.000 ₺ olmalı");
        o.include(p);
      }
  }
  o.optionalText("note", 0, 200, Trim::no, "Not en çok 200 karakter olmalı");
  fields.include(o);
}

// Pads to at least four digits: 7 becomes "0007", and 12345 stays "12345" because the width is
// only a minimum.
std::string padded(std::int64_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%04lld", static_cast<long long>(n));
  return text;
}

} // namespace

// All four tables are created in one transaction. The CHECK on `tsm_link` allows only the row with
// id 1, so there is at most one link record.
TsmArea::TsmArea(HubStore& store, const Clock& clock) : db_(store.db()), clock_(clock) {
  db_.transaction([&] {
    createTables(db_, "tsm_orders",
                 "CREATE TABLE IF NOT EXISTS tsm_orders (checkId TEXT PRIMARY KEY, name TEXT NOT NULL, body TEXT NOT NULL, status TEXT NOT NULL,"
                 " result TEXT NOT NULL DEFAULT '', problem TEXT NOT NULL DEFAULT '', totalMinor INTEGER NOT NULL, updatedAt TEXT NOT NULL,"
                 " closedAt TEXT NOT NULL DEFAULT '', acknowledged INTEGER NOT NULL DEFAULT 0);"
                 "CREATE TABLE IF NOT EXISTS tsm_extras (id TEXT PRIMARY KEY, checkId TEXT NOT NULL, result TEXT NOT NULL, source TEXT NOT NULL,"
                 " deviceSerial TEXT NOT NULL, receiptNo TEXT NOT NULL, totalMinor INTEGER NOT NULL, resolvedNote TEXT NOT NULL DEFAULT '');"
                 "CREATE TABLE IF NOT EXISTS tsm_link (id INTEGER PRIMARY KEY CHECK (id = 1), record TEXT NOT NULL);"
                 "CREATE TABLE IF NOT EXISTS tsm_pavo (serial TEXT PRIMARY KEY, name TEXT NOT NULL, send INTEGER NOT NULL, paired INTEGER NOT NULL,"
                 " pairingCode TEXT NOT NULL)");
  });
}

// The /v1/dev/tsm routes act as the terminal side: paying, locking and rejecting orders.
std::optional<ServerResponse> TsmArea::answer(const Device&, const ServerRequest& request, const json::value& body) {
  const auto path = pathOf(request.target);
  if (request.method == "GET") {
    if (path == "/v1/tsm/results") return results();
    if (path == "/v1/tsm/link") return link();
    if (path == "/v1/tsm/pavo") return pavoList();
    return std::nullopt;
  }
  if (request.method != "POST") return std::nullopt;
  if (path == "/v1/tsm/orders") return sendOrder(body);
  if (path == "/v1/tsm/orders/cancel") return cancelOrder(body);
  if (path == "/v1/tsm/results/ack") return acknowledge(body);
  if (path == "/v1/tsm/check") return checkOrder(body);
  if (path == "/v1/tsm/extras/resolve") return resolveExtra(body);
  if (path == "/v1/tsm/setup") return setup(body);
  if (path == "/v1/tsm/devices") return saveDevices(body);
  if (path == "/v1/tsm/pavo/add") return pavoAdd(body);
  if (path == "/v1/tsm/pavo/check") return pavoCheck(body);
  if (path == "/v1/tsm/pavo/save") return pavoSave(body);
  if (path == "/v1/tsm/pavo/remove") return pavoRemove(body);
  if (path == "/v1/dev/tsm/pay") return pay(body);
  if (path == "/v1/dev/tsm/lock") return move(body, "LOCKED");
  if (path == "/v1/dev/tsm/reject") return move(body, "ERROR");
  return std::nullopt;
}

// The shared reader behind every status check. It returns the order row as JSON, with `result`
// parsed or null, `acknowledged` as a bool and the stored order body parsed back.
std::optional<json::object> TsmArea::order(const std::string& checkId) {
  SqliteStatement read(db_, "SELECT checkId, name, status, result, problem, totalMinor, closedAt, acknowledged, body FROM tsm_orders WHERE checkId = ?");
  read.bind(1, checkId);
  if (!read.step()) return std::nullopt;
  return json::object{{"checkId", read.text(0)},     {"name", read.text(1)},          {"status", read.text(2)},
                      {"result", parsedOrNull(read.text(3))}, {"problem", read.text(4)}, {"totalMinor", read.integer(5)},
                      {"closedAt", read.text(6)},    {"acknowledged", read.integer(7) != 0}, {"order", json::parse(read.text(8))}};
}

// Sending the same checkId again replaces the row through INSERT OR REPLACE. The row returns to
// OPEN, and `result`, `problem`, `closedAt` and `acknowledged` fall back to their defaults. This
// is refused while the terminal holds the order (LOCKED), or while it is CLOSED but not yet
// acknowledged. An acknowledged closed order can be sent again.
ServerResponse TsmArea::sendOrder(const json::value& body) {
  BodyFields fields(body);
  const auto checkId = fields.uuid("checkId", "Sipariş numarası geçersiz");
  checkOrderBody(fields, fields.member("order"));
  if (!fields.ok()) return fields.refusal();
  // Only reached after validation, so `order` is present.
  const auto& sent = body.at("order");
  if (const auto earlier = order(checkId)) {
    const auto status = earlier->at("status").as_string();
    if (status == "LOCKED") return refusal(409, "LOCKED", "Cihazda ödeme alınıyor; bitince yeniden deneyin.");
    if (status == "CLOSED" && !earlier->at("acknowledged").as_bool()) return refusal(409, "PAID", "Bu adisyon yazarkasada ödenmiş.");
  }
  // The stored name is trimmed, and the total comes from `totalAmount` converted to minor units.
  SqliteStatement(db_, "INSERT OR REPLACE INTO tsm_orders (checkId, name, body, status, totalMinor, updatedAt) VALUES (?, ?, ?, 'OPEN', ?, ?)")
      .bind(1, checkId)
      .bind(2, std::string(trimmed(sent.at("name").as_string())))
      .bind(3, json::serialize(sent))
      .bind(4, liraToMinor(sent.at("totalAmount")))
      .bind(5, formatInstant(clock_.now()))
      .run();
  // Terminals that should receive orders but are not paired yet do not get it.
  json::array warnings;
  // Each unpaired sending terminal is named by its name, or by its serial when the name is empty.
  // The order is stored either way.
  SqliteStatement unpaired(db_, "SELECT serial, name FROM tsm_pavo WHERE send = 1 AND paired = 0 ORDER BY serial");
  while (unpaired.step()) warnings.push_back(json::value((unpaired.text(1).empty() ? unpaired.text(0) : unpaired.text(1)) + ": eşleşmemiş"));
  return jsonAnswer(200, json::object{{"warnings", std::move(warnings)}});
}

// An acknowledged order counts as not found. Only OPEN or ERROR orders are deleted.
ServerResponse TsmArea::cancelOrder(const json::value& body) {
  BodyFields fields(body);
  const auto checkId = fields.uuid("checkId", "Sipariş numarası geçersiz");
  if (!fields.ok()) return fields.refusal();
  const auto found = order(checkId);
  if (!found || found->at("acknowledged").as_bool()) return refusal(404, "NOT_FOUND", "Sipariş cihazlarda yok.");
  const auto status = found->at("status").as_string();
  if (status == "LOCKED") return refusal(409, "LOCKED", "Cihazda ödeme alınıyor; geri alınamaz.");
  if (status == "CLOSED") return refusal(409, "PAID", "Sipariş cihazda ödenmiş; geri alınamaz.");
  SqliteStatement(db_, "DELETE FROM tsm_orders WHERE checkId = ?").bind(1, checkId).run();
  return jsonAnswer(200, json::object{});
}

// Lists unacknowledged orders by `updatedAt`, then checkId, with `closedAt` only on CLOSED ones,
// and unresolved extras in insertion order. The ids are collected before `order` is called for
// each.
ServerResponse TsmArea::results() {
  json::array orders, extras;
  std::vector<std::string> open;
  SqliteStatement read(db_, "SELECT checkId FROM tsm_orders WHERE acknowledged = 0 ORDER BY updatedAt, checkId");
  while (read.step()) open.push_back(read.text(0));
  for (const auto& checkId : open) {
    // The id was just read from the same table, so the order exists.
    auto found = *order(checkId);
    json::object entry{{"checkId", found.at("checkId")}, {"status", found.at("status")}, {"result", found.at("result")},
                       {"totalMinor", found.at("totalMinor")}, {"name", found.at("name")}};
    if (found.at("status") == "CLOSED") entry["closedAt"] = found.at("closedAt");
    orders.push_back(std::move(entry));
  }
  SqliteStatement unresolved(db_, "SELECT id, checkId, result, source, deviceSerial, receiptNo, totalMinor FROM tsm_extras WHERE resolvedNote = '' ORDER BY rowid");
  while (unresolved.step())
    extras.push_back(json::object{{"id", unresolved.text(0)},           {"checkId", unresolved.text(1)},
                                  {"result", json::parse(unresolved.text(2))}, {"source", unresolved.text(3)},
                                  {"deviceSerial", unresolved.text(4)}, {"receiptNo", unresolved.text(5)},
                                  {"totalMinor", unresolved.integer(6)}});
  return jsonAnswer(200, json::object{{"orders", std::move(orders)}, {"extras", std::move(extras)}});
}

// Only a CLOSED order is marked, and any other id answers 200 without change. Once acknowledged,
// the order leaves `results`, `cancelOrder` treats it as unknown, and `sendOrder` may replace it.
ServerResponse TsmArea::acknowledge(const json::value& body) {
  BodyFields fields(body);
  const auto checkId = fields.uuid("checkId", "Sipariş numarası geçersiz");
  if (!fields.ok()) return fields.refusal();
  SqliteStatement(db_, "UPDATE tsm_orders SET acknowledged = 1 WHERE checkId = ? AND status = 'CLOSED'").bind(1, checkId).run();
  return jsonAnswer(200, json::object{});
}

// An unknown checkId answers 200 with both fields null rather than 404. An empty problem is sent
// as null.
ServerResponse TsmArea::checkOrder(const json::value& body) {
  BodyFields fields(body);
  const auto checkId = fields.uuid("checkId", "Sipariş numarası geçersiz");
  if (!fields.ok()) return fields.refusal();
  const auto found = order(checkId);
  if (!found) return jsonAnswer(200, json::object{{"order", nullptr}, {"problem", nullptr}});
  const auto& problem = found->at("problem").as_string();
  return jsonAnswer(200, json::object{{"order", {{"status", found->at("status")}, {"result", found->at("result")}, {"totalMinor", found->at("totalMinor")}}},
                                      {"problem", problem.empty() ? json::value(nullptr) : json::value(problem)}});
}

// The note must be 1–200 characters after trimming. A resolved extra drops out of `results`, and
// resolving again overwrites the note.
ServerResponse TsmArea::resolveExtra(const json::value& body) {
  BodyFields fields(body);
  const auto id = fields.uuid("id", "Kayıt numarası geçersiz");
  const auto note = fields.text("note", 1, 200, Trim::yes, "Ne yapıldığını yazın (ör. cihazda iade edildi).");
  if (!fields.ok()) return fields.refusal();
  SqliteStatement known(db_, "SELECT 1 FROM tsm_extras WHERE id = ?");
  known.bind(1, id);
  if (!known.step()) return refusal(404, "NOT_FOUND", "Kayıt bulunamadı.");
  SqliteStatement(db_, "UPDATE tsm_extras SET resolvedNote = ? WHERE id = ?").bind(1, note).bind(2, id).run();
  return jsonAnswer(200, json::object{});
}

// With no stored row, the default shows no link and all access off, with an empty tax-number list.
json::object TsmArea::linkRecord() {
  SqliteStatement read(db_, "SELECT record FROM tsm_link WHERE id = 1");
  if (!read.step()) return {{"link", nullptr}, {"access", {{"integrator", false}, {"ownAccount", false}, {"taxNumbers", json::array()}}}};
  return json::parse(read.text(0)).as_object();
}

ServerResponse TsmArea::link() { return jsonAnswer(200, linkRecord()); }

// The device serial is uppercased by `plainUpper`. The VKN is optional, with 10–11 characters, and
// a fixed default is used when it is absent. Setup grants integrator access for that tax number.
ServerResponse TsmArea::setup(const json::value& body) {
  BodyFields fields(body);
  const auto csn = plainUpper(fields.text("csn", 1, 40, Trim::yes, "Cihazın seri numarasını yazın."));
  const auto vkn = fields.optionalText("vkn", 10, 11, Trim::yes, "VKN 10 ya da 11 haneli olmalı");
  if (!fields.ok()) return fields.refusal();
  const std::string taxNumber = vkn.value_or("1234567890");
  auto record = linkRecord();
  json::array devices;
  // Devices from an earlier link are kept, and the given serial is appended with `send` true only
  // when it is not already listed.
  if (const auto* existing = record.at("link").if_object()) devices = existing->at("devices").as_array();
  if (std::none_of(devices.begin(), devices.end(), [&](const json::value& d) { return d.at("csn") == json::value(csn); }))
    devices.push_back(json::object{{"csn", csn}, {"name", nullptr}, {"send", true}});
  record["link"] = json::object{{"matchName", "Kuvel Demo Kafe"}, {"vkn", taxNumber}, {"devices", std::move(devices)}};
  record["access"] = json::object{{"integrator", true}, {"ownAccount", false}, {"taxNumbers", json::array{json::value(taxNumber)}}};
  SqliteStatement(db_, "INSERT OR REPLACE INTO tsm_link (id, record) VALUES (1, ?)").bind(1, json::serialize(record)).run();
  return jsonAnswer(200, json::object{{"matchName", "Kuvel Demo Kafe"}, {"vkn", taxNumber}});
}

// Replaces the whole device list of an existing link. The body is validated before the link is
// checked, which answers 409 when there is no link.
ServerResponse TsmArea::saveDevices(const json::value& body) {
  BodyFields fields(body);
  const auto* devices = fields.member("devices");
  fields.require(devices && devices->is_array() && devices->as_array().size() <= 50, "En çok 50 cihaz olabilir");
  const auto* send = fields.member("send");
  fields.require(!send || (send->is_array() && send->as_array().size() <= 50), "Gönderilecek cihaz listesi geçersiz");
  if (devices && devices->is_array())
    for (const auto& device : devices->as_array()) {
      BodyFields d(device, "Cihaz bilgisi eksik");
      d.text("csn", 1, 40, Trim::yes, "Cihaz seri numarası geçersiz");
      d.optionalText("name", 0, 60, Trim::yes, "Cihaz adı en çok 60 karakter olmalı");
      fields.include(d);
    }
  if (!fields.ok()) return fields.refusal();
  auto record = linkRecord();
  if (!record.at("link").is_object()) return refusal(409, "NOT_LINKED", "Mağaza Inpos'a bağlı değil.");
  json::array saved;
  for (const auto& device : devices->as_array()) {
    const auto& csn = device.at("csn");
    // With no `send` list, every device sends. Otherwise a device sends only when its `csn` value,
    // as it appears in the body, equals an entry of the list.
    const bool sends = !send || std::find(send->as_array().begin(), send->as_array().end(), csn) != send->as_array().end();
    const auto* name = device.as_object().if_contains("name");
    saved.push_back(json::object{{"csn", csn}, {"name", name ? *name : json::value(nullptr)}, {"send", sends}});
  }
  record["link"].as_object()["devices"] = std::move(saved);
  SqliteStatement(db_, "UPDATE tsm_link SET record = ? WHERE id = 1").bind(1, json::serialize(record)).run();
  return jsonAnswer(200, json::object{{"link", record.at("link")}});
}

// `pairingCode` is shown only while the terminal is unpaired and the code is non-empty.
std::optional<json::object> TsmArea::pavoTerminal(const std::string& serial) {
  SqliteStatement read(db_, "SELECT serial, name, send, paired, pairingCode FROM tsm_pavo WHERE serial = ?");
  read.bind(1, serial);
  if (!read.step()) return std::nullopt;
  json::object terminal{{"serial", read.text(0)}, {"name", read.text(1)}, {"send", read.integer(2) != 0}, {"paired", read.integer(3) != 0}};
  if (!read.text(4).empty() && read.integer(3) == 0) terminal["pairingCode"] = read.text(4);
  return terminal;
}

// Ordered by rowid. INSERT OR REPLACE in `pavoAdd` gives a re-added serial a new rowid, which
// moves it to the end.
json::array TsmArea::pavoTerminals() {
  std::vector<std::string> serials;
  SqliteStatement read(db_, "SELECT serial FROM tsm_pavo ORDER BY rowid");
  while (read.step()) serials.push_back(read.text(0));
  json::array terminals;
  for (const auto& serial : serials) terminals.push_back(*pavoTerminal(serial));
  return terminals;
}

// `keys` and `storeKey` are always answered as true.
ServerResponse TsmArea::pavoList() { return jsonAnswer(200, json::object{{"terminals", pavoTerminals()}, {"keys", true}, {"storeKey", true}}); }

namespace {

// Trimmed and passed through `plainUpper`, then accepted only at 8–20 characters of A–Z and 0–9. A
// 7-character serial, or one with a dash, is refused.
std::optional<std::string> pavoSerial(const json::value& body) {
  const auto* value = fields::member(body, "serial");
  if (!value || !value->is_string()) return std::nullopt;
  std::string serial = plainUpper(trimmed(value->as_string()));
  if (serial.size() < 8 || serial.size() > 20) return std::nullopt;
  for (const unsigned char c : serial)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return std::nullopt;
  return serial;
}

} // namespace

// The serial is checked before the other fields. Re-adding a serial resets its name, sets `send`
// to 1 and redoes pairing. Any `apiKey`, even an empty one, marks the terminal paired at once. The
// pairing code is the serial's last four characters, so "PAV86P014143" gives "4143". The
// 8-character minimum keeps the substr in range.
ServerResponse TsmArea::pavoAdd(const json::value& body) {
  const auto serial = pavoSerial(body);
  if (!serial) return refusal(400, "BAD_REQUEST", kPavoSerialHint);
  BodyFields fields(body);
  const auto name = fields.optionalText("name", 0, 60, Trim::yes, "Cihaz adı en çok 60 karakter olmalı");
  const auto apiKey = fields.optionalText("apiKey", 0, 500, Trim::yes, "API anahtarı en çok 500 karakter olmalı");
  if (!fields.ok()) return fields.refusal();
  // The simulated Pavo cloud pairs at once when the store's key comes along, else asks the terminal.
  SqliteStatement(db_, "INSERT OR REPLACE INTO tsm_pavo (serial, name, send, paired, pairingCode) VALUES (?, ?, 1, ?, ?)")
      .bind(1, *serial)
      .bind(2, name.value_or(""))
      .bind(3, std::int64_t(apiKey ? 1 : 0))
      .bind(4, serial->substr(serial->size() - 4))
      .run();
  return jsonAnswer(200, json::object{{"terminal", *pavoTerminal(*serial)}});
}

// Answers 404 for an unknown serial. Once paired, the terminal's pairing code is no longer shown.
ServerResponse TsmArea::pavoCheck(const json::value& body) {
  const auto serial = pavoSerial(body);
  if (!serial) return refusal(400, "BAD_REQUEST", kPavoSerialHint);
  if (!pavoTerminal(*serial)) return refusal(404, "NOT_FOUND", "Bu seri numarası listede yok.");
  // Checking stands for the staff approving the request on the terminal.
  SqliteStatement(db_, "UPDATE tsm_pavo SET paired = 1 WHERE serial = ?").bind(1, *serial).run();
  return jsonAnswer(200, json::object{{"terminal", *pavoTerminal(*serial)}});
}

// Terminals are checked and updated one by one. A bad entry stops with a refusal, but the entries
// before it are already updated. An unknown serial updates nothing. An absent name stores empty
// text, and an absent `send` stores 1.
ServerResponse TsmArea::pavoSave(const json::value& body) {
  BodyFields fields(body);
  const auto* terminals = fields.member("terminals");
  fields.require(terminals && terminals->is_array() && terminals->as_array().size() <= 50, "En çok 50 cihaz olabilir");
  if (!fields.ok()) return fields.refusal();
  for (const auto& terminal : terminals->as_array()) {
    const auto serial = pavoSerial(terminal);
    if (!serial) return refusal(400, "BAD_REQUEST", kPavoSerialHint);
    BodyFields t(terminal, "Cihaz bilgisi eksik");
    const auto name = t.optionalText("name", 0, 60, Trim::yes, "Cihaz adı en çok 60 karakter olmalı");
    const auto send = t.optionalBoolean("send", "Gönderim seçimi geçersiz");
    if (!t.ok()) return t.refusal();
    SqliteStatement(db_, "UPDATE tsm_pavo SET name = ?, send = ? WHERE serial = ?")
        .bind(1, name.value_or(""))
        .bind(2, std::int64_t(send.value_or(true) ? 1 : 0))
        .bind(3, *serial)
        .run();
  }
  return jsonAnswer(200, json::object{{"terminals", pavoTerminals()}});
}

// Removing an unknown serial still answers 200.
ServerResponse TsmArea::pavoRemove(const json::value& body) {
  const auto serial = pavoSerial(body);
  if (!serial) return refusal(400, "BAD_REQUEST", kPavoSerialHint);
  SqliteStatement(db_, "DELETE FROM tsm_pavo WHERE serial = ?").bind(1, *serial).run();
  return jsonAnswer(200, json::object{});
}

// Payments come from the body when given as an array, and otherwise as a single card payment of
// the order's `totalAmount`. The receipt number is the count of closed orders plus extras, plus
// one: 2 closed and 1 extra give "0004". When no serial is given, a fixed default is used.
ServerResponse TsmArea::pay(const json::value& body) {
  BodyFields fields(body);
  const auto checkId = fields.uuid("checkId", "Sipariş numarası geçersiz");
  const auto serial = fields.optionalText("deviceSerial", 1, 40, Trim::yes, "Cihaz seri numarası geçersiz");
  if (!fields.ok()) return fields.refusal();
  const auto found = order(checkId);
  if (!found) return refusal(404, "NOT_FOUND", "Sipariş cihazlarda yok.");
  const auto& sent = found->at("order");
  // Paid as the order asks: its payments, else the whole amount by card.
  json::array payments;
  if (const auto* given = fields.member("payments"); given && given->is_array()) payments = given->as_array();
  else payments.push_back(json::object{{"type", "CreditCardPayment"}, {"amount", sent.at("totalAmount")}});
  SqliteStatement count(db_, "SELECT (SELECT COUNT(*) FROM tsm_orders WHERE status = 'CLOSED') + (SELECT COUNT(*) FROM tsm_extras)");
  count.step();
  const std::string receiptNo = padded(count.integer(0) + 1);
  const std::string deviceSerial = serial.value_or("PAV0000001");
  const auto now = formatInstant(clock_.now());
  json::object result{{"name", found->at("name")},
                      {"payments", payments},
                      {"receipt", {{"no", receiptNo}, {"zNo", "0001"}, {"date", now}}},
                      {"deviceSerial", deviceSerial}};
  std::int64_t total = 0;
  // Payments without a numeric amount add nothing to the stored total.
  for (const auto& p : payments)
    if (const auto* amount = fields::member(p, "amount"); amount && amount->is_number()) total += liraToMinor(*amount);

  // A payment for an order already CLOSED, acknowledged or not, becomes an unresolved extra, and
  // the order itself is left unchanged.
  if (found->at("status") == "CLOSED") {
    SqliteStatement(db_, "INSERT INTO tsm_extras (id, checkId, result, source, deviceSerial, receiptNo, totalMinor) VALUES (?, ?, ?, 'PAVO', ?, ?, ?)")
        .bind(1, newId())
        .bind(2, checkId)
        .bind(3, json::serialize(result))
        .bind(4, deviceSerial)
        .bind(5, receiptNo)
        .bind(6, total)
        .run();
    return jsonAnswer(200, json::object{{"extra", true}, {"result", result}});
  }
  // OPEN, LOCKED and ERROR orders close alike. The earlier problem is cleared, and `updatedAt` and
  // `closedAt` share one timestamp.
  SqliteStatement(db_, "UPDATE tsm_orders SET status = 'CLOSED', result = ?, problem = '', updatedAt = ?, closedAt = ? WHERE checkId = ?")
      .bind(1, json::serialize(result))
      .bind(2, now)
      .bind(3, now)
      .bind(4, checkId)
      .run();
  return jsonAnswer(200, json::object{{"extra", false}, {"result", result}});
}

// Sets the given status on any order not CLOSED, so LOCKED and ERROR can follow each other. The
// problem text is replaced, and cleared when absent. While an order is LOCKED, both `sendOrder`
// and `cancelOrder` refuse it.
ServerResponse TsmArea::move(const json::value& body, const std::string& status) {
  BodyFields fields(body);
  const auto checkId = fields.uuid("checkId", "Sipariş numarası geçersiz");
  const auto problem = fields.optionalText("problem", 1, 200, Trim::yes, "Açıklama en çok 200 karakter olmalı");
  if (!fields.ok()) return fields.refusal();
  const auto found = order(checkId);
  if (!found || found->at("status") == "CLOSED") return refusal(409, "NOT_OPEN", "Sipariş cihazda açık değil.");
  SqliteStatement(db_, "UPDATE tsm_orders SET status = ?, problem = ?, updatedAt = ? WHERE checkId = ?")
      .bind(1, status)
      .bind(2, problem.value_or(""))
      .bind(3, formatInstant(clock_.now()))
      .bind(4, checkId)
      .run();
  return jsonAnswer(200, json::object{});
}

} // namespace kuvel::devhub
