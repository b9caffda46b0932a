/*
 * Encodes bytes as padded base64 and decodes it leniently. Encoding packs three bytes into 24 bits
 * and emits four characters, padding a final short group with '='. Decoding gathers six bits per
 * character and emits a byte whenever eight are collected.
 */
#include "printing/base64.h"

#include <array>

namespace kuvel::printing {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Built at compile time: each byte value maps to its alphabet index, or to -1 when it is not in
// the alphabet.
constexpr std::array<int, 256> decodeTable = [] {
  std::array<int, 256> table{};
  table.fill(-1);
  for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
  return table;
}();

} // namespace

std::string base64Encode(const Bytes& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    for (int shift : {18, 12, 6, 0}) out += alphabet[v >> shift & 63];
  }
  if (const std::size_t left = bytes.size() - i; left > 0) {
    // One leftover byte 0x4D gives v = 0x4D0000, whose top two sextets are 19 and 16, so the
    // output is "TQ==".
    const unsigned v = bytes[i] << 16 | (left == 2 ? bytes[i + 1] << 8 : 0);
    out += alphabet[v >> 18 & 63];
    out += alphabet[v >> 12 & 63];
    out += left == 2 ? alphabet[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<Bytes> base64Decode(std::string_view text) {
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  unsigned buffer = 0;
  int bits = 0;
  bool padded = false;
  for (const char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    // Once '=' is seen, a later alphabet character fails, while further '=' and white space are
    // still skipped.
    if (c == '=') {
      padded = true;
      continue;
    }
    const int value = decodeTable[static_cast<unsigned char>(c)];
    if (value < 0 || padded) return std::nullopt;
    buffer = buffer << 6 | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(buffer >> bits & 0xFF));
    }
  }
  // The 2 or 4 bits left after the last full byte are dropped; "TQ" decodes to one byte, while a
  // lone "T" leaves 6 bits and fails.
  if (bits >= 6) return std::nullopt; // a lone character cannot end a group
  return out;
}

} // namespace kuvel::printing
