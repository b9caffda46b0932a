#pragma once
// What a store's catalogue says about its slips (name, footer, details, its own templates, time
// zone, table names) and the print context a job's data record is built with.
#include "printing/slip_types.h"

#include <boost/json/fwd.hpp>

#include <map>
#include <optional>
#include <string>

namespace kuvel::printing {

struct StoreDetails {
  std::optional<std::string> address, phone, legalName, taxNumber, taxOffice;
};

struct StorePrinting {
  std::string storeName;
  std::optional<std::string> slipFooter;
  std::optional<StoreDetails> storeDetails;
  std::map<SlipType, std::string> templates; // the store's own; a missing type prints the built-in one
  std::optional<std::string> timeZone;
  std::map<std::string, std::string, std::less<>> tableNames; // floor-plan table id to its name
};

// From the catalogue body: its `printing` section, `timeZone` and `floorPlan`. Values of the wrong
// kind count as absent; templates of unknown slip types are ignored.
StorePrinting readStorePrinting(const boost::json::value& catalogue);

struct PrintContext {
  std::string storeName;
  std::optional<std::string> footer;
  std::optional<StoreDetails> store;
  const std::map<std::string, std::string, std::less<>>* tableNames = nullptr;
  std::optional<std::string> printedAt;
  std::optional<std::int64_t> displayNumber;
  std::optional<std::string> at;

  std::optional<std::string> tableName(const std::optional<std::string>& tableId) const;
};

// The store's footer unless the caller has one of its own (a kiosk's slip footer, trimmed; an empty
// one leaves the store's). The context refers to `store`'s table names: keep `store` alive with it.
PrintContext buildPrintContext(const StorePrinting& store, const std::optional<std::string>& ownFooter = std::nullopt);

} // namespace kuvel::printing
