/*
 * Answers voucher lookups by code, one GET route. The hub's own `vouchers` row is tried first,
 * then the earliest VOUCHER_ISSUED event carrying that code; any VOUCHER_REDEEMED event for the
 * code then turns an ACTIVE answer into REDEEMED. The constructor creates the table inside a
 * transaction and adds the demo vouchers only when `createTables` returns true.
 */
#include "devhub/services_vouchers.h"

#include "base/instant.h"
#include "base/turkish_text.h"
#include "devhub/answers.h"
#include "devhub/services_limits.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

// Demo validity is relative to the clock at creation: two vouchers run a year ahead, one ended 30
// days ago after starting 90 days ago, and one is stored as already REDEEMED.
void addDemoVouchers(SqliteDb& db, TimePoint now) {
  using namespace std::chrono;
  const auto day = hours(24);
  const json::object demo[] = {
      {{"id", "0192f5a0-de30-7000-8000-000000000e01"}, {"code", "HC-2026-YZDE-10"}, {"status", "ACTIVE"}, {"validTo", formatInstant(now + 365 * day)}, {"percentBp", 1000}},
      {{"id", "0192f5a0-de30-7000-8000-000000000e02"}, {"code", "HC-2026-TTR5-50"}, {"status", "ACTIVE"}, {"validTo", formatInstant(now + 365 * day)},
       {"minSpendMinor", 20000}, {"amountMinor", 5000}},
      {{"id", "0192f5a0-de30-7000-8000-000000000e03"}, {"code", "HC-2025-ESK1-00"}, {"status", "ACTIVE"}, {"validFrom", formatInstant(now - 90 * day)},
       {"validTo", formatInstant(now - 30 * day)}, {"amountMinor", 2500}},
      {{"id", "0192f5a0-de30-7000-8000-000000000e04"}, {"code", "HC-2026-KMNP-01"}, {"status", "REDEEMED"}, {"amountMinor", 10000}},
  };
  for (const auto& voucher : demo)
    SqliteStatement(db, "INSERT INTO vouchers (code, json) VALUES (?, ?)").bind(1, std::string(voucher.at("code").as_string())).bind(2, json::serialize(voucher)).run();
}

// A voucher issued on a check, as the hub answers it.
json::object fromIssued(const json::object& payload) {
  // An issued voucher is always answered as ACTIVE. The optional fields are copied only when
  // present and not null, so a null `validTo` is left out rather than answered as null.
  json::object voucher{{"id", payload.at("voucherId")}, {"code", payload.at("code")}, {"status", "ACTIVE"}};
  for (const char* field : {"validTo", "minSpendMinor", "amountMinor", "percentBp"})
    if (const auto* value = payload.if_contains(field); value && !value->is_null()) voucher[field] = *value;
  return voucher;
}

} // namespace

VouchersArea::VouchersArea(HubStore& store, const Clock& clock) : db_(store.db()) {
  db_.transaction([&] {
    if (createTables(db_, "vouchers", "CREATE TABLE IF NOT EXISTS vouchers (code TEXT PRIMARY KEY, json TEXT NOT NULL)")) addDemoVouchers(db_, clock.now());
  });
}

std::optional<ServerResponse> VouchersArea::answer(const Device&, const ServerRequest& request, const json::value&) {
  // Any other path or method returns nullopt, so this area does not answer it.
  if (pathOf(request.target) != "/v1/vouchers" || request.method != "GET") return std::nullopt;
  return find(request);
}

ServerResponse VouchersArea::find(const ServerRequest& request) {
  const auto given = queryValue(request.target, "code");
  // A missing `code` becomes an empty string and fails the length check with 400. The bounds apply
  // after trimming and `plainUpper`, and count bytes of the std::string, not characters.
  const std::string code = plainUpper(trimmed(given.value_or("")));
  if (code.size() < 4 || code.size() > 32) return refusal(400, "BAD_REQUEST", "Çek kodu 4–32 karakter olmalı");
  std::optional<json::object> voucher;
  SqliteStatement own(db_, "SELECT json FROM vouchers WHERE code = ?");
  own.bind(1, code);
  // The hub's own record takes precedence, so the issued-events query below is never stepped when
  // a row is found here.
  if (own.step()) voucher = json::parse(own.text(0)).as_object();
  SqliteStatement issued(db_, "SELECT json_extract(json, '$.payload') FROM events WHERE json_extract(json, '$.type') = 'VOUCHER_ISSUED'"
                              " AND json_extract(json, '$.payload.code') = ? ORDER BY storeSeq LIMIT 1");
  issued.bind(1, code);
  // Only the first issued event in `storeSeq` order is used, so a code issued twice answers the
  // earlier issue.
  if (!voucher && issued.step()) voucher = fromIssued(json::parse(issued.text(0)).as_object());
  if (!voucher) return refusal(404, "NOT_FOUND", "Çek bulunamadı");
  SqliteStatement redeemed(db_, "SELECT 1 FROM events WHERE json_extract(json, '$.type') = 'VOUCHER_REDEEMED' AND json_extract(json, '$.payload.code') = ?");
  redeemed.bind(1, code);
  // Only ACTIVE flips. A stored status other than ACTIVE is answered as stored, even when a
  // redemption event also exists.
  if (redeemed.step() && (*voucher)["status"] == "ACTIVE") (*voucher)["status"] = "REDEEMED";
  return jsonAnswer(200, json::object{{"voucher", std::move(*voucher)}});
}

} // namespace kuvel::devhub
