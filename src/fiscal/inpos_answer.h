#pragma once
// The bridge's Inpos answers read as results of the fiscal device port.
#include "domain/fiscal_device.h"

#include <boost/json/array.hpp>

namespace kuvel::fiscal {

// A /sale answer of status 200. Receipt numbers, the total and the serial only when approved;
// `card` names the first of the answer's acquirers found in `acquirers`; `paidByType` (cash, card,
// meal card) only when the register reported at least one of them.
domain::FiscalSaleResult readInposSale(const boost::json::value& answer, const boost::json::array& acquirers,
                                       const std::optional<std::string>& serial);

// A /sale refused with 400 or 422: CANCELLED, with the register's error kept as raw data.
domain::FiscalSaleResult readInposRefusal(const boost::json::value& answer, const std::string& transactionId);

// A /last-transaction answer; any status but 200 is an unknown state.
domain::LastTransaction readInposLastTransaction(int status, const boost::json::value& answer, const boost::json::array& acquirers,
                                                 const std::optional<std::string>& serial);

// The distinct codes of the meal-card acquirers among `ids` (the register's Acquirers).
std::vector<std::string> mealCardCodes(const boost::json::value& ids, const boost::json::array& acquirers);

} // namespace kuvel::fiscal
