/*
 * Registers the two pairing methods. `pairing.defaults` answers with the cloud address passed in
 * at registration. `pairing.pair` checks the form, refuses on a device that is already paired, on
 * a hub address that `isSecureHubAddress` accepts, or while another attempt is running, then asks
 * the boot's activation to activate the device. On success the boot restarts before the answer is
 * given.
 */
#include "api/pairing_methods.h"

#include "runtime/hub_address.h"

#include "runtime/boot.h"

#include <memory>

namespace kuvel::api {
namespace {

struct PairingDefaults {
  std::string cloudUrl;
};
BOOST_DESCRIBE_STRUCT(PairingDefaults, (), (cloudUrl))

struct PairingRequest {
  std::string cloudUrl;
  std::string code;
  std::string name;
  std::optional<std::string> hubUrl;
};
BOOST_DESCRIBE_STRUCT(PairingRequest, (), (cloudUrl, code, name, hubUrl))

} // namespace

void addPairingMethods(ScreenApi& api, runtime::Boot& boot, std::string cloudUrl) {
  api.method<Empty, PairingDefaults>("pairing.defaults", [cloudUrl](const Empty&, Answer<PairingDefaults> answer) { answer({cloudUrl}); });

  // A flag shared by the method and each activation callback, so a second request is refused while
  // one is in flight; the callback clears it whatever the result.
  auto pairing = std::make_shared<bool>(false);
  api.method<PairingRequest, Done>("pairing.pair", [&boot, pairing](const PairingRequest& asked, Answer<Done> answer) {
    // A name made only of spaces and tabs counts as missing; `hubUrl` may be left out.
    if (asked.code.empty() || asked.name.find_first_not_of(" \t") == std::string::npos || asked.cloudUrl.empty()) {
      return answer(Done::refused("Eşleştirme kodu, cihaz adı ve bulut adresi gerekli."));
    }
    if (boot.pairing()) return answer(Done::refused("Bu cihaz zaten eşleşmiş; önce eşleşmeyi kaldırın."));
    if (runtime::isSecureHubAddress(asked.hubUrl.value_or(""))) return answer(Done::refused(runtime::kSecureHubRefused));
    if (*pairing) return answer(Done::refused("Eşleştirme sürüyor; lütfen bekleyin."));
    *pairing = true;
    boot.activation().activateDevice(asked.cloudUrl, asked.code, asked.name, asked.hubUrl.value_or(""), [&boot, pairing, answer](sync::ActivationResult result) {
      *pairing = false;
      if (!result.ok) return answer(Done::refused(result.message));
      // The restart happens only after a successful activation; a failure answers with the
      // activation's own message.
      boot.restart(false);
      answer(Done::done());
    });
  });
}

} // namespace kuvel::api
