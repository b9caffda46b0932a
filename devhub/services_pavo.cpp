/*
 * Validates Pavo requests and hands them to a PavoSimulator that holds the terminals' state. Every
 * route needs host and port, read by addressOf. It runs before the path is chosen, so its failures
 * are recorded ahead of those of the route's own fields. call only reaches a terminal that is
 * already paired.
 */
#include "devhub/services_pavo.h"

#include "devhub/answers.h"
#include "devhub/services_limits.h"

#include <cstdio>

namespace json = boost::json;

namespace kuvel::devhub {
namespace {

bool isIpv4(const std::string& host) {
  unsigned parts[4];
  char tail = 0;
  if (std::sscanf(host.c_str(), "%3u.%3u.%3u.%3u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4) return false;
  for (const auto part : parts)
    if (part > 255) return false;
  return true;
}

// The terminal's address from a body, or the refusal.
std::optional<std::string> addressOf(BodyFields& fields) {
  const auto host = fields.text("host", 7, 15, Trim::yes, "Pavo'nun IP adresini yazın (ör. 192.168.1.60).");
  const auto port = fields.integer("port", 1, 65535, "Pavo bağlantı noktası 1–65535 olmalı.");
  fields.require(isIpv4(host), "Pavo'nun IP adresini yazın (ör. 192.168.1.60).");
  // All three checks run first, so the first failure among them is the one reported.
  if (!fields.ok()) return std::nullopt;
  return host + ":" + std::to_string(port);
}

} // namespace

PavoArea::PavoArea(HubStore& store, const Clock& clock) : terminals_(store.db(), clock) {}

std::optional<ServerResponse> PavoArea::answer(const Device&, const ServerRequest& request, const json::value& body) {
  const auto path = pathOf(request.target);
  // Any other method or path is left for other areas.
  if (request.method != "POST" || (!path.starts_with("/v1/fiscal/pavo/") && path != "/v1/dev/pavo/script")) return std::nullopt;
  BodyFields fields(body);
  const auto address = addressOf(fields);
  if (path == "/v1/fiscal/pavo/pair") {
    if (!address) return fields.refusal();
    return jsonAnswer(200, json::object{{"serial", terminals_.pair(*address)}});
  }
  if (path == "/v1/fiscal/pavo/status") {
    if (!address) return fields.refusal();
    return jsonAnswer(200, terminals_.status(*address));
  }
  if (path == "/v1/fiscal/pavo/call") {
    const auto method = fields.text("method", 1, 40, Trim::yes, "Pavo işlemi (method) gerekli.");
    const auto* input = fields.member("input");
    fields.require(!input || input->is_object(), "Pavo işleminin girdisi (input) bir nesne olmalı.");
    if (!address || !fields.ok()) return fields.refusal();
    // Validation comes before the pairing test, so a bad body gets 400 rather than 409.
    if (!terminals_.paired(*address)) return refusal(409, "NOT_PAIRED", "Pavo bu hub ile eşleşmemiş; önce eşleştirin.");
    return jsonAnswer(200, terminals_.call(*address, method, input ? input->get_object() : json::object()));
  }
  if (path == "/v1/dev/pavo/script") {
    const auto method = fields.text("method", 1, 40, Trim::yes, "Pavo işlemi (method) gerekli.");
    const auto code = fields.integer("errorCode", 0, 100000, "Hata kodu 0–100000 olmalı.");
    const auto message = fields.optionalText("message", 0, 300, Trim::no, "Mesaj en çok 300 karakter olmalı.");
    const auto outcome = fields.optionalText("outcome", 0, 20, Trim::yes, "Sonuç DECLINE ya da ABANDON olmalı.");
    const auto times = fields.optionalInteger("times", 1, 100, "Tekrar sayısı 1–100 olmalı.");
    if (!address || !fields.ok()) return fields.refusal();
    // Optional fields that were not sent become empty text and one repeat.
    terminals_.script(*address, method, code, message.value_or(""), outcome.value_or(""), times.value_or(1));
    return jsonAnswer(200, json::object{{"ok", true}});
  }
  return std::nullopt;
}

} // namespace kuvel::devhub
