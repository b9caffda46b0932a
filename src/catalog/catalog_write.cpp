/*
 * Serialises a catalogue to JSON, and makes a copy whose settings object is replaced by what
 * withoutSecrets returns.
 */
#include "catalog/catalog_write.h"

#include "catalog/json_write.h"
#include "catalog/settings.h"

#include <boost/json/serialize.hpp>

namespace kuvel {

boost::json::value catalogJson(const Catalog& catalog) { return json_write::toJson(catalog); }

std::string writeCatalog(const Catalog& catalog) { return boost::json::serialize(catalogJson(catalog)); }

boost::json::value catalogForScreens(const Catalog& catalog) {
  auto shown = catalogJson(catalog);
  // A missing or non-object settings member passes through unchanged.
  if (auto* settings = shown.as_object().if_contains("settings"); settings && settings->is_object()) *settings = withoutSecrets(settings->get_object());
  return shown;
}

} // namespace kuvel
