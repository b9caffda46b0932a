#pragma once
// A catalogue as the JSON body of a package, which readCatalog reads back to an equal catalogue.
// Equal catalogues give equal text: maps are written in key order, lists and products in theirs.
#include "catalog/catalog.h"

#include <boost/json/value.hpp>

#include <string>

namespace kuvel {

boost::json::value catalogJson(const Catalog& catalog);
std::string writeCatalog(const Catalog& catalog);
// The catalogue as screens may see it: its settings without the secret ones.
boost::json::value catalogForScreens(const Catalog& catalog);

} // namespace kuvel
