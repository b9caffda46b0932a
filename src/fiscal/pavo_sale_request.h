#pragma once
// The `Sale` a Pavo terminal gets for a fiscal sale: rows with their tax groups and shares of the
// discount, payments by mediator, the billing customer, the receipt's printed extras and the
// behaviour flags. Rule failures are DomainErrors raised before anything is sent.
#include "domain/fiscal_device.h"

#include <boost/json/object.hpp>

#include <string>

namespace kuvel::fiscal {

// What every sale, refund and collection carries besides its own fields.
struct PavoSaleContext {
  std::string refererApp = "Rimo";
  std::string refererAppVersion = "0.1.0";
  boost::json::object receiptInformation;
  bool kiosk = false;
};

// A row's quantity and price as the terminal gets them: whole pieces at the unit price when they
// make up the row total exactly; otherwise one piece at the row total, the quantity in the name
// ("0,5x Ayran").
struct PavoRowShape {
  std::string name;
  std::int64_t quantity = 1;
  std::int64_t unitPriceMinor = 0;
};
PavoRowShape pavoRowShape(const domain::SaleLine& row);

// The `Sale` of CompleteSale. DomainErrors: EMPTY_SALE, TAX_GROUP_MISSING, TOTAL_MISMATCH,
// PAYMENT_TOTAL_MISMATCH, PAYMENT_TYPE_UNSUPPORTED, CUSTOMER_ADDRESS, DISCOUNT_TOO_LARGE.
boost::json::object buildPavoSale(const domain::FiscalSaleRequest& request, const PavoSaleContext& context);

// The billing customer's fields on a sale: notification choice and `CustomerParty`.
void addPavoCustomer(boost::json::object& sale, const boost::json::object& billing);

// A phone as the store writes it: "+" and digits when typed with "+"; a Turkish number of ten
// digits from 2 to 5 as "+90" and them; anything else as its digits.
std::string normalisedPhone(std::string_view typed);

} // namespace kuvel::fiscal
