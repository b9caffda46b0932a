/*
 * Turns typed or scanned text into a product by searching the catalogue's text and number indexes,
 * which map keys to a product's position in catalog.products. Scale labels are tried before plain
 * codes, and among several code matches the lowest position wins.
 */
#include "catalog/lookup.h"

#include "base/turkish_text.h"

#include <algorithm>

namespace kuvel {
namespace {

bool isAscii(std::string_view t) {
  return std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::optional<std::size_t> find(const TextMap<std::size_t>& index, std::string_view key) {
  auto found = index.find(key);
  return found == index.end() ? std::nullopt : std::optional<std::size_t>(found->second);
}

} // namespace

const Product* findByCode(const Catalog& catalog, std::string_view text) {
  text = trimmed(text);
  if (text.empty()) return nullptr;

  std::string turkish, plain;
  // Mirrors Turkish upper-casing for ASCII text: "i" becomes "İ" in the Turkish form but "I" in
  // the plain form.
  if (isAscii(text)) { // the common case, without the cost of the Unicode case tables
    for (char c : text) {
      char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
      plain.push_back(upper);
      if (c == 'i')
        turkish += "\xC4\xB0"; // İ
      else
        turkish.push_back(upper);
    }
  } else {
    turkish = turkishUpper(text);
    plain = plainUpper(text);
  }

  std::optional<std::size_t> best;
  // Taking the smallest index across barcode, stock code and Turkish code hits keeps catalogue
  // order regardless of which index matched.
  for (auto hit : {find(catalog.byBarcode, text), find(catalog.byStockCode, text), find(catalog.byCode, turkish)})
    if (hit && (!best || *hit < *best)) best = hit;
  // "pide" gives Turkish "PİDE" and plain "PIDE"; the plain form is tried only when nothing else
  // matched.
  if (!best && plain != turkish) best = find(catalog.byCode, plain);
  return best ? &catalog.products[*best].second : nullptr;
}

const Product* findByScalePlu(const Catalog& catalog, std::int64_t plu) {
  auto found = catalog.byScalePlu.find(plu);
  return found == catalog.byScalePlu.end() ? nullptr : &catalog.products[found->second].second;
}

ScannedProduct findScanned(const Catalog& catalog, std::string_view text) {
  auto trimmedText = trimmed(text);
  auto label = catalog.scaleFlags ? parseScaleBarcode(trimmedText, *catalog.scaleFlags) : parseScaleBarcode(trimmedText);
  if (label)
    if (const auto* product = findByScalePlu(catalog, label->plu)) return {product, label};
  return {findByCode(catalog, text), std::nullopt};
}

} // namespace kuvel
