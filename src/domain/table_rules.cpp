/*
 * Decides table moves and merges over a span of checks without changing any check. Each function
 * returns either planned events or a Turkish refusal, never both. A check occupies a table only
 * when it is open, has a table and did not come from a delivery platform, so moveToTable refuses a
 * taken table and points to merging instead. For a merge, the first event carries the source's
 * active lines and the ids of lines already sent in a round; the second event names the target for
 * the source.
 */
#include "domain/table_rules.h"

#include "domain/payload.h"

namespace kuvel::domain {
namespace json = boost::json;
namespace {

std::string number(const Check& check) { return "#" + std::to_string(check.displayNumber); }

TableDecision refused(std::string message) { return TableDecision{{}, std::move(message)}; }

} // namespace

std::vector<const Check*> openTableChecks(std::span<const Check> checks) {
  std::vector<const Check*> out;
  for (const auto& c : checks)
    if (c.tableId && c.status == CheckStatus::OPEN && c.channel != Channel::DELIVERY_PLATFORM) out.push_back(&c);
  return out;
}

const Check* checkAtTable(std::span<const Check> checks, const std::string& tableId) {
  for (const Check* c : openTableChecks(checks))
    if (*c->tableId == tableId) return c;
  return nullptr;
}

TableDecision moveToTable(const Check& check, const std::string& tableId, std::span<const Check> checks) {
  if (check.status != CheckStatus::OPEN) return refused("Yalnız açık hesap başka masaya alınabilir.");
  // This compares an optional with a string, so a check with no table never matches and can be
  // moved to any free table.
  if (check.tableId == tableId) return refused("Hesap zaten bu masada.");
  // The id test keeps a check that sits in the span from blocking its own move.
  if (const Check* there = checkAtTable(checks, tableId); there && there->id != check.id)
    return refused("Masa dolu (" + number(*there) + "); birleştirmeyi kullanın.");
  // fromTableId is JSON null when the check had no table.
  json::object payload{{"tableId", tableId}, {"fromTableId", check.tableId ? json::value(*check.tableId) : json::value(nullptr)}};
  return TableDecision{{PlannedEvent{"TABLE_CHANGED", std::move(payload)}}, std::nullopt};
}

TableDecision mergeTables(const Check& source, const Check& target) {
  if (source.id == target.id) return refused("Bir hesap kendisiyle birleştirilemez.");
  for (const Check* c : {&source, &target}) {
    if (c->status != CheckStatus::OPEN) return refused(number(*c) + " açık bir hesap değil.");
    // Payments or receipts on either check refuse the merge; a discount blocks only when it is on
    // the source.
    if (!c->payments.empty() || !c->receipts.empty()) return refused(number(*c) + " hesabında ödeme var; birleştirilemez.");
  }
  if (!source.adjustments.empty()) return refused(number(source) + " hesabında indirim var; önce indirimi kaldırın.");
  const auto lines = activeLines(source);
  if (lines.empty()) return refused(number(source) + " hesabında ürün yok; doğrudan kapatabilirsiniz.");

  json::array records, sent;
  for (const CheckLine* l : lines) {
    records.push_back(payload::lineRecord(*l));
    // Lines with a roundId also go into sentLineIds. For example, three lines with two already
    // sent give three records and two ids.
    if (l->roundId) sent.push_back(json::value(l->id));
  }
  TableDecision d;
  d.events.push_back({"CHECK_MERGED_IN", json::object{{"sourceCheckId", source.id},
                                                      {"sourceDisplayNumber", source.displayNumber},
                                                      {"lines", std::move(records)},
                                                      {"sentLineIds", std::move(sent)}}});
  d.events.push_back({"CHECK_MERGED_OUT", json::object{{"targetCheckId", target.id}}});
  return d;
}

} // namespace kuvel::domain
