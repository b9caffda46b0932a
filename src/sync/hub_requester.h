#pragma once
// Signed requests to the store hub: each one carries the device's signature headers and answers
// its status with the body read as JSON (null when it is not JSON), or nothing when no answer came.
#include "base/clock.h"
#include "base/ed25519.h"
#include "base/http_client.h"
#include "base/hub_route.h"

#include <boost/json/value.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kuvel::sync {

class HubRequester {
public:
  using Done = HubAnswered;

  HubRequester(HttpClient& http, const Clock& clock, std::string deviceId, Ed25519Signer key)
      : http_(http), clock_(clock), deviceId_(std::move(deviceId)), key_(std::move(key)) {}
  // Answers still on their way are dropped: what asked for them may be gone too (a restart).
  ~HubRequester() { *alive_ = false; }
  HubRequester(const HubRequester&) = delete;
  HubRequester& operator=(const HubRequester&) = delete;

  // `body` is JSON text; empty sends no body.
  void request(const std::string& baseUrl, const std::string& method, const std::string& path, const std::string& body, Done done,
               Millis timeout = Millis{10'000});

  // The signature headers of a request, for callers that send it themselves.
  std::vector<std::pair<std::string, std::string>> signatureHeaders(const std::string& method, const std::string& path, const std::string& body) const;

  // The path of the live socket with its signature parameters.
  std::string signedStreamPath(const std::string& path) const;

  const std::string& deviceId() const { return deviceId_; }
  HttpClient& http() { return http_; }

private:
  HttpClient& http_;
  const Clock& clock_;
  std::string deviceId_;
  Ed25519Signer key_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kuvel::sync
