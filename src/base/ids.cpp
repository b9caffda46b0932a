/*
 * Makes time-ordered UUIDs and converts between their 36-character text and a 22-character
 * base64url short form. `newId` puts the milliseconds into the first six bytes and random bytes
 * into the rest, and `canonical` writes the bytes as lowercase hex with dashes. `uuidBytes` reads
 * either letter case back into bytes, and the short form is those 16 bytes passed through the
 * base64url encoder and decoder.
 */
#include "base/ids.h"

#include "base/base64.h"
#include "base/random.h"
#include "base/range_failure.h"

#include <algorithm>
#include <chrono>

namespace kuvel {
namespace {

constexpr char hexDigits[] = "0123456789abcdef";

std::string canonical(const std::array<std::uint8_t, 16>& b) {
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 layout.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(hexDigits[b[i] >> 4]);
    text.push_back(hexDigits[b[i] & 0x0f]);
  }
  return text;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

} // namespace

std::string newId(std::int64_t unixMillis) {
  std::array<std::uint8_t, 16> b{};
  // Only bytes 6 to 15 are random; the first six hold the time.
  randomBytes(std::span(b).subspan(6));
  auto ms = static_cast<std::uint64_t>(unixMillis);
  // The low 48 bits of the time are stored big-endian, so ids sort by time as text; 1 ms gives the
  // bytes 00 00 00 00 00 01.
  for (int i = 0; i < 6; ++i) b[i] = static_cast<std::uint8_t>(ms >> (8 * (5 - i)));
  // These two lines set the UUID version 7 nibble and the variant bits "10", and keep the rest of
  // those bytes random.
  b[6] = static_cast<std::uint8_t>(0x70 | (b[6] & 0x0f));
  b[8] = static_cast<std::uint8_t>(0x80 | (b[8] & 0x3f));
  return canonical(b);
}

std::string newId() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return newId(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::optional<std::array<std::uint8_t, 16>> uuidBytes(std::string_view text) {
  // Only the exact length is accepted; the dash positions and hex digits are checked in the loop
  // below.
  if (text.size() != 36) return std::nullopt;
  std::array<std::uint8_t, 16> b{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) {
      if (text[at++] != '-') return std::nullopt;
    }
    // Two characters per byte plus four dashes use up exactly the 36 characters, so `at` never
    // passes the end.
    int hi = hexValue(text[at++]);
    int lo = hexValue(text[at++]);
    if (hi < 0 || lo < 0) return std::nullopt;
    b[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return b;
}

std::string toShortId(std::string_view id) {
  auto bytes = uuidBytes(id);
  if (!bytes) throw RangeFailure("not a uuid");
  return base64UrlEncode(*bytes);
}

std::string fromShortId(std::string_view shortId) {
  // 22 characters carry 132 bits: 16 bytes and 4 bits that must be zero.
  auto bytes = shortId.size() == 22 ? base64UrlDecode(shortId) : std::nullopt;
  // Anything that does not decode to exactly 16 bytes is refused as "not a uuid".
  if (!bytes || bytes->size() != 16) throw RangeFailure("not a uuid");
  std::array<std::uint8_t, 16> b{};
  std::copy(bytes->begin(), bytes->end(), b.begin());
  return canonical(b);
}

} // namespace kuvel
