#pragma once
// A refund on a Pavo terminal, planned against the sale as the terminal still has it: each refund
// row matched by name to a sale item with something left to return, then either the whole sale
// cancelled (nothing returned before, everything returned now) or a partial return.
#include "domain/fiscal_device.h"
#include "fiscal/pavo_sale_request.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

namespace kuvel::fiscal {

struct PavoReturnPlan {
  boost::json::value saleId;    // the sale's `Id` as the terminal wrote it
  boost::json::array items;     // `AddedSaleItems` of a partial return
  std::int64_t returnMinor = 0; // what the rows return, after their share of the refund's discount
  bool fullCancel = false;
  struct CashPayment {
    boost::json::value id;
    std::int64_t voidableMinor = 0;
  };
  std::vector<CashPayment> cashPayments; // the sale's cash payments a cash return can void
};

// `sale` is GetReturnableSale's `Data`. Each row returns its total less its share of the refund's
// discount (what the guest paid for it). DomainErrors: EMPTY_RETURN, RETURN_ITEM, RETURN_AMOUNT.
PavoReturnPlan planPavoReturn(const boost::json::value& sale, const domain::FiscalRefundRequest& request);

boost::json::object pavoCancelInput(const PavoReturnPlan& plan, const PavoSaleContext& context);
boost::json::object pavoPartialReturnInput(const PavoReturnPlan& plan, const domain::FiscalRefundRequest& request, const PavoSaleContext& context);

} // namespace kuvel::fiscal
