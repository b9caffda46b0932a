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

struct TicketLine {
  std::string lineId;
  std::string name;
  std::int64_t quantityMilli = 0;
  bool weighed = false;
  std::string detail; // active components and options joined by " · "
  Nullable<std::string> note;
  std::string state; // "Ödendi", "Hazır", "Mutfakta" or "Yeni"
  bool sent = false;
  bool paid = false;
  std::int64_t totalMinor = 0;    // the line with its active descendants
  std::int64_t discountMinor = 0; // adjustments naming it
  bool comped = false;
};
KUVEL_RECORD(TicketLine, (lineId, name, quantityMilli, weighed, detail, note, state, sent, paid, totalMinor, discountMinor, comped))

struct TicketAdjustment {
  std::string label; // "Kampanya", "İkram" or "İndirim", " · " and the reason
  std::int64_t amountMinor = 0;
};
KUVEL_RECORD(TicketAdjustment, (label, amountMinor))

struct Ticket {
  domain::Check check;
  std::vector<TicketLine> lines;
  std::vector<TicketAdjustment> adjustments; // those of the whole check
  std::int64_t newLineCount = 0;
};
KUVEL_RECORD(Ticket, (check, lines, adjustments, newLineCount))

struct BoardEntry {
  std::string checkId;
  std::int64_t displayNumber = 0;
  std::string label;
  ServiceType serviceType{};
  std::int64_t dueMinor = 0;
  std::int64_t totalMinor = 0;
  std::string since; // parked since, else opened at
  Nullable<std::string> tableNote;
  Nullable<std::string> expiresAt;
};
KUVEL_RECORD(BoardEntry, (checkId, displayNumber, label, serviceType, dueMinor, totalMinor, since, tableNote, expiresAt))

// The lists beside an empty ticket.
struct Board {
  std::vector<BoardEntry> parked;
  std::vector<BoardEntry> open;
  std::vector<BoardEntry> awaitingCash; // kiosk orders waiting for cash
};
KUVEL_RECORD(Board, (parked, open, awaitingCash))

struct PlannedTender {
  std::int64_t amountMinor = 0;
  std::optional<std::int64_t> tenderedMinor;
};
KUVEL_RECORD(PlannedTender, (amountMinor, tenderedMinor))

struct TenderPlan {
  std::int64_t payableMinor = 0;
  std::int64_t totalMinor = 0;
  std::int64_t paidBeforeMinor = 0;
  std::int64_t remainingMinor = 0;
  std::int64_t changeMinor = 0;
  std::vector<std::int64_t> changes; // the change of each tender
  std::vector<std::int64_t> shares; // the payable amount per person, the first ones a unit more
  std::int64_t inFlightMinor = 0;
};
KUVEL_RECORD(TenderPlan, (payableMinor, totalMinor, paidBeforeMinor, remainingMinor, changeMinor, changes, shares, inFlightMinor))

// Active top-level lines with detail, note, state, the total of the line with its active
// descendants and the discount naming it; check-level adjustments with their labels; the number of
// lines not sent yet.
Ticket ticketView(const domain::Check& check, const Catalog* catalog);

// Open counter checks of `businessDate`: parked ones (oldest parking first), the others (oldest
// first), and kiosk orders waiting for cash at the counter.
Board boardView(std::span<const domain::Check> checks, const std::string& businessDate);

// The payment view's amounts for `tenders` against the lines (or the whole check), the change of
// each tender; shares of the payable amount among `persons` (2 to 20), the first ones a unit more.
TenderPlan tenderPlan(const domain::Check& check, const std::optional<std::vector<std::string>>& lineIds, const std::vector<PlannedTender>& tenders,
                      int persons);

// The products sold most in `checks` (pieces of active top-level lines of checks not voided or
// expired; a weighed line counts once), most first, at most `count`; ties keep the first sold.
std::vector<std::string> topProducts(std::span<const domain::Check> checks, std::size_t count);

void addCounterScreenMethods(ScreenApi& api, runtime::Boot& boot);

} // namespace kuvel::api
