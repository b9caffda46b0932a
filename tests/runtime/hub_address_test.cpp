/*
 * Checks the two hub address helpers. hubAddressFromInput trims the typed text and accepts only an
 * http or https origin with at most one trailing slash, which it drops; anything else gives
 * nullopt. isSecureHubAddress reports whether the trimmed text, in any letter case, uses https.
 */
#include "runtime/hub_address.h"

#include <gtest/gtest.h>

using kuvel::runtime::hubAddressFromInput;
using kuvel::runtime::isSecureHubAddress;

TEST(HubAddress, TakesAHostWithPortAndOneClosingSlashOnly) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"http://192.168.1.10:8787/", "http://192.168.1.10:8787"},
      {"  https://hub-1.magaza.local:8787  ", "https://hub-1.magaza.local:8787"},
      {"http://192.168.1.10:8787", "http://192.168.1.10:8787"},
      {"http://192.168.1.10:8787/api", std::nullopt},
      {"http://192.168.1.10:8787//", std::nullopt},
      {"ftp://192.168.1.10", std::nullopt},
      {"192.168.1.10:8787", std::nullopt},
      {"http://", std::nullopt},
      {"http:///", std::nullopt},
      {"http://hub?x=1", std::nullopt},
      {"", std::nullopt},
  };
  // Refused inputs include a path, a double slash, a query, a missing host, another scheme and no
  // scheme.
  for (const auto& [typed, expected] : cases) EXPECT_EQ(hubAddressFromInput(typed), expected) << typed;
}

TEST(HubAddress, AnHttpsAddressIsRecognisedToBeRefused) {
  const std::pair<const char*, bool> cases[] = {
      {"https://hub.magaza.local:8787", true}, {"  HTTPS://192.168.1.10", true}, {"http://192.168.1.10:8787", false},
      {"httpsx://hub", false},                 {"https:/", false},               {"", false},
  };
  // Text that only resembles the https prefix, such as httpsx or a single slash, is not secure.
  for (const auto& [typed, secure] : cases) EXPECT_EQ(isSecureHubAddress(typed), secure) << typed;
}
