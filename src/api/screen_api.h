#pragma once
// The screen API: named methods and push topics, served to every connected screen. Runs on the
// core thread only; transports hand it text and take text back.
#include "api/bridge_protocol.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace kuvel::api {

// How a method answers, exactly once: a result, or an error with a code and a Turkish message.
class Reply {
public:
  explicit Reply(std::function<void(std::string)> send, boost::json::value id) : send_(std::move(send)), id_(std::move(id)) {}
  void result(const boost::json::value& value) const { send_(resultText(id_, value)); }
  void error(const ApiError& error) const { send_(errorText(id_, error)); }

private:
  std::function<void(std::string)> send_;
  boost::json::value id_;
};

class ScreenApi {
public:
  using Method = std::function<void(const boost::json::object& params, Reply reply)>;
  using Send = std::function<void(std::string)>;
  using ConnectionId = std::uint64_t;

  void add(std::string name, Method method);

  // A screen connected through some transport; pushes reach it until it disconnects.
  ConnectionId connect(Send send);
  void disconnect(ConnectionId id);

  // One message from a connection. Malformed messages and unknown methods get an error answer;
  // a method that throws answers INTERNAL.
  void receive(ConnectionId from, std::string_view text);

  void push(std::string_view topic, const boost::json::value& data);

private:
  std::map<std::string, Method, std::less<>> methods_;
  std::map<ConnectionId, Send> connections_;
  ConnectionId nextConnection_ = 1;
};

} // namespace kuvel::api
