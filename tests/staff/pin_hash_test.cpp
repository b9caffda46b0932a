/*
 * Tests pinMatches, which compares a PIN with a stored "pbkdf2$rounds$salt$key" form. It is
 * checked against a hash made outside this code and against the fixture's OpenSSL hashes. It must
 * refuse malformed forms and PINs that are not four to six ASCII digits.
 */
#include "staff/pin_hash.h"

#include "staff_fixture.h"

#include <gtest/gtest.h>

using kuvel::staff::pinMatches;
using kuvel::test::pinHashFor;

TEST(PinHash, MatchesTheStoredFormOnlyForItsPin) {
  // Made apart from this code (Python's hashlib): PIN 1234, salt "kuvel-salt", 1000 rounds.
  const std::string hash = "pbkdf2$1000$a3V2ZWwtc2FsdA$0bdwkUyUuFAOd6nWK7PesHBS0KuPXmRtooYnIih2VCA";
  EXPECT_TRUE(pinMatches("1234", hash));
  EXPECT_FALSE(pinMatches("1235", hash));
  EXPECT_FALSE(pinMatches("12345", hash));
  // Six digits are still inside the accepted length.
  EXPECT_TRUE(pinMatches("654321", pinHashFor("654321")));
}

TEST(PinHash, RefusesMalformedHashesAndPinsOutsideFourToSixDigits) {
  const std::string good = pinHashFor("1234");
  // The base64url key after the last '$', reused so that each case below breaks a single part.
  const std::string key = good.substr(good.rfind('$') + 1);
  const struct {
    std::string pin;
    std::string hash;
  } cases[] = {
      {"123", pinHashFor("123")},
      {"1234567", pinHashFor("1234567")},
      {"12a4", pinHashFor("12a4")},
      {"١٢٣٤", pinHashFor("١٢٣٤")}, // digits, but not decimal ASCII ones
      {"1234", "sha256$1000$c2FsdA$" + key},
      {"1234", "pbkdf2$1000$c2FsdA"},
      {"1234", good + "$x"},
      {"1234", "pbkdf2$$c2FsdA$" + key},
      {"1234", "pbkdf2$1e3$c2FsdA$" + key},
      {"1234", "pbkdf2$0$c2FsdA$" + key},
      {"1234", "pbkdf2$-1000$c2FsdA$" + key},
      {"1234", "pbkdf2$99999999999$c2FsdA$" + key},
      {"1234", "pbkdf2$1000$c2Fs+A$" + key},
      {"1234", good.substr(0, good.size() - 3)}, // a well-formed key of 240 bits
      {"1234", ""},
  };
  for (const auto& c : cases) EXPECT_FALSE(pinMatches(c.pin, c.hash)) << c.pin << " " << c.hash;
}
