#pragma once
// The hub address an operator types in the settings: a scheme and a host with an optional port,
// nothing after it but one closing "/".
#include <optional>
#include <string>
#include <string_view>

namespace kuvel::runtime {

// The address trimmed and without trailing "/" when it is a valid hub address, else nothing.
std::optional<std::string> hubAddressFromInput(std::string_view typed);

// The device talks to its hub over plain HTTP and WebSocket only: an https:// hub address would be
// accepted and never reached, so pairing, the settings and the start refuse it with this text.
inline constexpr const char* kSecureHubRefused =
    "Güvenli (https) hub adresleri bu sürümde desteklenmiyor; hub'ın http:// ile başlayan adresini girin.";
bool isSecureHubAddress(std::string_view address);

} // namespace kuvel::runtime
