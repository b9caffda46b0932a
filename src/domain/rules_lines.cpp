// Lines, adjustments and merges.
#include "domain/check_rules.h"
#include "domain/line_discounts.h"
#include "domain/payload.h"

#include <algorithm>

namespace kuvel::domain::rules {

namespace json = boost::json;
using events::Envelope;

namespace {

// Round chooser for newLines that puts no line in a round, so every line added through linesAdded
// starts unsent; mergedIn passes its own chooser instead.
std::optional<std::string> unsent(const CheckLine&) { return std::nullopt; }

// Walks up the parentLineId chain from `line` and is true once a parent id equals ancestorId. A
// line is not its own descendant. The walk ends with false at a top-level line or at a parent id
// missing from check.lines. Example: for C under B under A, asking about A: C's parent B differs,
// B is found, and B's parent A matches.
bool isDescendantOf(const Check& check, const CheckLine& line, std::string_view ancestorId) {
  for (const CheckLine* at = &line; at->parentLineId;) {
    if (*at->parentLineId == ancestorId) return true;
    auto parent = std::find_if(check.lines.begin(), check.lines.end(), [&](const CheckLine& l) { return l.id == *at->parentLineId; });
    if (parent == check.lines.end()) return false;
    at = &*parent;
  }
  return false;
}

} // namespace

// A paid check takes new lines only when it is not prepaid, and then goes back to OPEN. The status
// changes only after appendLinesAndTotals returns, so a refused append leaves it PAID.
void linesAdded(Check& check, const Envelope&, const json::object& p) {
  requireNotFinal(check);
  const bool reopens = check.status == CheckStatus::PAID;
  if (reopens && check.paymentTiming == PaymentTiming::PREPAY) refuse("CHECK_PAID", "a prepaid check cannot be changed after payment");
  requireNothingInFlight(check, "cannot change lines while a payment is in progress");
  const auto& lines = payload::list(p, "lines");
  if (lines.empty()) refuse("NO_LINES", "no lines");
  appendLinesAndTotals(check, newLines(check, lines, unsent));
  if (reopens) check.status = CheckStatus::OPEN;
}

// Moves `part` of a top-level active line's quantity into a new line, leaving the rest on the
// original, and copies each active descendant under the new line. Child quantities are per parent
// unit, so the copies keep them unchanged. Example: a line of 3000 split with 1000 becomes 2000
// plus a new line of 1000.
void lineSplit(Check& check, const Envelope&, const json::object& p) {
  requireNotFinal(check);
  requireNothingInFlight(check, "cannot split while a payment is in progress");
  const std::string lineId = payload::text(p, "lineId");
  const CheckLine* line = findLine(check, lineId);
  if (!line || line->status != LineStatus::ACTIVE) refuse("LINE_NOT_FOUND", "line " + lineId + " not found");
  if (line->parentLineId) refuse("LINE_NOT_SPLITTABLE", "only a top-level line is split");
  const std::int64_t part = payload::integer(p, "quantityMilli");
  // Both sides must keep some quantity: for a line of 3000 only parts 1 to 2999 pass.
  if (part <= 0 || part >= line->quantityMilli) refuse("SPLIT_QUANTITY", "the part must be more than 0 and less than the line");
  // A line named by an adjustment, or listed in a receipt's lineIds, refuses the split.
  if (std::any_of(check.adjustments.begin(), check.adjustments.end(), [&](const CheckAdjustment& a) { return a.lineId == lineId; }))
    refuse("LINE_HAS_ADJUSTMENT", "a discounted line is not split");
  if (std::any_of(check.receipts.begin(), check.receipts.end(), [&](const CheckReceipt& r) {
        return r.lineIds && std::find(r.lineIds->begin(), r.lineIds->end(), lineId) != r.lineIds->end();
      }))
    refuse("LINE_PAID", "the line is already paid");
  const std::string newLineId = payload::text(p, "newLineId");
  if (findLine(check, newLineId)) refuse("LINE_DUPLICATE", "line " + newLineId + " already exists");
  const auto& newChildIds = payload::record(p, "newChildIds");

  std::vector<CheckLine> copies;
  CheckLine half = *line;
  half.id = newLineId;
  half.quantityMilli = part;
  copies.push_back(std::move(half));
  // Active descendants, depth first, each under its copied parent.
  auto copyChildren = [&](auto& self, const std::string& originalId, const std::string& copyId) -> void {
    for (const CheckLine& child : check.lines) {
      if (child.parentLineId != originalId || child.status != LineStatus::ACTIVE) continue;
      const auto* mapped = newChildIds.if_contains(child.id);
      // Every active descendant needs a string id in newChildIds; a missing or non-string one
      // refuses the whole split before the check changes.
      if (!mapped || !mapped->is_string()) refuse("SPLIT_CHILD_MISSING", "no id for option " + child.id);
      CheckLine copy = child;
      copy.id = std::string(mapped->get_string());
      // Line identifiers stay unique within the check.
      if (findLine(check, copy.id) || std::any_of(copies.begin(), copies.end(), [&](const CheckLine& c) { return c.id == copy.id; }))
        refuse("LINE_DUPLICATE", "line " + copy.id + " already exists");
      copy.parentLineId = copyId;
      const std::string nextCopyId = copy.id;
      copies.push_back(std::move(copy));
      self(self, child.id, nextCopyId);
    }
  };
  copyChildren(copyChildren, lineId, newLineId);

  // By position: appending the copies may move the lines.
  const auto original = static_cast<std::size_t>(line - check.lines.data());
  // The original is lowered before the append, and the callback given to appendLinesAndTotals adds
  // `part` back at the same index.
  check.lines[original].quantityMilli -= part;
  appendLinesAndTotals(check, std::move(copies), [&] { check.lines[original].quantityMilli += part; });
}

// Voids the line with all its descendants and drops the adjustments tied to any of them, then
// recomputes totals, putting all of it back if that fails. A postpaid PAID check may lose a line,
// after which settleIfNothingDue and recomputeFulfilment follow the new totals.
void lineVoided(Check& check, const Envelope& e, const json::object& p) {
  requireNotFinal(check);
  requireNothingInFlight(check, "cannot void while a payment is in progress");
  const std::string lineId = payload::text(p, "lineId");
  const CheckLine* line = findLine(check, lineId);
  if (!line) refuse("LINE_NOT_FOUND", "line " + lineId + " not found");
  if (line->status == LineStatus::VOIDED) refuse("LINE_ALREADY_VOIDED", "line already voided");
  if (check.paymentTiming == PaymentTiming::PREPAY && check.status == CheckStatus::PAID)
    refuse("CHECK_PAID", "refund instead of voiding a paid line");

  const auto reasonCode = payload::text(p, "reasonCode");
  const auto approvedBy = payload::optionalText(p, "approvedByUserId");
  // The line and every line under it, as they were, to put back should the totals fail.
  std::vector<std::pair<std::size_t, CheckLine>> before;
  for (std::size_t i = 0; i < check.lines.size(); ++i) {
    auto& l = check.lines[i];
    if (l.id != lineId && !isDescendantOf(check, l, lineId)) continue;
    before.emplace_back(i, l);
  }
  for (auto& [i, was] : before) {
    auto& l = check.lines[i];
    l.status = LineStatus::VOIDED;
    l.voidReasonCode = reasonCode;
    l.voidedByUserId = e.userId;
    l.voidApprovedByUserId = approvedBy;
  }
  // The discounts and comps given on these lines go with them; the order's own stay.
  auto adjustmentsBefore = check.adjustments;
  std::erase_if(check.adjustments, [&](const CheckAdjustment& a) {
    return a.lineId && std::any_of(before.begin(), before.end(), [&](const auto& entry) { return entry.second.id == *a.lineId; });
  });
  recomputeTotalsOrUndo(check, [&] {
    for (auto& [i, was] : before) check.lines[i] = std::move(was);
    check.adjustments = std::move(adjustmentsBefore);
  });
  // A kitchen ticket becomes VOIDED once every one of its lines is voided. An id with no line
  // counts as not voided and keeps the ticket, while a ticket with no line ids at all is voided.
  for (auto& ticket : check.tickets) {
    if (ticket.status == KitchenTicketStatus::VOIDED) continue;
    const bool allVoided = std::all_of(ticket.lineIds.begin(), ticket.lineIds.end(), [&](const std::string& id) {
      const CheckLine* l = findLine(check, id);
      return l && l->status == LineStatus::VOIDED;
    });
    if (allVoided) ticket.status = KitchenTicketStatus::VOIDED;
  }
  settleIfNothingDue(check);
  recomputeFulfilment(check);
}

// DISCOUNT and COMP must not exceed the current total (a 6000 discount on a 5000 total is refused)
// and, on a line, must pass discountFitsLine; other types have no upper bound here. A line is
// comped at most once.
void adjustmentApplied(Check& check, const Envelope& e, const json::object& p) {
  if (check.status != CheckStatus::OPEN && check.status != CheckStatus::AWAITING_CASH_PAYMENT)
    refuse("INVALID_STATE", "cannot adjust a " + name(check.status) + " check");
  const auto amount = payload::safeInteger(p, "amountMinor");
  if (!amount || *amount <= 0) refuse("AMOUNT_INVALID", "adjustment amount must be positive");
  const auto type = payload::enumeration<AdjustmentType>(p, "adjustmentType");
  const bool lowers = type == AdjustmentType::DISCOUNT || type == AdjustmentType::COMP;
  if (lowers && *amount > check.totals.totalMinor) refuse("AMOUNT_TOO_LARGE", "discount exceeds total");
  const auto lineId = payload::optionalText(p, "lineId");
  if (lineId) {
    const auto subtree = lineSubtree(check, *lineId);
    if (subtree.empty()) refuse("LINE_NOT_FOUND", "line " + *lineId + " not found");
    if (type == AdjustmentType::COMP && lineComped(check, *lineId)) refuse("LINE_COMPED", "line already comped");
    if (lowers && !discountFitsLine(check, *lineId, *amount)) refuse("AMOUNT_TOO_LARGE", "discounts exceed the line");
  }
  check.adjustments.push_back({payload::text(p, "adjustmentId"), type, *amount, lineId,
                               payload::text(p, "reasonCode"), payload::optionalText(p, "campaignId"), e.userId,
                               payload::optionalText(p, "approvedByUserId")});
  recomputeTotalsOrUndo(check, [&] { check.adjustments.pop_back(); });
  // A discount that covers the rest of a part-paid check settles it like a capture would, so that
  // it can be closed.
  settleIfNothingDue(check);
}

// Target side of a merge: an OPEN check with no captured or in-flight payment takes the source
// check's lines. The source id is recorded so a second merge of the same source is refused.
void mergedIn(Check& check, const Envelope& e, const json::object& p) {
  requireNotFinal(check);
  if (check.status != CheckStatus::OPEN) refuse("INVALID_STATE", "cannot merge into a " + name(check.status) + " check");
  if (paymentInFlight(check) || std::any_of(check.payments.begin(), check.payments.end(),
                                            [](const CheckPayment& pay) { return pay.status == PaymentStatus::CAPTURED; }))
    refuse("PAYMENT_EXISTS", "a check with payments cannot take another check");
  const std::string source = payload::text(p, "sourceCheckId");
  if (source == check.id) refuse("MERGE_SELF", "a check cannot be merged into itself");
  if (check.mergedFromCheckIds &&
      std::find(check.mergedFromCheckIds->begin(), check.mergedFromCheckIds->end(), source) != check.mergedFromCheckIds->end())
    refuse("MERGE_DUPLICATE", "this check was already merged");

  const auto sentIds = payload::texts(p, "sentLineIds");
  // Lines the source had sent go into one new round, numbered one past the highest roundNo: rounds
  // 1 and 2 give 3, no rounds give 1. The round is added only if some line was sent.
  const std::string roundId = "merged-" + source;
  std::vector<std::string> sentLines;
  appendLinesAndTotals(check, newLines(check, payload::list(p, "lines"), [&](const CheckLine& line) -> std::optional<std::string> {
    if (std::find(sentIds.begin(), sentIds.end(), line.id) == sentIds.end()) return std::nullopt;
    sentLines.push_back(line.id);
    return roundId;
  }));
  if (!sentLines.empty()) {
    std::int64_t highest = 0;
    for (const auto& round : check.rounds) highest = std::max(highest, round.roundNo);
    check.rounds.push_back({roundId, highest + 1, std::move(sentLines), e.occurredAt, e.userId, e.deviceId});
  }
  if (!check.mergedFromCheckIds) check.mergedFromCheckIds.emplace();
  check.mergedFromCheckIds->push_back(source);
}

// Source side of a merge: the check is voided with reason MERGED and points at its target.
// Payments, receipts and adjustments refuse the merge rather than being carried over, and kitchen
// tickets are left as they are.
void mergedOut(Check& check, const Envelope& e, const json::object& p) {
  requireNotFinal(check);
  if (check.status != CheckStatus::OPEN) refuse("INVALID_STATE", "cannot merge a " + name(check.status) + " check");
  if (!check.payments.empty() || !check.receipts.empty()) refuse("PAYMENT_EXISTS", "a check with payments cannot be merged");
  if (!check.adjustments.empty()) refuse("ADJUSTMENTS_EXIST", "remove the discounts before merging");
  auto target = payload::text(p, "targetCheckId");
  check.status = CheckStatus::VOIDED;
  check.closedAt = e.occurredAt;
  check.voidReasonCode = "MERGED";
  check.mergedIntoCheckId = std::move(target);
}

} // namespace kuvel::domain::rules
