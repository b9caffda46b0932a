#pragma once
// The screen API: named methods and push topics, served to every connected screen. Runs on the
// core thread only; transports hand it text and take text back.
//
// Methods and topics are registered with their records (record.h): `method<Params, Result>` reads
// the params into `Params` (a missing or mistyped one answers BAD_PARAMS) and writes the `Result`
// the handler answers; `topic<Data>` gives the function that pushes `Data`. Their descriptions are
// what the screens' typed client is generated from.
#include "api/bridge_protocol.h"
#include "api/record_json.h"
#include "api/type_description.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kuvel::api {

// How a method answers, exactly once: a result, or an error with a code and a Turkish message.
// Copies share one answer; later answers are ignored. When the last copy is destroyed unanswered by
// an exception on its way out (the handler failed on a later turn of the core), the screen is
// answered INTERNAL instead of waiting for ever.
class Reply {
public:
  Reply(std::function<void(std::string)> send, boost::json::value id, std::string method = {})
      : state_(std::make_shared<State>(std::move(send), std::move(id), std::move(method))) {}
  void result(const boost::json::value& value) const;
  void error(const ApiError& error) const;
  bool answered() const { return state_->answered; }

private:
  struct State {
    State(std::function<void(std::string)> s, boost::json::value i, std::string m)
        : send(std::move(s)), id(std::move(i)), method(std::move(m)), exceptionsAtStart(std::uncaught_exceptions()) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State();
    std::function<void(std::string)> send;
    boost::json::value id;
    std::string method;
    bool answered = false;
    int exceptionsAtStart;
  };
  void answer(std::string text) const;
  std::shared_ptr<State> state_;
};

// The answer of a described method: called with its result record, or `error`.
template <class Result> class Answer {
public:
  explicit Answer(Reply reply) : reply_(std::move(reply)) {}
  void operator()(const Result& result) const { reply_.result(record_json::write(result)); }
  void error(const ApiError& error) const { reply_.error(error); }

private:
  Reply reply_;
};

// A pusher of one topic's data records.
template <class Data> using Push = std::function<void(const Data&)>;

struct MethodDescription {
  std::string name;
  const TypeDesc* params = nullptr;
  const TypeDesc* result = nullptr;
};

struct TopicDescription {
  std::string name;
  std::vector<const TypeDesc*> data; // a topic several device types push carries one of these
};

// What an action answers, and the screens are pushed (topic "storage.failed"), when what it
// changed could not be written to the device's disk.
inline constexpr const char* kStorageFailedCode = "STORAGE_FAILED";
inline constexpr const char* kStorageFailedText = "İşlem cihaza kaydedilemedi (diske yazılamadı). Cihazı kapatmadan yöneticinize haber verin.";

class ScreenApi {
public:
  using Method = std::function<void(const boost::json::object& params, Reply reply)>;
  using Send = std::function<void(std::string)>;
  using ConnectionId = std::uint64_t;
  // Runs its callback once every change the core made so far is on disk, with the error text when
  // one could not be written.
  using AfterWrites = std::function<void(std::function<void(const std::string& error)>)>;

  // A method without a description (still answered; the generated client does not offer it).
  void add(std::string name, Method method);

  template <class Params, class Result, class Handler> void method(std::string name, Handler handler) {
    add(name, [handler = std::move(handler)](const boost::json::object& given, Reply reply) {
      Params params{};
      if (auto problem = record_json::readParams(given, params)) return reply.error({"BAD_PARAMS", *problem});
      handler(static_cast<const Params&>(params), Answer<Result>(std::move(reply)));
    });
    describe(name, &typeOf<Params>(), &typeOf<Result>());
  }

  template <class Data> Push<Data> topic(const std::string& name) {
    describeTopic(name, &typeOf<Data>());
    return [this, name](const Data& data) { push(name, record_json::write(data)); };
  }

  // From now on an answer leaves only once what the core changed before it is on disk; when that
  // failed, the action answers {"ok": false, "code": "STORAGE_FAILED", "message"} instead.
  void answerDurably(AfterWrites afterWrites) { afterWrites_ = std::move(afterWrites); }

  // A screen connected through some transport; pushes reach it until it disconnects.
  ConnectionId connect(Send send);
  void disconnect(ConnectionId id);

  // One message from a connection. Malformed messages and unknown methods get an error answer;
  // a method that throws answers INTERNAL (unless it answered before), and the error is logged
  // with the method's name and the request's id.
  void receive(ConnectionId from, std::string_view text);

  void push(std::string_view topic, const boost::json::value& data);

  // A debug run (the browser tests) checks every answer and push of a described method or topic
  // against its description: an answer that departs answers INTERNAL instead, a push is not sent,
  // and the log says where it departed.
  void checkAnswers(bool on) { checkAnswers_ = on; }

  // Every method's name, described or not, in name order.
  std::vector<std::string> methodNames() const;
  const std::map<std::string, MethodDescription, std::less<>>& methods() const { return described_; }
  const std::map<std::string, TopicDescription, std::less<>>& topics() const { return topics_; }

private:
  void describe(const std::string& name, const TypeDesc* params, const TypeDesc* result);
  void describeTopic(const std::string& name, const TypeDesc* data);
  static void failed(const Reply& reply, const std::string& request, const std::string& what);

  std::map<std::string, Method, std::less<>> methods_;
  std::map<std::string, MethodDescription, std::less<>> described_;
  std::map<std::string, TopicDescription, std::less<>> topics_;
  std::map<ConnectionId, Send> connections_;
  AfterWrites afterWrites_;
  ConnectionId nextConnection_ = 1;
  bool checkAnswers_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true); // answers left behind go nowhere once it is gone
};

} // namespace kuvel::api
