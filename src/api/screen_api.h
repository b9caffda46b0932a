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

  void add(std::string name, Method method);

  // From now on an answer leaves only once what the core changed before it is on disk; when that
  // failed, the action answers {"ok": false, "code": "STORAGE_FAILED", "message"} instead.
  void answerDurably(AfterWrites afterWrites) { afterWrites_ = std::move(afterWrites); }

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
  AfterWrites afterWrites_;
  ConnectionId nextConnection_ = 1;
};

} // namespace kuvel::api
