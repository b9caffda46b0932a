/*
 * Serves screen requests and pushes. receive parses a message, finds the registered handler and
 * hands it a Reply whose send is layered: delivery to a still-open connection, then a wait for
 * disk writes when answerDurably is set, then a shape check when checkAnswers is on. Reply copies
 * share one answer state, so the first answer wins, and a Reply dropped by an exception answers
 * INTERNAL. Pushes go to every connection after their own shape check.
 */
#include "api/screen_api.h"

#include "api/type_check.h"
#include "base/log.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>

namespace kuvel::api {
namespace {

// The error answered when a handler throws, when an answer departs from its description, and when
// a Reply is dropped by an exception.
const ApiError kInternal{"INTERNAL", "beklenmeyen bir hata oluştu"};

std::string requestName(const std::string& method, const boost::json::value& id) {
  return "method " + method + " (request " + boost::json::serialize(id) + ")";
}

} // namespace

void Reply::result(const boost::json::value& value) const { answer(resultText(state_->id, value)); }

void Reply::error(const ApiError& error) const { answer(errorText(state_->id, error)); }

void Reply::answer(std::string text) const {
  // Every copy sees the same flag, so a second result or error from any copy is dropped.
  if (state_->answered) return;
  state_->answered = true;
  state_->send(std::move(text));
}

Reply::State::~State() {
  // Only an exception thrown since construction counts. A Reply dropped unanswered with no new
  // exception in flight, or one without a send callable, sends nothing.
  if (answered || !send || std::uncaught_exceptions() <= exceptionsAtStart) return;
  // Logging or sending could throw, and an exception leaving a destructor during unwinding would
  // terminate the process.
  try {
    logLine(LogLevel::Error, requestName(method, id) + " ended without an answer; answered INTERNAL");
    send(errorText(id, kInternal));
  } catch (...) {
    // Nothing more can be told from a destructor.
  }
}

void ScreenApi::add(std::string name, Method method) {
  // Replacing a method drops its old description; method() describes it again right after adding.
  described_.erase(name);
  methods_.insert_or_assign(std::move(name), std::move(method));
}

void ScreenApi::describe(const std::string& name, const TypeDesc* params, const TypeDesc* result) {
  described_.insert_or_assign(name, MethodDescription{name, params, result});
}

void ScreenApi::describeTopic(const std::string& name, const TypeDesc* data) {
  auto& topic = topics_[name];
  topic.name = name;
  // A type is listed once per topic, however often it is registered.
  if (std::find(topic.data.begin(), topic.data.end(), data) == topic.data.end()) topic.data.push_back(data);
}

std::vector<std::string> ScreenApi::methodNames() const {
  std::vector<std::string> names;
  for (const auto& [name, method] : methods_) names.push_back(name);
  return names;
}

ScreenApi::ConnectionId ScreenApi::connect(Send send) {
  const ConnectionId id = nextConnection_++;
  connections_.emplace(id, std::move(send));
  return id;
}

void ScreenApi::disconnect(ConnectionId id) { connections_.erase(id); }

void ScreenApi::receive(ConnectionId from, std::string_view text) {
  auto connection = connections_.find(from);
  // A message from an unknown or disconnected id is dropped unanswered.
  if (connection == connections_.end()) return;
  // Answers go to the connection as long as it lives, even when a method answers later.
  Send deliver = [this, alive = std::weak_ptr<bool>(alive_), from](std::string answer) {
    if (alive.expired()) return;
    if (auto it = connections_.find(from); it != connections_.end()) it->second(std::move(answer));
  };
  auto parsed = parseRequest(text);
  // A malformed message is answered directly, without waiting on disk writes.
  if (auto* bad = std::get_if<Malformed>(&parsed)) return deliver(errorText(bad->id, bad->error));
  auto& request = std::get<Request>(parsed);
  Send send = [this, alive = std::weak_ptr<bool>(alive_), deliver, id = request.id](std::string answer) {
    if (alive.expired()) return;
    if (!afterWrites_) return deliver(std::move(answer));
    // On a write error the answer is replaced by a result, not an error, carrying ok false and the
    // storage code under the same request id.
    afterWrites_([deliver, id, answer = std::move(answer)](const std::string& error) {
      if (error.empty()) return deliver(answer);
      deliver(resultText(id, boost::json::object{{"ok", false}, {"code", kStorageFailedCode}, {"message", kStorageFailedText}}));
    });
  };
  auto method = methods_.find(request.method);
  if (method == methods_.end()) return send(errorText(request.id, {"UNKNOWN_METHOD", "bilinmeyen yöntem: " + request.method}));
  // This check wraps the durable send, so a wrong answer is caught before the disk wait. Only a
  // result member is checked; error answers pass.
  if (auto described = described_.find(request.method); checkAnswers_ && described != described_.end()) {
    send = [send, id = request.id, name = request.method, result = described->second.result](std::string answer) {
      const auto message = boost::json::parse(answer).as_object();
      const auto* given = message.if_contains("result");
      const auto problem = given ? shapeProblem(*result, *given) : std::nullopt;
      if (!problem) return send(std::move(answer));
      logLine(LogLevel::Error, "the answer of " + name + " does not match its description: " + *problem);
      send(errorText(id, kInternal));
    };
  }
  const Reply reply(send, request.id, request.method);
  try {
    method->second(request.params.get_object(), reply);
  } catch (const std::exception& e) {
    // If the handler had already answered, failed still logs, but its INTERNAL answer is dropped
    // by Reply.
    failed(reply, requestName(request.method, request.id), e.what());
  } catch (...) {
    failed(reply, requestName(request.method, request.id), "an exception of unknown type");
  }
}

void ScreenApi::failed(const Reply& reply, const std::string& request, const std::string& what) {
  logLine(LogLevel::Error, request + " failed: " + what + (reply.answered() ? " (after it had answered)" : ""));
  reply.error(kInternal);
}

void ScreenApi::push(std::string_view topic, const boost::json::value& data) {
  if (auto described = topics_.find(topic); checkAnswers_ && described != topics_.end()) {
    const auto& shapes = described->second.data;
    // The push is sent when the data fits any registered shape. Otherwise nothing goes out, and
    // the log shows only how it departs from the first shape.
    if (std::none_of(shapes.begin(), shapes.end(), [&](const TypeDesc* shape) { return !shapeProblem(*shape, data); })) {
      logLine(LogLevel::Error, "a push of " + std::string(topic) + " does not match its description: " + *shapeProblem(*shapes.front(), data));
      return;
    }
  }
  const std::string text = pushText(topic, data);
  // Pushes skip the durability wait and reach every connection with the same text.
  for (const auto& [id, send] : connections_) send(text);
}

} // namespace kuvel::api
