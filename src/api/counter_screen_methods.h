#pragma once
// What the counter screen draws that the check record does not say by itself: the open check as
// ticket lines with their totals and states, the lists beside an empty ticket, and the amounts of
// the payment view (what is payable, what remains, the change, shares per person). Also the
// session actions the counter needs beyond the shared session methods: scanning a kiosk's
// cash-payment QR, opening a kiosk order that waits for cash, the check note and campaigns.
// Money is worked out here, never in the page.
#include "api/screen_api.h"
#include "domain/check.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kuvel {
struct Catalog;
}
namespace kuvel::runtime {
class Boot;
}

namespace kuvel::api {

// Active top-level lines with detail, note, state ("Ödendi", "Hazır", "Mutfakta", "Yeni"), the
// total of the line with its active descendants and the discount naming it; check-level
// adjustments with their labels; the number of lines not sent yet.
boost::json::object ticketView(const domain::Check& check, const Catalog* catalog);

// Open counter checks of `businessDate`: parked ones (oldest parking first), the others (oldest
// first), and kiosk orders waiting for cash at the counter.
boost::json::object boardView(std::span<const domain::Check> checks, const std::string& businessDate);

// The payment view's amounts for `tenders` ([{amountMinor, tenderedMinor?}]) against the lines
// (or the whole check), the change of each tender; shares of the payable amount among `persons`,
// the first ones a unit more.
boost::json::object tenderPlan(const domain::Check& check, const std::optional<std::vector<std::string>>& lineIds,
                               const boost::json::array& tenders, int persons);

// The products sold most in `checks` (pieces of active top-level lines of checks not voided or
// expired; a weighed line counts once), most first, at most `count`; ties keep the first sold.
std::vector<std::string> topProducts(std::span<const domain::Check> checks, std::size_t count);

void addCounterScreenMethods(ScreenApi& api, runtime::Boot& boot);

} // namespace kuvel::api
