#pragma once
// The large store the catalogue benchmarks work on: 20,000 products, 50,000 options, 5 price lists
// and two years of dated price changes, with a kiosk menu of 40 categories over every product.
#include <string>

namespace kuvel::bench {

constexpr int productCount = 20'000;
constexpr int groupCount = 5'000;
constexpr int optionsPerGroup = 10; // 50,000 options

std::string productId(int i);
std::string optionId(int g, int o);
std::string barcodeOf(int i);

// The catalogue package body, the same on every call.
std::string bigCatalogBody();

} // namespace kuvel::bench
