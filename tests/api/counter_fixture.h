#pragma once
// A booted counter behind the screen API whose hub cannot be reached (nothing listens at its
// address), so a new check takes a local number. A roster given to it is on disk before the boot,
// as a roster fetched earlier would be.
#include "api/counter_methods.h"
#include "base/base64.h"
#include "base/ed25519.h"
#include "catalog/fallback_catalog.h"
#include "runtime/recording_host.h"
#include "support/quiet_shell.h"

#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace kuvel::test {

inline constexpr const char* kCounterId = "0192f5a0-0000-7000-8000-00000000abcd";
// Two products of the built-in catalogue the counter tests sell.
inline const std::string kAyran(fallback::ayranId);     // 30 ₺, no options
inline const std::string kSouffle(fallback::souffleId); // 90 ₺

struct Counter {
  RecordingHost host;
  QuietShell shell;
  boost::asio::io_context io; // runs only while an answer is awaited
  HttpClient http{io};
  SimulatedTime time;
  KeyValueStore store{host};
  runtime::Boot boot{{host, shell, store, http, time, time}};
  api::ScreenApi api;
  std::vector<std::string> sent;
  std::string deviceKey;
  std::string qrKey = "c2VjcmV0LXFyLWtleS1vZi10aGUtc3RvcmUtMzJi";

  static constexpr const char* kBridgeConfig =
      R"({"fiscal":{"kind":"GMP3","bridgeUrl":"http://127.0.0.1:8790","token":"bridge-secret"},"callerId":{"device":{"url":"http://127.0.0.1:9","token":"cid-secret"}}})";

  explicit Counter(std::optional<boost::json::array> roster = std::nullopt, std::string config = kBridgeConfig) {
    deviceKey = base64UrlEncode(generateEd25519().privatePkcs8);
    const boost::json::object pairing{{"deviceId", kCounterId}, {"deviceType", "POS"}, {"tenantId", "tenant-demo"},
                                      {"storeId", "store-1"}, {"hubUrl", "http://127.0.0.1:1"}, {"qrKey", qrKey}, {"privateKey", deviceKey}};
    host.failures["http_request"] = "bulut yok";
    host.disk["device:pairing"] = boost::json::serialize(pairing);
    host.disk[std::string("pos:") + kCounterId + ":config"] = config;
    if (roster) host.disk[std::string("pos:") + kCounterId + ":staff:roster"] = boost::json::serialize(*roster);
    api::addCounterMethods(api, boot);
    api.connect([this](std::string text) { sent.push_back(std::move(text)); });
    boot.start();
    host.settle();
  }

  // The whole answer message; one that comes later is waited for (at most 5 s of simulated time).
  boost::json::value ask(const std::string& method, const boost::json::object& params = {}) {
    sent.clear();
    api.receive(1, boost::json::serialize(boost::json::object{{"id", 1}, {"method", method}, {"params", params}}));
    for (int step = 0; step < 50; ++step) {
      host.settle();
      for (const auto& text : sent) {
        const auto message = boost::json::parse(text).as_object();
        if (message.contains("id")) return message;
      }
      io.restart();
      io.run_for(std::chrono::milliseconds(2));
      time.advance(std::chrono::milliseconds(100));
    }
    return nullptr;
  }
  // The result record of an answer.
  boost::json::object result(const std::string& method, const boost::json::object& params = {}) {
    const auto answer = ask(method, params);
    const auto* message = answer.if_object();
    const auto* found = message ? message->if_contains("result") : nullptr;
    return found && found->is_object() ? found->get_object() : boost::json::object{{"missing", boost::json::serialize(answer)}};
  }
};

} // namespace kuvel::test
