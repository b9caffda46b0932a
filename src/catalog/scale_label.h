#pragma once
// Barcodes printed by scales: a flag, the product number and a weight, count or price, then the
// EAN-13 check digit. Also the kind of any scanned barcode.
#include <boost/describe/class.hpp>
#include <boost/describe/enum.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kuvel {

enum class ScaleKind { WEIGHT, COUNT, PRICE };
BOOST_DESCRIBE_ENUM(ScaleKind, WEIGHT, COUNT, PRICE)

std::string_view scaleKindLabel(ScaleKind kind); // "Tartılı (gram)", "Adet", "Tutar"

struct ScaleFormat {
  std::string flag;
  ScaleKind kind = ScaleKind::WEIGHT;
  int pluLength = 5;
  int valueLength = 5;
  std::optional<int> decimals;
};
BOOST_DESCRIBE_STRUCT(ScaleFormat, (), (flag, kind, pluLength, valueLength, decimals))

// 27 weight, 28 count, 29 weight, 26 price; all 5 + 5 digits.
const std::vector<ScaleFormat>& defaultScaleFormats();

// A list of formats that keeps the scale rules, or nothing: 1 to 10 formats; digits-only flags of 1
// to 3 digits, none a prefix of another or of or after "20" (in-store codes); lengths that fill 12.
std::optional<std::vector<ScaleFormat>> readScaleFormats(const boost::json::value& value);
boost::json::value scaleFormatsJson(std::span<const ScaleFormat> formats);

struct ScaleLabel {
  std::string flag;
  ScaleKind kind = ScaleKind::WEIGHT;
  std::int64_t plu = 0;
  std::int64_t quantityMilli = 0;
  std::optional<std::int64_t> amountMinor; // price labels only
};

std::optional<ScaleLabel> parseScaleBarcode(std::string_view text, std::span<const ScaleFormat> formats);
inline std::optional<ScaleLabel> parseScaleBarcode(std::string_view text) {
  return parseScaleBarcode(text, defaultScaleFormats());
}

enum class BarcodeKind { EAN13, EAN8, UPCA, OTHER };
BOOST_DESCRIBE_ENUM(BarcodeKind, EAN13, EAN8, UPCA, OTHER)

BarcodeKind barcodeKind(std::string_view text);
// Check digit of a digit string; throws std::invalid_argument "barcode body must be digits".
int checkDigit(std::string_view body);

} // namespace kuvel
