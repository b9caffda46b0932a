#pragma once
// Enrolling this device with the vendor cloud, and its pairing record: the identity the cloud
// gave (tenant, store, device, type, hub address, QR key, number range) with the device's own
// Ed25519 private key, kept under `device:pairing`. The record's file is readable by the program's
// user only, like every file of the store; the keys never leave the core.
#include "base/clock.h"
#include "base/host_port.h"
#include "base/key_value_store.h"

#include <boost/json/object.hpp>

#include <functional>
#include <optional>
#include <string>

namespace kuvel::sync {

inline constexpr const char* kPairingKey = "device:pairing";

struct ActivationResult {
  bool ok = false;
  boost::json::object pairing; // when ok
  std::string message;         // Turkish, when not
};

// Cloud calls go through the host's HTTP relay (`http_request`), whose address rules apply.
class Activation {
public:
  Activation(HostPort& host, KeyValueStore& store, const Clock& clock) : host_(host), store_(store), clock_(clock) {}

  void activateDevice(const std::string& cloudUrl, const std::string& code, const std::string& deviceName, const std::string& hubUrl,
                      std::function<void(ActivationResult)> done);

  // The updated record when the cloud reports another type or number range (then stored), else nothing.
  void refreshDeviceProfile(const boost::json::object& pairing, std::function<void(std::optional<boost::json::object>)> done);

  std::optional<boost::json::object> pairing() const;
  void setHubUrl(const std::string& hubUrl);
  void forgetPairing() { store_.remove(kPairingKey); }

private:
  HostPort& host_;
  KeyValueStore& store_;
  const Clock& clock_;
};

// Trimmed, without any trailing "/".
std::string withoutTrailingSlashes(std::string_view address);

} // namespace kuvel::sync
