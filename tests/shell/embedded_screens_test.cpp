/*
 * Checks that isEmbeddedScreen accepts only kuvel URIs whose host is exactly app, with any path,
 * query or fragment or none at all. It refuses lookalike hosts, other hosts and schemes, kuvel
 * text inside another URL, and the empty string.
 */
#include "shell/resources.h"

#include <gtest/gtest.h>

using namespace kuvel::shell;

TEST(EmbeddedScreens, OnlyTheScreensOwnAddressesCount) {
  struct Case {
    const char* uri;
    bool screen;
  };
  const Case cases[] = {
      {"kuvel://app/index.html", true},
      {"kuvel://app/index.html#/kiosk", true},
      {"kuvel://app/?token=1", true},
      {"kuvel://app", true},
      {"kuvel://application/index.html", false}, // another host that starts alike
      {"kuvel://app.evil.example/index.html", false},
      {"kuvel://other/index.html", false},
      {"http://192.168.1.10:8787/", false},
      {"https://example.com/kuvel://app/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isEmbeddedScreen(c.uri), c.screen) << c.uri;
}
