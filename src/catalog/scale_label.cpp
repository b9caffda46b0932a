/*
 * Describes scale barcode formats, reads and writes lists of them as JSON, and decodes scanned
 * barcodes. A scan must first pass barcodeKind as an EAN-13 whose last digit matches checkDigit;
 * parseScaleBarcode then takes a format whose flag starts the code and splits the remaining data
 * digits into a product number and a value scaled by the format's decimals. readScaleFormats
 * enforces the layout rules that decoding relies on, and scaleFormatsJson writes a list back with
 * the same field names.
 */
#include "catalog/scale_label.h"

#include "base/enums.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kuvel {
namespace json = boost::json;
namespace {

bool allDigits(std::string_view text) {
  // Unlike a plain all_of, an empty text counts as not digits.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<int> wholeNumber(const json::value* v) {
  if (!v) return std::nullopt;
  // Integers count within ±1,000,000, and so do doubles without a fraction, so 5.0 gives 5 while
  // 5.5 gives nothing.
  if (v->is_int64()) return v->as_int64() >= -1000000 && v->as_int64() <= 1000000 ? std::optional<int>(int(v->as_int64())) : std::nullopt;
  if (v->is_uint64()) return v->as_uint64() <= 1000000 ? std::optional<int>(int(v->as_uint64())) : std::nullopt;
  if (v->is_double() && std::trunc(v->as_double()) == v->as_double() && std::abs(v->as_double()) <= 1e6)
    return static_cast<int>(v->as_double());
  return std::nullopt;
}

// Halves round upward: 2.5 gives 3, -2.5 gives -2.
std::int64_t roundHalfUp(double v) { return static_cast<std::int64_t>(std::floor(v + 0.5)); }

} // namespace

std::string_view scaleKindLabel(ScaleKind kind) {
  switch (kind) {
  case ScaleKind::WEIGHT: return "Tartılı (gram)";
  case ScaleKind::COUNT: return "Adet";
  case ScaleKind::PRICE: return "Tutar";
  }
  return {};
}

const std::vector<ScaleFormat>& defaultScaleFormats() {
  // Each format uses 2 + 5 + 5 = 12 data digits; the count format has no decimals.
  static const std::vector<ScaleFormat> formats{{"27", ScaleKind::WEIGHT, 5, 5, 3},
                                                {"28", ScaleKind::COUNT, 5, 5, std::nullopt},
                                                {"29", ScaleKind::WEIGHT, 5, 5, 3},
                                                {"26", ScaleKind::PRICE, 5, 5, 2}};
  return formats;
}

std::optional<std::vector<ScaleFormat>> readScaleFormats(const json::value& value) {
  const auto* list = value.if_array();
  // A list needs 1 to 10 formats.
  if (!list || list->empty() || list->size() > 10) return std::nullopt;
  std::vector<ScaleFormat> formats;
  for (const auto& item : *list) {
    const auto* o = item.if_object();
    if (!o) return std::nullopt;
    ScaleFormat f;
    const auto* flag = o->if_contains("flag");
    const auto* kind = o->if_contains("kind");
    if (!flag || !flag->is_string() || !kind || !kind->is_string()) return std::nullopt;
    f.flag = std::string(flag->as_string());
    auto parsedKind = parseEnum<ScaleKind>(kind->as_string());
    auto plu = wholeNumber(o->if_contains("pluLength"));
    auto val = wholeNumber(o->if_contains("valueLength"));
    if (!allDigits(f.flag) || f.flag.size() > 3 || !parsedKind || !plu || !val) return std::nullopt;
    f.kind = *parsedKind;
    f.pluLength = *plu;
    f.valueLength = *val;
    if (f.pluLength < 1 || f.pluLength > 7 || f.valueLength < 1 || f.valueLength > 8) return std::nullopt;
    // The flag and both fields must fill the 12 data digits before the check digit, for example 2
    // + 5 + 5.
    if (static_cast<int>(f.flag.size()) + f.pluLength + f.valueLength != 12) return std::nullopt;
    // A missing or null decimals stays unset; decoding then uses 2 for price and 3 for weight.
    if (const auto* d = o->if_contains("decimals"); d && !d->is_null()) {
      auto decimals = wholeNumber(d);
      if (!decimals || *decimals < 0 || *decimals > 3) return std::nullopt;
      f.decimals = *decimals;
    }
    // Barcodes beginning with 20 are the store's own codes.
    if (std::string_view("20").starts_with(f.flag) || f.flag.starts_with("20")) return std::nullopt;
    formats.push_back(std::move(f));
  }
  // No flag may start another; equal flags start each other, so duplicates are rejected too, and a
  // barcode can match at most one format.
  for (std::size_t i = 0; i < formats.size(); ++i)
    for (std::size_t j = 0; j < formats.size(); ++j)
      if (i != j && formats[j].flag.starts_with(formats[i].flag)) return std::nullopt;
  return formats;
}

json::value scaleFormatsJson(std::span<const ScaleFormat> formats) {
  json::array list;
  for (const auto& f : formats) {
    // Decimals are written only when set.
    json::object o{{"flag", f.flag}, {"kind", enumName(f.kind)}, {"pluLength", f.pluLength}, {"valueLength", f.valueLength}};
    if (f.decimals) o["decimals"] = *f.decimals;
    list.push_back(std::move(o));
  }
  return list;
}

int checkDigit(std::string_view body) {
  if (!std::all_of(body.begin(), body.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw std::invalid_argument("barcode body must be digits");
  int sum = 0;
  // Weights 3 and 1 alternate from the rightmost digit: body "12" gives 2×3 + 1 = 7 and check
  // digit (10 − 7) % 10 = 3; an empty body gives 0.
  for (std::size_t i = 0; i < body.size(); ++i) {
    int digit = body[body.size() - 1 - i] - '0';
    sum += i % 2 == 0 ? 3 * digit : digit;
  }
  return (10 - sum % 10) % 10;
}

BarcodeKind barcodeKind(std::string_view text) {
  // Only 13, 8 or 12 digits with a matching check digit are recognised.
  if (!allDigits(text) || (text.size() != 13 && text.size() != 8 && text.size() != 12)) return BarcodeKind::OTHER;
  if (checkDigit(text.substr(0, text.size() - 1)) != text.back() - '0') return BarcodeKind::OTHER;
  return text.size() == 13 ? BarcodeKind::EAN13 : text.size() == 8 ? BarcodeKind::EAN8 : BarcodeKind::UPCA;
}

std::optional<ScaleLabel> parseScaleBarcode(std::string_view text, std::span<const ScaleFormat> formats) {
  if (barcodeKind(text) != BarcodeKind::EAN13) return std::nullopt;
  for (const auto& f : formats) {
    // The length rule is checked again because the formats passed in may not come from
    // readScaleFormats.
    if (!text.starts_with(f.flag) || static_cast<int>(f.flag.size()) + f.pluLength + f.valueLength != 12) continue;
    ScaleLabel label{f.flag, f.kind};
    auto number = [&](std::size_t from, std::size_t count) {
      std::int64_t n = 0;
      for (std::size_t i = from; i < from + count; ++i) n = n * 10 + (text[i] - '0');
      return n;
    };
    label.plu = number(f.flag.size(), static_cast<std::size_t>(f.pluLength));
    std::int64_t value = number(f.flag.size() + static_cast<std::size_t>(f.pluLength), static_cast<std::size_t>(f.valueLength));
    switch (f.kind) {
    case ScaleKind::COUNT:
      // A zero count decodes to nothing.
      if (value == 0) return std::nullopt;
      label.quantityMilli = value * 1000;
      break;
    case ScaleKind::PRICE: {
      // Value 01250 with 2 decimals is 12.50, so 1250 minor units; a zero amount decodes to
      // nothing.
      auto amount = roundHalfUp(static_cast<double>(value) / std::pow(10.0, f.decimals.value_or(2)) * 100);
      if (amount == 0) return std::nullopt;
      label.amountMinor = amount;
      break;
    }
    case ScaleKind::WEIGHT: {
      // Value 01234 with 3 decimals is 1.234, so 1234 milli-units.
      auto quantity = roundHalfUp(static_cast<double>(value) / std::pow(10.0, f.decimals.value_or(3)) * 1000);
      if (quantity == 0) return std::nullopt;
      label.quantityMilli = quantity;
      break;
    }
    }
    // The first format whose flag matches returns, whether or not the value decodes.
    return label;
  }
  return std::nullopt;
}

} // namespace kuvel
