#include "api/screen_api.h"

#include "base/log.h"

namespace kuvel::api {

void ScreenApi::add(std::string name, Method method) { methods_.insert_or_assign(std::move(name), std::move(method)); }

ScreenApi::ConnectionId ScreenApi::connect(Send send) {
  const ConnectionId id = nextConnection_++;
  connections_.emplace(id, std::move(send));
  return id;
}

void ScreenApi::disconnect(ConnectionId id) { connections_.erase(id); }

void ScreenApi::receive(ConnectionId from, std::string_view text) {
  auto connection = connections_.find(from);
  if (connection == connections_.end()) return;
  // Answers go to the connection as long as it lives, even when a method answers later.
  Send deliver = [this, from](std::string answer) {
    if (auto it = connections_.find(from); it != connections_.end()) it->second(std::move(answer));
  };
  auto parsed = parseRequest(text);
  if (auto* bad = std::get_if<Malformed>(&parsed)) return deliver(errorText(bad->id, bad->error));
  auto& request = std::get<Request>(parsed);
  Send send = [this, deliver, id = request.id](std::string answer) {
    if (!afterWrites_) return deliver(std::move(answer));
    afterWrites_([deliver, id, answer = std::move(answer)](const std::string& error) {
      if (error.empty()) return deliver(answer);
      deliver(resultText(id, boost::json::object{{"ok", false}, {"code", kStorageFailedCode}, {"message", kStorageFailedText}}));
    });
  };
  auto method = methods_.find(request.method);
  if (method == methods_.end()) return send(errorText(request.id, {"UNKNOWN_METHOD", "bilinmeyen yöntem: " + request.method}));
  try {
    method->second(request.params.get_object(), Reply(send, request.id));
  } catch (const std::exception& e) {
    logLine(LogLevel::Error, "method " + request.method + " failed: " + e.what());
    send(errorText(request.id, {"INTERNAL", "beklenmeyen bir hata oluştu"}));
  }
}

void ScreenApi::push(std::string_view topic, const boost::json::value& data) {
  const std::string text = pushText(topic, data);
  for (const auto& [id, send] : connections_) send(text);
}

} // namespace kuvel::api
