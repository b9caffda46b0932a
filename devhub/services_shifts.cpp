/*
 * Keeps one open cash shift per device as a JSON record in the `shifts` table and answers the
 * shift routes from it. Opening stores the store's last event sequence in a hidden `fromStoreSeq`
 * field, which closing uses to count only cash events placed after opening. Every answer erases
 * that field before sending. Movements append pay-ins and pay-outs to the record. Closing adds up
 * the counted denominations, works out the expected cash and marks the row closed, so the single
 * `closed = 0` row per device is the state all handlers share.
 */
#include "devhub/services_shifts.h"

#include "base/ids.h"
#include "base/instant.h"
#include "devhub/answers.h"
#include "devhub/services_limits.h"
#include "devhub/services_limits.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <map>

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

// Upper bound in minor units for the opening float and for each movement. The refusal texts show
// it as 1.000.000 ₺, with 100 minor units per lira, as the 0,01 ₺ minimum for 1 minor shows.
constexpr std::int64_t kMaxAmount = 100000000;
// Caps the count of one denomination at close, which also bounds each product added to `counted`:
// 20000 × 100000 = 2,000,000,000 minor per entry.
constexpr std::int64_t kMaxCount = 100000;

// Yields JSON null when `userId` is absent, so shift and movement records always carry the user
// key.
json::value userOf(BodyFields& fields) {
  const auto user = fields.optionalText("userId", 1, 64, Trim::no, "Kullanıcı numarası en çok 64 karakter olmalı");
  return user ? json::value(*user) : json::value(nullptr);
}

} // namespace

// The index on (deviceId, closed) serves the open-shift lookup that every handler makes.
ShiftsArea::ShiftsArea(HubStore& store, const Clock& clock) : store_(store), clock_(clock) {
  store_.db().exec("CREATE TABLE IF NOT EXISTS shifts (id TEXT PRIMARY KEY, deviceId TEXT NOT NULL, closed INTEGER NOT NULL, json TEXT NOT NULL);"
                   "CREATE INDEX IF NOT EXISTS shifts_open ON shifts (deviceId, closed)");
}

// GET current answers 200 with a null shift when none is open. Only POST reaches the three routes
// that change a shift, and nullopt means this area does not handle the request.
std::optional<ServerResponse> ShiftsArea::answer(const Device& device, const ServerRequest& request, const json::value& body) {
  const auto path = pathOf(request.target);
  if (path == "/v1/shifts/current" && request.method == "GET") {
    auto shift = openShift(device.deviceId);
    return jsonAnswer(200, json::object{{"shift", shift ? json::value(std::move(*shift)) : json::value(nullptr)}});
  }
  if (request.method != "POST") return std::nullopt;
  if (path == "/v1/shifts/open") return open(device, body);
  if (path == "/v1/shifts/movement") return movement(device, body);
  if (path == "/v1/shifts/close") return close(device, body);
  return std::nullopt;
}

// Returns the first `closed = 0` row. Because `open` refuses while one exists, there is at most
// one. The internal `fromStoreSeq` is stripped so callers and answers never see it.
std::optional<json::object> ShiftsArea::openShift(const std::string& deviceId) {
  SqliteStatement read(store_.db(), "SELECT json FROM shifts WHERE deviceId = ? AND closed = 0");
  read.bind(1, deviceId);
  if (!read.step()) return std::nullopt;
  auto shift = json::parse(read.text(0)).as_object();
  shift.erase("fromStoreSeq");
  return shift;
}

// Upsert by shift id: the first save inserts, and later saves replace only `closed` and `json`,
// never `deviceId`. The closed flag is passed separately because the open-row queries filter on
// the column, not the JSON.
void ShiftsArea::saveShift(const json::object& shift, bool closed) {
  SqliteStatement(store_.db(), "INSERT INTO shifts (id, deviceId, closed, json) VALUES (?, ?, ?, ?)"
                               " ON CONFLICT (id) DO UPDATE SET closed = excluded.closed, json = excluded.json")
      .bind(1, std::string(shift.at("id").as_string()))
      .bind(2, std::string(shift.at("deviceId").as_string()))
      .bind(3, std::int64_t{closed})
      .bind(4, json::serialize(shift))
      .run();
}

ServerResponse ShiftsArea::open(const Device& device, const json::value& body) {
  BodyFields fields(body);
  const auto user = userOf(fields);
  const auto openingFloat = fields.integer("openingFloatMinor", 0, kMaxAmount, "Açılış nakdi 0–1.000.000 ₺ olmalı");
  const auto businessDate = fields.text("businessDate", 10, 10, Trim::no, "İş günü YYYY-AA-GG biçiminde olmalı");
  // A length of exactly 10 does not prove the format, so `isDateText` checks the shape as well.
  fields.require(fields::isDateText(businessDate), "İş günü YYYY-AA-GG biçiminde olmalı");
  if (!fields.ok()) return fields.refusal();
  // Checked only after the body passes validation. Refusing here keeps at most one open row per
  // device, which `openShift`, `movement` and `close` rely on.
  if (openShift(device.deviceId)) return refusal(409, "SHIFT_OPEN", "Vardiya zaten açık");
  // Closing fields start as null so the record has the same keys before and after close.
  // `fromStoreSeq` marks the store order at opening, and `cashTakings` later counts only events
  // with a larger `storeSeq`.
  json::object shift{{"id", newId()},
                     {"deviceId", device.deviceId},
                     {"openedByUserId", user},
                     {"openedAt", formatInstant(clock_.now())},
                     {"businessDate", businessDate},
                     {"openingFloatMinor", openingFloat},
                     {"closedAt", nullptr},
                     {"closedByUserId", nullptr},
                     {"expectedMinor", nullptr},
                     {"countedMinor", nullptr},
                     {"differenceMinor", nullptr},
                     {"breakdown", nullptr},
                     {"movements", json::array()},
                     {"fromStoreSeq", store_.lastStoreSeq()}};
  saveShift(shift, false);
  // Erased only from the answer, after the save, so the stored record keeps it for `close`.
  shift.erase("fromStoreSeq");
  return jsonAnswer(200, json::object{{"shift", std::move(shift)}});
}

// Adds a PAY_IN or PAY_OUT to the open shift. The amount must be at least 1 minor, and the reason
// is trimmed to 2–120 characters.
ServerResponse ShiftsArea::movement(const Device& device, const json::value& body) {
  BodyFields fields(body);
  const auto kind = fields.oneOf("kind", {"PAY_IN", "PAY_OUT"}, "Hareket türü kasa girişi ya da çıkışı olmalı");
  const auto amount = fields.integer("amountMinor", 1, kMaxAmount, "Tutar 0,01–1.000.000 ₺ olmalı");
  const auto reason = fields.text("reason", 2, 120, Trim::yes, "Neden 2–120 karakter olmalı");
  const auto user = userOf(fields);
  if (!fields.ok()) return fields.refusal();
  // Reads the raw row rather than calling `openShift`, because the record written back must keep
  // `fromStoreSeq`, which `openShift` strips.
  SqliteStatement read(store_.db(), "SELECT json FROM shifts WHERE deviceId = ? AND closed = 0");
  read.bind(1, device.deviceId);
  if (!read.step()) return refusal(409, "NO_SHIFT", "Açık vardiya yok");
  auto shift = json::parse(read.text(0)).as_object();
  // Movements are appended in arrival order, each with its own id and timestamp. `close` later
  // replays them to adjust the expected cash.
  shift["movements"].as_array().push_back(
      json::object{{"id", newId()}, {"kind", kind}, {"amountMinor", amount}, {"reason", reason}, {"userId", user}, {"at", formatInstant(clock_.now())}});
  saveShift(shift, false);
  shift.erase("fromStoreSeq");
  return jsonAnswer(200, json::object{{"shift", std::move(shift)}});
}

// Closes the open shift from a cash count given as denomination → count.
ServerResponse ShiftsArea::close(const Device& device, const json::value& body) {
  BodyFields fields(body);
  const auto user = userOf(fields);
  const auto* breakdown = fields.member("breakdown");
  fields.require(breakdown && breakdown->is_object(), "Sayım (küpür → adet) gerekli");
  std::map<std::int64_t, std::int64_t> counts;
  std::int64_t counted = 0;
  if (breakdown && breakdown->is_object()) {
    // Keys must equal a denomination's decimal text exactly. For example, {"20000": 2, "50": 4}
    // gives counted = 40000 + 200 = 40200, while a key such as "7" refuses the request.
    for (const auto& [key, value] : breakdown->get_object()) {
      const auto denomination = std::find_if(std::begin(kDenominations), std::end(kDenominations),
                                             [&](std::int64_t d) { return std::to_string(d) == std::string_view(key); });
      const auto count = safeInteger(value);
      fields.require(denomination != std::end(kDenominations), "Bilinmeyen küpür: " + std::string(key));
      fields.require(count && *count >= 0 && *count <= kMaxCount, "Küpür adedi 0–100000 olmalı");
      // Only entries that passed both checks are summed. Any failed entry refuses the whole
      // request at the next check anyway.
      if (denomination != std::end(kDenominations) && count && *count >= 0 && *count <= kMaxCount) {
        counts[*denomination] = *count;
        counted += *denomination * *count;
      }
    }
  }
  if (!fields.ok()) return fields.refusal();
  // The raw row is needed here for its `fromStoreSeq`.
  SqliteStatement read(store_.db(), "SELECT json FROM shifts WHERE deviceId = ? AND closed = 0");
  read.bind(1, device.deviceId);
  if (!read.step()) return refusal(409, "NO_SHIFT", "Açık vardiya yok");
  auto shift = json::parse(read.text(0)).as_object();
  // Expected = opening float + cash takings since opening, then each pay-in added and each pay-out
  // subtracted. For example, a float of 50000, takings of 120000, a PAY_IN of 5000 and a PAY_OUT
  // of 2000 give 173000. A count of 172500 then stores a difference of −500.
  std::int64_t expected = shift.at("openingFloatMinor").as_int64() + cashTakings(device.deviceId, shift.at("fromStoreSeq").as_int64());
  for (const auto& movement : shift.at("movements").as_array()) {
    const auto amount = movement.at("amountMinor").as_int64();
    expected += movement.at("kind") == "PAY_IN" ? amount : -amount;
  }
  // The stored breakdown drops zero counts and lists denominations in ascending numeric order,
  // since that is the iteration order of the std::map.
  json::object kept;
  for (const auto& [denomination, count] : counts)
    if (count > 0) kept[std::to_string(denomination)] = count;
  shift["closedAt"] = formatInstant(clock_.now());
  shift["closedByUserId"] = user;
  shift["expectedMinor"] = expected;
  shift["countedMinor"] = counted;
  // Negative when less cash was counted than expected, positive when more.
  shift["differenceMinor"] = counted - expected;
  shift["breakdown"] = std::move(kept);
  // Saved with `closed = 1`, so `openShift` no longer finds it and the device may open a new
  // shift.
  saveShift(shift, true);
  shift.erase("fromStoreSeq");
  return jsonAnswer(200, json::object{{"shift", std::move(shift)}});
}

// The started event carries the amount and payment type, while the captured event, matched on
// checkId and paymentId, only confirms it. A cash payment started but never captured adds nothing.
// The strict `> ?2` excludes the event at exactly the opening sequence. COALESCE turns an empty
// sum into 0.
std::int64_t ShiftsArea::cashTakings(const std::string& deviceId, std::int64_t afterStoreSeq) {
  // Cash started then captured, less cash refunds, among the device's events placed since opening.
  SqliteStatement read(store_.db(),
                       "SELECT"
                       " COALESCE((SELECT SUM(json_extract(s.json, '$.payload.amountMinor')) FROM events s"
                       "   WHERE s.deviceId = ?1 AND s.storeSeq > ?2 AND json_extract(s.json, '$.type') = 'PAYMENT_STARTED'"
                       "   AND json_extract(s.json, '$.payload.paymentType') = 'CASH'"
                       "   AND EXISTS (SELECT 1 FROM events c WHERE c.storeSeq > ?2 AND json_extract(c.json, '$.type') = 'PAYMENT_CAPTURED'"
                       "     AND json_extract(c.json, '$.checkId') = json_extract(s.json, '$.checkId')"
                       "     AND json_extract(c.json, '$.payload.paymentId') = json_extract(s.json, '$.payload.paymentId'))), 0)"
                       " - COALESCE((SELECT SUM(json_extract(r.json, '$.payload.amountMinor')) FROM events r"
                       "   WHERE r.deviceId = ?1 AND r.storeSeq > ?2 AND json_extract(r.json, '$.type') = 'REFUND_ISSUED'"
                       "   AND json_extract(r.json, '$.payload.paymentType') = 'CASH'), 0)");
  read.bind(1, deviceId).bind(2, afterStoreSeq);
  // An aggregate SELECT with no FROM yields one row, so the 0 fallback only covers a step that
  // returns no row.
  return read.step() ? read.integer(0) : 0;
}

} // namespace kuvel::devhub
