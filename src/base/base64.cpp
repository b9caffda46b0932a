/*
 * Encodes and decodes base64 with one bit-accumulator loop each. The public functions choose the
 * alphabet, its decode table built at compile time, padding on encode and strictness on decode.
 */
#include "base/base64.h"

#include <array>

namespace kuvel {
namespace {

constexpr std::string_view urlAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::string_view standardAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

using DecodeTable = std::array<int, 256>;
// Maps each byte to its six-bit value, or to -1 for any character outside the alphabet, so
// decoding needs one lookup per character.
constexpr DecodeTable tableOf(std::string_view alphabet) {
  DecodeTable table{};
  table.fill(-1);
  for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
  return table;
}
constexpr DecodeTable urlTable = tableOf(urlAlphabet);
constexpr DecodeTable standardTable = tableOf(standardAlphabet);

std::string encode(std::span<const std::uint8_t> bytes, std::string_view alphabet, bool pad) {
  std::string out;
  // This is the padded length. For example, 5 bytes reserve 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::uint32_t bits = 0;
  int count = 0;
  for (auto byte : bytes) {
    bits = bits << 8 | byte;
    count += 8;
    // Six bits are taken at a time from the top of what is left. Only the low `count` bits of
    // `bits` matter, so the upper bits that shift out are harmless.
    while (count >= 6) {
      count -= 6;
      out.push_back(alphabet[(bits >> count) & 0x3f]);
    }
  }
  // Two or four leftover bits are shifted up and filled with zeros. For example, one byte gives
  // one 6-bit symbol and then 2 bits padded out to a second symbol.
  if (count > 0) out.push_back(alphabet[(bits << (6 - count)) & 0x3f]);
  // Pads to a multiple of four, so two characters get two "=".
  if (pad) out.append((4 - out.size() % 4) % 4, '=');
  return out;
}

// `lenient`: white space is skipped and "=" ends the text. Low bits left over must be zero in the
// strict form only, as the URL-safe form's users compare texts.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text, const DecodeTable& table, bool lenient) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t bits = 0;
  int count = 0;
  std::size_t symbols = 0;
  bool padded = false;
  for (char c : text) {
    if (lenient && (c == ' ' || c == '\n' || c == '\r' || c == '\t')) continue;
    if (lenient && c == '=') {
      padded = true;
      continue;
    }
    const int v = table[static_cast<unsigned char>(c)];
    // In lenient mode, any symbol after a "=" is refused.
    if (v < 0 || padded) return std::nullopt;
    ++symbols;
    bits = bits << 6 | static_cast<std::uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  // Counts of 2 or 3 mod 4 give one or two trailing bytes, while 1 mod 4 leaves only six bits.
  if (symbols % 4 == 1) return std::nullopt; // a lone character cannot end a group
  // For example, two symbols carry 12 bits: 8 become a byte and the 4 left over must be zero.
  if (!lenient && (bits & ((1u << count) - 1)) != 0) return std::nullopt;
  return out;
}

} // namespace

std::string base64UrlEncode(std::span<const std::uint8_t> bytes) { return encode(bytes, urlAlphabet, false); }
std::optional<std::vector<std::uint8_t>> base64UrlDecode(std::string_view text) { return decode(text, urlTable, false); }

std::string base64Encode(std::span<const std::uint8_t> bytes) { return encode(bytes, standardAlphabet, true); }
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) { return decode(text, standardTable, true); }

} // namespace kuvel
