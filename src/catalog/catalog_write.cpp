#include "catalog/catalog_write.h"

#include "catalog/json_write.h"

#include <boost/json/serialize.hpp>

namespace kuvel {

boost::json::value catalogJson(const Catalog& catalog) { return json_write::toJson(catalog); }

std::string writeCatalog(const Catalog& catalog) { return boost::json::serialize(catalogJson(catalog)); }

} // namespace kuvel
