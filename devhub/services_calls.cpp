/*
 * Keeps the caller-ID calls that counters post in one table with an autoincrementing seq, and lets
 * counters poll for the calls after the last seq they saw. A post is checked whole before anything
 * is written and is then inserted in one transaction, so a batch is stored entirely or not at all.
 */
#include "devhub/services_calls.h"

#include "devhub/answers.h"
#include "devhub/services_limits.h"

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

// A post carries at most 50 calls and an answer lists at most 500; a reader catches up by asking
// again after the last seq it got.
constexpr std::size_t maxCallsPerPost = 50;
constexpr std::int64_t maxCallsPerAnswer = 500;

// phone must be 3–20 characters, line absent or up to 10, and receivedAt text up to 40, empty
// allowed.
bool validCall(const json::value& call) {
  return call.is_object() && fields::isText(fields::member(call, "phone"), 3, 20) && fields::isOptionalText(fields::member(call, "line"), 10) &&
         fields::isText(fields::member(call, "receivedAt"), 0, 40);
}

} // namespace

CallsArea::CallsArea(HubStore& store) : store_(store) {
  store_.db().exec("CREATE TABLE IF NOT EXISTS calls (seq INTEGER PRIMARY KEY AUTOINCREMENT, source TEXT NOT NULL, deviceId TEXT NOT NULL,"
                   " phone TEXT NOT NULL, line TEXT, receivedAt TEXT NOT NULL)");
}

std::optional<ServerResponse> CallsArea::answer(const Device& device, const ServerRequest& request, const json::value& body) {
  if (pathOf(request.target) != "/v1/calls") return std::nullopt;
  if (request.method == "POST") return record(device, body);
  if (request.method == "GET") return list(request);
  return std::nullopt;
}

ServerResponse CallsArea::record(const Device& device, const json::value& body) {
  const auto* calls = fields::member(body, "calls");
  if (!fields::isText(fields::member(body, "source"), 1, 64) || !calls || !calls->is_array()) {
    return refusal(400, "BAD_REQUEST", "Arama kaydı okunamadı: kaynak ve arama listesi gerekli.");
  }
  if (calls->get_array().size() > maxCallsPerPost) return refusal(400, "BAD_REQUEST", "Bir seferde en fazla 50 arama gönderilebilir.");
  for (const auto& call : calls->get_array()) {
    if (!validCall(call)) return refusal(400, "BAD_REQUEST", "Arama kaydı geçersiz: telefon 3–20, hat en fazla 10, zaman en fazla 40 karakter olmalı.");
  }
  const auto source = textOf(body, "source");
  auto& db = store_.db();
  db.transaction([&] {
    for (const auto& call : calls->get_array()) {
      SqliteStatement insert(db, "INSERT INTO calls (source, deviceId, phone, line, receivedAt) VALUES (?, ?, ?, ?, ?)");
      // Parameter 4 is bound only for a non-empty line; left unbound it is stored as NULL, and
      // list answers an empty line as null.
      insert.bind(1, source).bind(2, device.deviceId).bind(3, textOf(call, "phone")).bind(5, textOf(call, "receivedAt"));
      if (const auto line = textOf(call, "line"); !line.empty()) insert.bind(4, line);
      insert.run();
    }
  });
  return jsonAnswer(200, json::object{{"stored", calls->get_array().size()}});
}

ServerResponse CallsArea::list(const ServerRequest& request) {
  std::int64_t after = 0;
  if (const auto text = queryValue(request.target, "after")) {
    // The fallback -1 and any value too large both fail the 0..INT64_MAX test, and the digit check
    // refuses signs and blanks. after=120 answers seq 121 onward.
    const json::value parsed = integerParam(request.target, "after", -1);
    if (text->empty() || text->find_first_not_of("0123456789") != std::string::npos || !fields::isInt(&parsed, 0, INT64_MAX)) {
      return refusal(400, "BAD_REQUEST", "after sıfır ya da pozitif bir tam sayı olmalı.");
    }
    after = parsed.get_int64();
  }
  json::array calls;
  SqliteStatement read(store_.db(), "SELECT seq, phone, line, receivedAt FROM calls WHERE seq > ? ORDER BY seq LIMIT ?");
  read.bind(1, after).bind(2, maxCallsPerAnswer);
  while (read.step()) {
    const auto line = read.text(2);
    calls.push_back({{"seq", read.integer(0)}, {"phone", read.text(1)}, {"line", line.empty() ? json::value(nullptr) : json::value(line)}, {"receivedAt", read.text(3)}});
  }
  return jsonAnswer(200, json::object{{"calls", std::move(calls)}});
}

} // namespace kuvel::devhub
