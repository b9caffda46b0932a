/*
 * Builds what the counter screen draws out of check records, and registers the counter's view
 * methods and its extra session actions. `ticketView` turns the current check into ticket lines,
 * each with a state, a total and a discount. `boardView` sorts the day's checks into the parked,
 * open and awaiting-cash lists. `tenderPlan` works out the payable amount, the remainder, the
 * change, the per-person shares and the charges still in flight. `topProducts` ranks products by
 * pieces sold. Every method runs through `onCounter`, which refuses when the device has no sale
 * runtime and turns a `DomainError` into a refusal with its code. The scan, note and campaign
 * actions call `kickUpload` after they change the session.
 */
#include "api/counter_screen_methods.h"
#include "api/counter_methods.h"
#include "api/upload_kick.h"

#include "base/domain_error.h"
#include "base/enums.h"
#include "base/money.h"
#include "catalog/catalog.h"
#include "domain/check_json.h"
#include "domain/line_discounts.h"
#include "domain/payable_portion.h"
#include "domain/sale_lines.h"
#include "runtime/boot.h"

#include <algorithm>
#include <map>

namespace json = boost::json;

namespace kuvel::api {
namespace {

using domain::Check;
using domain::CheckLine;

// `persons` defaults to 2; the method clamps it to 2–20 before the plan is worked out.
struct TenderAsked {
  Nullable<std::vector<std::string>> lineIds; // null: the whole check; empty: nothing
  std::vector<PlannedTender> tenders;
  std::int64_t persons = 2;
};
BOOST_DESCRIBE_STRUCT(TenderAsked, (), (lineIds, tenders, persons))

constexpr std::size_t kTopProducts = 12;

struct TopAsked {
  std::optional<std::int64_t> count; // at most 48; 12 when left out
};
BOOST_DESCRIBE_STRUCT(TopAsked, (), (count))

struct TopSold {
  std::vector<std::string> productIds; // most sold first
};
BOOST_DESCRIBE_STRUCT(TopSold, (), (productIds))

struct TicketNow {
  Nullable<Ticket> ticket; // null without a current check
};
BOOST_DESCRIBE_STRUCT(TicketNow, (), (ticket))

struct ScanText {
  std::string text; // a kiosk's cash-payment QR token
};
BOOST_DESCRIBE_STRUCT(ScanText, (), (text))

struct Scanned {
  std::string mode; // ORIGINAL or REBUILT
  Nullable<domain::Check> check;
};
BOOST_DESCRIBE_STRUCT(Scanned, (), (mode, check))

struct WaitingChoice {
  std::string checkId;
};
BOOST_DESCRIBE_STRUCT(WaitingChoice, (), (checkId))

struct NoteText {
  std::string text; // empty clears it
};
BOOST_DESCRIBE_STRUCT(NoteText, (), (text))

struct CampaignsApplied {
  std::int64_t discountMinor = 0;
  Nullable<domain::Check> check;
};
BOOST_DESCRIBE_STRUCT(CampaignsApplied, (), (discountMinor, check))

bool covered(const Check& check, const std::string& lineId) {
  return std::any_of(check.receipts.begin(), check.receipts.end(), [&](const domain::CheckReceipt& receipt) {
    return !receipt.lineIds || std::find(receipt.lineIds->begin(), receipt.lineIds->end(), lineId) != receipt.lineIds->end();
  });
}

// Only tickets in READY status count, and only when they list this line.
bool ready(const Check& check, const std::string& lineId) {
  return std::any_of(check.tickets.begin(), check.tickets.end(), [&](const domain::KitchenTicket& ticket) {
    return ticket.status == KitchenTicketStatus::READY &&
           std::find(ticket.lineIds.begin(), ticket.lineIds.end(), lineId) != ticket.lineIds.end();
  });
}

// The order of the tests matters: a paid line shows "Ödendi" even when it was never sent, and a
// line with no round yet shows "Yeni" before any kitchen state is looked at.
const char* lineState(const Check& check, const CheckLine& line) {
  if (covered(check, line.id)) return "Ödendi";
  if (!line.roundId) return "Yeni";
  return ready(check, line.id) ? "Hazır" : "Mutfakta";
}

bool weighed(const Catalog* catalog, const CheckLine& line) {
  // Without a catalog, without a product id, or with a product the catalog does not index, the
  // line is not weighed.
  if (!catalog || !line.productId) return false;
  auto found = catalog->productIndex.find(*line.productId);
  if (found == catalog->productIndex.end()) return false;
  return catalog->products[found->second].second.soldBy == SoldBy::WEIGHT;
}

std::string adjustmentLabel(const domain::CheckAdjustment& adjustment) {
  // A campaign id decides first, so a campaign COMP still shows "Kampanya". Any adjustment that is
  // neither a campaign nor a COMP is labelled "İndirim".
  const char* kind = adjustment.campaignId ? "Kampanya" : adjustment.adjustmentType == AdjustmentType::COMP ? "İkram" : "İndirim";
  // An empty reason code leaves the bare kind, for example "İkram". A reason code X gives "İkram ·
  // X".
  return adjustment.reasonCode.empty() ? std::string(kind) : std::string(kind) + " · " + adjustment.reasonCode;
}

// Parking label, pick-up name, customer name, table, else "#" and the number.
std::string listLabel(const Check& check) {
  // A parking label wins only when it is set; a parked check without one falls through to the
  // tests below.
  if (check.parked && check.parked->label) return *check.parked->label;
  if (check.pickupName) return *check.pickupName;
  // The customer's name is used only when `fullName` is a non-empty string; any other form falls
  // through to the table.
  if (check.customer)
    if (const auto* name = check.customer->if_contains("fullName"); name && name->is_string() && !name->get_string().empty())
      return std::string(name->get_string());
  if (check.tableId) return *check.tableId;
  return "#" + std::to_string(check.displayNumber);
}

BoardEntry boardEntry(const Check& check, const std::string& since) {
  // Aggregate initialisation: the values must follow the declaration order of `BoardEntry`.
  return {check.id, check.displayNumber, listLabel(check), check.serviceType, check.totals.dueMinor, check.totals.totalMinor, since,
          check.tableNote, check.expiresAt};
}

Nullable<Check> checkOrNull(const Check* check) {
  // Copies the check, so the answer does not depend on the session's pointer after this call.
  if (!check) return std::nullopt;
  return *check;
}

// Runs a session action of the counter; rule refusals answer their message and code.
template <class R, class F> void onCounter(runtime::Boot& boot, const Answer<Outcome<R>>& answer, F&& action) {
  auto* runtime = boot.saleRuntime();
  if (!runtime) return answer(refusal(counter::kNotConfigured));
  // The action's own return is answered as is, so an action may return a refusal directly instead
  // of throwing.
  try {
    answer(action(*runtime));
  } catch (const DomainError& error) {
    answer(refusalWithCode(error.code(), error.what()));
  }
}

} // namespace

Ticket ticketView(const Check& check, const Catalog* catalog) {
  Ticket ticket{check, {}, {}, 0};
  for (const auto& line : check.lines) {
    // Component and option lines, and lines that are not active, get no row of their own.
    if (line.parentLineId || line.status != LineStatus::ACTIVE) continue;
    const std::string roots[] = {line.id};
    // The list contains the root line itself, so its total counts the line together with its
    // descendants.
    const auto withDescendants = domain::linesWithDescendants(check, roots);
    std::string detail;
    for (const auto& child : withDescendants) {
      // The root is skipped so that `detail` names only what hangs under the line.
      if (child.id == line.id) continue;
      if (!detail.empty()) detail += " · ";
      detail += child.name;
    }
    std::int64_t discount = 0;
    for (const auto& adjustment : check.adjustments)
      if (adjustment.lineId == line.id) discount = checkSafe(Int128(discount) + adjustment.amountMinor);
    // A line counts as sent once it belongs to a kitchen round; the other lines add to
    // `newLineCount`.
    const bool sent = line.roundId.has_value();
    if (!sent) ++ticket.newLineCount;
    ticket.lines.push_back({line.id, line.name, line.quantityMilli, weighed(catalog, line), detail, line.note, lineState(check, line), sent,
                            covered(check, line.id), domain::linesTotalMinor(withDescendants), discount, domain::lineComped(check, line.id)});
  }
  // Adjustments with no line id are shown below the lines, with their labels.
  for (const auto& adjustment : check.adjustments)
    if (!adjustment.lineId) ticket.adjustments.push_back({adjustmentLabel(adjustment), adjustment.amountMinor});
  return ticket;
}

Board boardView(std::span<const Check> checks, const std::string& businessDate) {
  std::vector<const Check*> parked, open, waiting;
  for (const auto& check : checks) {
    // Checks of other business dates are left out of all three lists.
    if (check.businessDate != businessDate) continue;
    // A check awaiting cash is listed whatever its channel. The open lists take only OPEN checks
    // from the POS channel, split by whether they are parked.
    if (check.status == CheckStatus::AWAITING_CASH_PAYMENT) waiting.push_back(&check);
    else if (check.status == CheckStatus::OPEN && check.channel == Channel::POS) (check.parked ? parked : open).push_back(&check);
  }
  // The stored time texts are compared as strings.
  std::sort(parked.begin(), parked.end(), [](const Check* a, const Check* b) { return a->parked->at < b->parked->at; });
  std::sort(open.begin(), open.end(), [](const Check* a, const Check* b) { return a->openedAt < b->openedAt; });
  std::sort(waiting.begin(), waiting.end(), [](const Check* a, const Check* b) { return a->openedAt < b->openedAt; });
  Board board;
  for (const auto* check : parked) board.parked.push_back(boardEntry(*check, check->parked->at));
  for (const auto* check : open) board.open.push_back(boardEntry(*check, check->openedAt));
  for (const auto* check : waiting) board.awaitingCash.push_back(boardEntry(*check, check->openedAt));
  return board;
}

TenderPlan tenderPlan(const Check& check, const std::optional<std::vector<std::string>>& lineIds, const std::vector<PlannedTender>& tenders,
                      int persons) {
  // Pay by lines with nothing selected pays nothing.
  const bool nothingSelected = lineIds && lineIds->empty();
  // A null `lineIds` asks `payablePortion` for the whole check.
  const std::int64_t payable = nothingSelected ? 0 : domain::payablePortion(check, lineIds).amountMinor;
  Int128 taken = 0, change = 0;
  TenderPlan plan;
  for (const auto& tender : tenders) {
    taken += tender.amountMinor;
    // Each tender's change is what was handed over minus the amount, never below zero. Handing
    // over 20000 for 15000 gives 5000. A tender with no handed-over amount gives 0.
    const std::int64_t own = tender.tenderedMinor ? checkSafe(std::max<Int128>(0, Int128(*tender.tenderedMinor) - tender.amountMinor)) : 0;
    change += own;
    plan.changes.push_back(own);
  }
  Int128 inFlight = 0;
  for (const auto& payment : check.payments)
    if (payment.direction == PaymentDirection::CHARGE && (payment.status == PaymentStatus::PENDING || payment.status == PaymentStatus::UNKNOWN))
      inFlight += payment.amountMinor;
  // Clamped again here, so that direct callers also get between 2 and 20 shares.
  const int people = std::clamp(persons, 2, 20);
  // Equal weights, so every person is given the same part of the payable amount.
  const std::vector<double> weights(static_cast<std::size_t>(people), 1.0);
  plan.payableMinor = payable;
  plan.totalMinor = check.totals.totalMinor;
  plan.paidBeforeMinor = checkSafe(Int128(check.totals.paidMinor) - check.totals.refundedMinor);
  // This goes negative when the tenders exceed the payable amount: payable 10000 with 12000 taken
  // gives -2000.
  plan.remainingMinor = checkSafe(Int128(payable) - taken);
  plan.changeMinor = checkSafe(change);
  plan.shares = allocateMinor(payable, weights);
  plan.inFlightMinor = checkSafe(inFlight);
  return plan;
}

std::vector<std::string> topProducts(std::span<const Check> checks, std::size_t count) {
  struct Sold {
    std::string productId;
    Int128 pieces = 0;
  };
  std::vector<Sold> sold;
  // The index keeps each product at the place where it was first seen, so the stable sort below
  // breaks ties by first sale.
  std::map<std::string, std::size_t> index;
  for (const auto& check : checks) {
    // Voided and expired checks add nothing; every other status counts.
    if (check.status == CheckStatus::VOIDED || check.status == CheckStatus::EXPIRED) continue;
    for (const auto& line : check.lines) {
      if (line.parentLineId || line.status != LineStatus::ACTIVE || !line.productId) continue;
      const auto [at, added] = index.try_emplace(*line.productId, sold.size());
      if (added) sold.push_back({*line.productId, 0});
      // A weighed or part quantity is one sale, whatever it came to.
      sold[at->second].pieces += line.quantityMilli % 1000 == 0 ? line.quantityMilli / 1000 : 1;
    }
  }
  std::stable_sort(sold.begin(), sold.end(), [](const Sold& a, const Sold& b) { return a.pieces > b.pieces; });
  std::vector<std::string> ids;
  // `count` only caps the list; with fewer products sold, fewer ids come back.
  for (std::size_t i = 0; i < sold.size() && i < count; ++i) ids.push_back(sold[i].productId);
  return ids;
}

void addCounterScreenMethods(ScreenApi& api, runtime::Boot& boot) {
  api.method<Empty, Outcome<TicketNow>>("counter.ticket", [&boot](const Empty&, Answer<Outcome<TicketNow>> answer) {
    onCounter(boot, answer, [](runtime::SaleRuntime& runtime) {
      const auto* check = runtime.session().current();
      const auto catalog = runtime.catalog();
      // The catalog handle is held for the whole view, so `weighed` can read it.
      return TicketNow{check ? Nullable<Ticket>(ticketView(*check, catalog.get())) : std::nullopt};
    });
  });
  api.method<Empty, Outcome<Board>>("counter.board", [&boot](const Empty&, Answer<Outcome<Board>> answer) {
    onCounter(boot, answer, [](runtime::SaleRuntime& runtime) {
      const auto checks = runtime.knownChecks();
      // Every known check is passed in; `boardView` filters them by the runtime's business date.
      return boardView(checks, runtime.businessDate());
    });
  });
  api.method<TopAsked, Outcome<TopSold>>("counter.topProducts", [&boot](const TopAsked& asked, Answer<Outcome<TopSold>> answer) {
    onCounter(boot, answer, [&asked](runtime::SaleRuntime& runtime) -> Outcome<TopSold> {
      // A missing, zero or negative count falls back to 12. A count of 100 becomes 48.
      const auto count = asked.count && *asked.count > 0 ? std::min<std::int64_t>(*asked.count, 48) : std::int64_t(kTopProducts);
      return TopSold{topProducts(runtime.knownChecks(), static_cast<std::size_t>(count))};
    });
  });
  api.method<TenderAsked, Outcome<TenderPlan>>("counter.tenders", [&boot](const TenderAsked& asked, Answer<Outcome<TenderPlan>> answer) {
    onCounter(boot, answer, [&asked](runtime::SaleRuntime& runtime) -> Outcome<TenderPlan> {
      const auto* check = runtime.session().current();
      // Without a current check there is nothing to pay against, so the plan is refused.
      if (!check) return refusal("Açık adisyon yok.");
      // The clamp comes before the narrowing cast, so a huge `persons` value cannot overflow the
      // int.
      return tenderPlan(*check, asked.lineIds, asked.tenders, static_cast<int>(std::clamp<std::int64_t>(asked.persons, 2, 20)));
    });
  });
  api.method<ScanText, Outcome<Scanned>>("session.scan", [&boot](const ScanText& asked, Answer<Outcome<Scanned>> answer) {
    onCounter(boot, answer, [&asked](runtime::SaleRuntime& runtime) -> Outcome<Scanned> {
      auto scanned = runtime.session().scan(asked.text);
      // A failed scan answers with the scan's own code and message, and starts no upload.
      if (!scanned.ok) return refusalWithCode(scanned.code, scanned.message);
      kickUpload(runtime);
      // The answer reports which mode the scan used, together with the check it left current.
      return Scanned{scanned.mode, checkOrNull(runtime.session().current())};
    });
  });
  api.method<WaitingChoice, CheckOutcome>("session.openWaiting", [&boot](const WaitingChoice& asked, Answer<CheckOutcome> answer) {
    onCounter(boot, answer, [&asked](runtime::SaleRuntime& runtime) -> CheckOutcome {
      // The catalog is passed along with the id; a failure answers the session's code and message.
      auto opened = runtime.session().openWaiting(asked.checkId, runtime.catalog());
      if (!opened.ok) return refusalWithCode(opened.code, opened.message);
      return CheckAnswer{checkOrNull(runtime.session().current())};
    });
  });
  api.method<NoteText, CheckOutcome>("session.tableNote", [&boot](const NoteText& asked, Answer<CheckOutcome> answer) {
    onCounter(boot, answer, [&asked](runtime::SaleRuntime& runtime) {
      // An empty text clears the note. The upload is kicked whatever the text was.
      runtime.session().setTableNote(asked.text);
      kickUpload(runtime);
      return CheckAnswer{checkOrNull(runtime.session().current())};
    });
  });
  api.method<Empty, Outcome<CampaignsApplied>>("session.applyCampaigns", [&boot](const Empty&, Answer<Outcome<CampaignsApplied>> answer) {
    onCounter(boot, answer, [](runtime::SaleRuntime& runtime) {
      // The discount the campaigns came to is answered next to the check they changed.
      const auto discount = runtime.session().applyCampaigns();
      kickUpload(runtime);
      return CampaignsApplied{discount, checkOrNull(runtime.session().current())};
    });
  });
}

} // namespace kuvel::api
