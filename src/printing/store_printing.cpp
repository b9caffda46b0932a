/*
 * Reads a store's printing settings out of its catalogue JSON and builds the print context for a
 * job. The helpers textAt, objectAt and arrayAt accept a null object pointer and return nothing or
 * null for a missing key or a value of the wrong kind. This lets lookups chain through nested
 * objects without a check at each level. buildPrintContext copies the store's name, footer and
 * details, and points at its table names.
 */
#include "printing/store_printing.h"

#include "base/turkish_text.h"

#include <boost/json/value.hpp>

namespace kuvel::printing {
namespace {

// Only string values count. For example, a number under `key` gives nothing, the same as a missing
// key.
std::optional<std::string> textAt(const boost::json::object* object, std::string_view key) {
  const auto* value = object ? object->if_contains(key) : nullptr;
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return std::string(value->get_string());
}

const boost::json::object* objectAt(const boost::json::object* object, std::string_view key) {
  const auto* value = object ? object->if_contains(key) : nullptr;
  return value ? value->if_object() : nullptr;
}

const boost::json::array* arrayAt(const boost::json::object* object, std::string_view key) {
  const auto* value = object ? object->if_contains(key) : nullptr;
  return value ? value->if_array() : nullptr;
}

} // namespace

StorePrinting readStorePrinting(const boost::json::value& catalogue) {
  const auto* root = catalogue.if_object();
  const auto* printing = objectAt(root, "printing");
  StorePrinting store;
  // A missing or non-string storeName becomes the empty string. slipFooter stays optional.
  store.storeName = textAt(printing, "storeName").value_or("");
  store.slipFooter = textAt(printing, "slipFooter");
  if (const auto* details = objectAt(printing, "storeDetails"))
    store.storeDetails = StoreDetails{textAt(details, "address"), textAt(details, "phone"), textAt(details, "legalName"),
                                      textAt(details, "taxNumber"), textAt(details, "taxOffice")};
  if (const auto* templates = objectAt(printing, "templates"))
    for (const auto& [type, text] : *templates)
      if (const auto slip = parseEnum<SlipType>(type); slip && text.is_string()) store.templates.emplace(*slip, std::string(text.get_string()));
  store.timeZone = textAt(root, "timeZone");
  if (const auto* areas = arrayAt(root, "floorPlan"))
    for (const auto& area : *areas)
      if (const auto* tables = arrayAt(area.if_object(), "tables"))
        for (const auto& table : *tables) {
          const auto id = textAt(table.if_object(), "id");
          const auto name = textAt(table.if_object(), "name");
          // Tables lacking a string id or name are left out. Because emplace keeps the first
          // entry, the first name seen wins for a repeated id.
          if (id && name) store.tableNames.emplace(*id, *name);
        }
  return store;
}

std::optional<std::string> PrintContext::tableName(const std::optional<std::string>& tableId) const {
  // The lookup is empty when no id is given or the context has no table map.
  if (!tableId || tableNames == nullptr) return std::nullopt;
  const auto found = tableNames->find(*tableId);
  return found == tableNames->end() ? std::nullopt : std::optional(found->second);
}

PrintContext buildPrintContext(const StorePrinting& store, const std::optional<std::string>& ownFooter) {
  // printedAt, displayNumber and at start empty, for the caller to fill. tableNames is a pointer
  // into `store`.
  PrintContext context{store.storeName, store.slipFooter, store.storeDetails, &store.tableNames, {}, {}, {}};
  // A footer that is only white space leaves the store's footer in place.
  if (ownFooter && !trimmed(*ownFooter).empty()) context.footer = std::string(trimmed(*ownFooter));
  return context;
}

} // namespace kuvel::printing
