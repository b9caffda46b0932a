#include "host/disk_store.h"

#include "host/utf8.h"

namespace kuvel::host {

std::string DiskStore::fileName(std::string_view key) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string name;
  name.reserve(key.size() * 2);
  for (unsigned char c : key) {
    name.push_back(digits[c >> 4]);
    name.push_back(digits[c & 0x0f]);
  }
  return name;
}

std::optional<std::string> DiskStore::keyOf(std::string_view name) {
  if (name.size() % 2 != 0) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string key;
  key.reserve(name.size() / 2);
  for (std::size_t i = 0; i < name.size(); i += 2) {
    const int high = nibble(name[i]);
    const int low = nibble(name[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    key.push_back(static_cast<char>(high << 4 | low));
  }
  if (!isValidUtf8(key)) return std::nullopt;
  return key;
}

} // namespace kuvel::host
