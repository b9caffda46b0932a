#include "runtime/hub_address.h"

#include <gtest/gtest.h>

using kuvel::runtime::hubAddressFromInput;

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
  for (const auto& [typed, expected] : cases) EXPECT_EQ(hubAddressFromInput(typed), expected) << typed;
}
