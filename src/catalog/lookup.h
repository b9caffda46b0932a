#pragma once
// Finding a product from what was typed or scanned: a barcode, a stock code, a product code, or a
// scale label carrying the product number.
#include "catalog/catalog.h"

namespace kuvel {

// The first product in catalogue order whose barcodes hold the text, whose stock code equals it,
// or whose code equals it upper-cased by Turkish rules. Codes written with a dotless I ("PIDE")
// are also found from "pide", typed without Turkish letters.
const Product* findByCode(const Catalog& catalog, std::string_view text);

const Product* findByScalePlu(const Catalog& catalog, std::int64_t plu);

struct ScannedProduct {
  const Product* product = nullptr;
  std::optional<ScaleLabel> label; // set when a scale label named the product
};

// What the counter does with a scan: a scale label under the catalogue's formats (else the
// defaults) with a known product number first, then findByCode.
ScannedProduct findScanned(const Catalog& catalog, std::string_view text);

} // namespace kuvel
