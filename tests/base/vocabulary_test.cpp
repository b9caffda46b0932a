/*
 * Checks the shared vocabulary of the point-of-sale code: Turkish money formatting and parsing,
 * age text, UUID version 7 identifiers and their 22-character short form, enum names, labels and
 * JSON conversion, domain errors, instant parsing, Istanbul wall-clock conversion and text cutting
 * by code point. Each test stands alone on fixed inputs. Most tests run a table of cases through a
 * loop so that a failure names its case.
 */
#include "base/domain_error.h"
#include "base/enums.h"
#include "base/ids.h"
#include "base/instant.h"
#include "base/money.h"
#include "base/money_text.h"
#include "base/range_failure.h"
#include "base/time_zone.h"
#include "base/turkish_text.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <set>

using namespace kuvel;
using namespace std::chrono_literals;

// Amounts are integer kuruş. formatMoney groups thousands with dots, uses a decimal comma and
// appends the lira sign, while formatAmountPlain gives a dot decimal with no grouping. For
// example, 123450 splits into 1234 lira and 50 kuruş and prints as 1.234,50 ₺ and 1234.50.
TEST(MoneyText, FormatsTurkishMoney) {
  struct Case {
    std::int64_t minor;
    const char* money;
    const char* plain;
  };
  // The negative row checks that the sign stays in front of the grouped digits. The zero row
  // checks that zero still shows two decimals.
  for (auto c : std::initializer_list<Case>{{123450, "1.234,50 ₺", "1234.50"},
                                            {1250, "12,50 ₺", "12.50"},
                                            {5, "0,05 ₺", "0.05"},
                                            {-123456789, "-1.234.567,89 ₺", "-1234567.89"},
                                            {0, "0,00 ₺", "0.00"},
                                            {100000000, "1.000.000,00 ₺", "1000000.00"}}) {
    EXPECT_EQ(formatMoney(c.minor), c.money);
    EXPECT_EQ(formatAmountPlain(c.minor), c.plain);
  }
}

// parseMoneyText accepts a comma or a dot as separator, an exponent (1e3 is 1000 lira, 100000
// kuruş) and surrounding spaces. It returns kuruş, or nothing for text it cannot read as a
// non-negative amount.
TEST(MoneyText, ParsesTypedAmounts) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> minor;
  };
  // When both separators appear, as in 1.234,5, the dot groups and the comma is decimal. A lone
  // dot is decimal, so 1.005 is 100.5 kuruş, which gives 101, and 0,004 is 0.4 kuruş, which gives
  // 0. The largest accepted amount is 9007199254740991 kuruş (2^53 − 1), and one kuruş more is
  // refused.
  for (auto c : std::initializer_list<Case>{
           {"1.234,5", 123450},
           {"12.5", 1250},
           {"  12,50 ", 1250},
           {"1.005", 101}, // exactly half a kuruş rounds up
           {"0,004", 0},
           {"7", 700},
           {"12,5", 1250},
           {",5", 50},
           {"1e3", 100000},
           {"90071992547409.91", 9007199254740991},
           {"", std::nullopt},
           {"   ", std::nullopt},
           {"-5", std::nullopt},
           {"abc", std::nullopt},
           {"12a", std::nullopt},
           {"1,2,3", std::nullopt},
           {".", std::nullopt},
           {"90071992547409.92", std::nullopt},
           // A huge digit string is out of range: nothing, never a wrapped or rounded value.
           {"99999999999999999999999999999999999999999", std::nullopt},
           {"1e400", std::nullopt},
       })
    EXPECT_EQ(parseMoneyText(c.text), c.minor) << '"' << c.text << '"';
}

// formatAge counts whole minutes, so 59 min 59 s still shows 59 dk. From an hour on it shows hours
// plus any leftover minutes (61 gives 1 sa 1 dk). 3000 minutes, over two days, shows only whole
// days (2 gün). A time in the future shows 0 dk.
TEST(MoneyText, FormatsAges) {
  auto now = fromUnixMillis(1'800'000'000'000);
  struct Case {
    std::chrono::seconds ago;
    const char* text;
  };
  for (auto c : std::initializer_list<Case>{{59min, "59 dk"},
                                            {59min + 59s, "59 dk"},
                                            {120min, "2 sa"},
                                            {61min, "1 sa 1 dk"},
                                            {1439min, "23 sa 59 dk"},
                                            {3000min, "2 gün"},
                                            {-10min, "0 dk"}})
    EXPECT_EQ(formatAge(now - c.ago, now), c.text);
}

// newId(ms) puts the millisecond timestamp in the first 48 bits, so 0x0192f5a01234 fills the first
// twelve hex digits as 0192f5a0-1234. Character 14 is the version nibble. Character 19 carries the
// variant bits, so it is one of 8, 9, a or b.
TEST(Ids, VersionSevenLayoutAndOrder) {
  const std::int64_t ms = 0x0192f5a01234;
  auto a = newId(ms), b = newId(ms);
  EXPECT_EQ(a.size(), 36u);
  EXPECT_EQ(a.substr(0, 13), "0192f5a0-1234");
  EXPECT_EQ(a.substr(0, 13), b.substr(0, 13));
  EXPECT_NE(a, b);
  EXPECT_EQ(a[14], '7');
  EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef-"), std::string::npos);
  // Because the timestamp leads at a fixed width, an id from a later millisecond sorts after an
  // earlier one as a plain string.
  EXPECT_LT(newId(ms), newId(ms + 1));
  // The random part really varies.
  std::set<std::string> many;
  for (int i = 0; i < 100; ++i) many.insert(newId(ms));
  EXPECT_EQ(many.size(), 100u);
}

// toShortId packs the 16 bytes as base64url without padding, where A is six zero bits and _ six
// one bits. The 128 bits fill 21 full characters plus 2 bits, so the last character holds only two
// high bits: all ones gives w (110000).
TEST(Ids, ShortFormRoundTrips) {
  auto id = newId();
  auto shortId = toShortId(id);
  EXPECT_EQ(shortId.size(), 22u);
  EXPECT_EQ(fromShortId(shortId), id);
  EXPECT_EQ(toShortId("00000000-0000-0000-0000-000000000000"), "AAAAAAAAAAAAAAAAAAAAAA");
  EXPECT_EQ(toShortId("ffffffff-ffff-ffff-ffff-ffffffffffff"), "_____________________w");
  // Upper-case hex is accepted on the way in, but the round trip comes back in lower case.
  EXPECT_EQ(fromShortId(toShortId("0192F5A0-0000-7000-8000-0000000000B0")), "0192f5a0-0000-7000-8000-0000000000b0");
  // The refused inputs are too short, too long, a character outside the alphabet, and a last
  // character whose four unused low bits are set (x is 110001). Each one throws RangeFailure with
  // the text "not a uuid".
  for (const char* bad : {"AAAA", "AAAAAAAAAAAAAAAAAAAAAAAA", "AAAAAAAAAAAAAAAAAAAA*A", "_____________________x"}) {
    try {
      fromShortId(bad);
      ADD_FAILURE() << bad;
    } catch (const RangeFailure& e) {
      EXPECT_STREQ(e.what(), "not a uuid");
    }
  }
  // toShortId throws RangeFailure for text that is not in the dashed hex form.
  EXPECT_THROW(toShortId("not-an-id"), RangeFailure);
}

// Enums print as their identifier and have fixed integer values. parseEnum is case-sensitive, and
// the label functions give Turkish display text. platformLabel returns the raw code for a platform
// it has no label for.
TEST(Vocabulary, EnumNamesLabelsAndJson) {
  EXPECT_EQ(enumName(ServiceType::TAKEAWAY), "TAKEAWAY");
  EXPECT_EQ(static_cast<int>(ServiceType::DELIVERY), 2);
  EXPECT_EQ(parseEnum<PaymentType>("MEAL_CARD"), PaymentType::MEAL_CARD);
  EXPECT_EQ(parseEnum<PaymentType>("meal_card"), std::nullopt);
  EXPECT_EQ(serviceTypeLabel(ServiceType::DELIVERY), "Paket servis");
  EXPECT_EQ(paymentTypeLabel(PaymentType::PLATFORM_PREPAID), "Platformda ödendi");
  EXPECT_EQ(paymentTypeLabel(PaymentType::BANK_TRANSFER), "EFT/Havale");
  EXPECT_EQ(platformLabel("GETIR"), "Getir Yemek");
  EXPECT_EQ(platformLabel("OTHER_ONE"), "OTHER_ONE");
  // The expected text depends on member order, since boost::json keeps insertion order. The row is
  // 1000 bp (10%), and a net of 10000 plus tax of 1000 gives the gross of 11000.
  EXPECT_EQ(boost::json::serialize(boost::json::value_from(TaxRow{1000, 11000, 10000, 1000})),
            R"({"rateBp":1000,"grossMinor":11000,"netMinor":10000,"taxMinor":1000})");
  EXPECT_EQ(boost::json::value_to<CheckStatus>(boost::json::value("AWAITING_CASH_PAYMENT")),
            CheckStatus::AWAITING_CASH_PAYMENT);
}

// DomainError carries a machine code and a readable message, and isDomainErrorCode checks a code
// against the known ones. RangeFailure is not derived from DomainError, so a catch for domain
// errors does not take range failures.
TEST(Vocabulary, DomainErrorIsItsOwnKind) {
  try {
    throw DomainError("PRICE_MISSING", "Fiyat bulunamadı");
  } catch (const DomainError& e) {
    EXPECT_EQ(e.code(), "PRICE_MISSING");
    EXPECT_STREQ(e.what(), "Fiyat bulunamadı");
  }
  EXPECT_TRUE(isDomainErrorCode("ROUTE_UNMAPPED"));
  EXPECT_TRUE(isDomainErrorCode("CATALOG_VERSION_UNKNOWN"));
  EXPECT_FALSE(isDomainErrorCode("NOT_A_CODE"));
  EXPECT_FALSE((std::is_base_of_v<DomainError, RangeFailure>));
}

// parseInstant needs a date, a time and an offset (Z, ±hh:mm or ±hhmm), and seconds and fractions
// are optional. formatInstant writes UTC with milliseconds, so 15:00:00.250+03:00 becomes
// 12:00:00.250Z.
TEST(Instants, ParseAndFormat) {
  auto a = parseInstant("2026-10-23T15:00:00.250+03:00");
  ASSERT_TRUE(a);
  EXPECT_EQ(formatInstant(*a), "2026-10-23T12:00:00.250Z");
  EXPECT_EQ(parseInstant("2026-10-23T12:00Z"), parseInstant("2026-10-23T15:00:00+0300"));
  // The refused inputs are a missing offset, a day the month lacks, a bare date, garbage, hour 24,
  // and years far outside the range the parser takes on either side.
  for (const char* bad : {"2026-10-23T12:00:00", "2026-02-30T00:00:00Z", "2026-10-23", "x", "2026-10-23T24:00:00Z",
                          "9999-01-01T00:00:00Z", "1000-01-01T00:00:00Z"})
    EXPECT_EQ(parseInstant(bad), std::nullopt) << bad;
}

// toLocal gives wall-clock fields in a named zone. Here dayOfWeek is 6 for Saturday, and
// minuteOfDay counts from local midnight, so 00:30 is 30.
TEST(TimeZones, IstanbulWallTime) {
  auto at = *parseInstant("2026-10-23T21:30:00Z"); // a Friday, 00:30 Saturday in Istanbul
  auto local = toLocal(at, storeTimeZone);
  ASSERT_TRUE(local);
  EXPECT_EQ(local->day, 24u);
  EXPECT_EQ(local->dayOfWeek, 6);
  EXPECT_EQ(local->minuteOfDay, 30);
  // fromLocal goes the other way: minute 300 is 05:00 local, which at UTC+3 is 02:00Z.
  EXPECT_EQ(fromLocal(2026, 10, 24, 300, storeTimeZone), parseInstant("2026-10-24T02:00:00Z"));
  // An unknown zone name gives nothing rather than a default zone.
  EXPECT_EQ(toLocal(at, "Not/AZone"), std::nullopt);
  // parseClockTime returns minutes since midnight and refuses 24:00.
  EXPECT_EQ(parseClockTime("05:00"), 300);
  EXPECT_EQ(parseClockTime("24:00"), std::nullopt);
}

// Ş, ş, ö and ğ take two bytes each and € takes three, so the text is longer in bytes than its 12
// code points. The cases check that each cut lands on a code point boundary and that a count past
// the end returns the whole text.
TEST(TurkishText, LengthsAndCutsCountCodePointsNotBytes) {
  const std::string_view text = "Şiş köfte ğ€";
  EXPECT_EQ(characterCount(text), 12u);
  const struct {
    std::size_t count;
    std::string_view first;
  } cases[] = {{0, ""}, {1, "Ş"}, {3, "Şiş"}, {11, "Şiş köfte ğ"}, {12, text}, {50, text}};
  for (const auto& c : cases) EXPECT_EQ(firstCharacters(text, c.count), c.first) << c.count;
}
