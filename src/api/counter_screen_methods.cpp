#include "api/counter_screen_methods.h"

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

const char* const kNotConfigured = "Kasa yapılandırılmamış";
constexpr std::size_t kTopProducts = 12;

json::object refused(std::string message, std::string code = {}) {
  json::object answer{{"ok", false}, {"message", std::move(message)}};
  if (!code.empty()) answer["code"] = std::move(code);
  return answer;
}

bool covered(const Check& check, const std::string& lineId) {
  return std::any_of(check.receipts.begin(), check.receipts.end(), [&](const domain::CheckReceipt& receipt) {
    return !receipt.lineIds || std::find(receipt.lineIds->begin(), receipt.lineIds->end(), lineId) != receipt.lineIds->end();
  });
}

bool ready(const Check& check, const std::string& lineId) {
  return std::any_of(check.tickets.begin(), check.tickets.end(), [&](const domain::KitchenTicket& ticket) {
    return ticket.status == KitchenTicketStatus::READY &&
           std::find(ticket.lineIds.begin(), ticket.lineIds.end(), lineId) != ticket.lineIds.end();
  });
}

const char* lineState(const Check& check, const CheckLine& line) {
  if (covered(check, line.id)) return "Ödendi";
  if (!line.roundId) return "Yeni";
  return ready(check, line.id) ? "Hazır" : "Mutfakta";
}

bool weighed(const Catalog* catalog, const CheckLine& line) {
  if (!catalog || !line.productId) return false;
  auto found = catalog->productIndex.find(*line.productId);
  if (found == catalog->productIndex.end()) return false;
  return catalog->products[found->second].second.soldBy == SoldBy::WEIGHT;
}

std::string adjustmentLabel(const domain::CheckAdjustment& adjustment) {
  const char* kind = adjustment.campaignId ? "Kampanya" : adjustment.adjustmentType == AdjustmentType::COMP ? "İkram" : "İndirim";
  return adjustment.reasonCode.empty() ? std::string(kind) : std::string(kind) + " · " + adjustment.reasonCode;
}

// Parking label, pick-up name, customer name, table, else "#" and the number.
std::string listLabel(const Check& check) {
  if (check.parked && check.parked->label) return *check.parked->label;
  if (check.pickupName) return *check.pickupName;
  if (check.customer)
    if (const auto* name = check.customer->if_contains("fullName"); name && name->is_string() && !name->get_string().empty())
      return std::string(name->get_string());
  if (check.tableId) return *check.tableId;
  return "#" + std::to_string(check.displayNumber);
}

json::object boardEntry(const Check& check, const std::string& since) {
  return {{"checkId", check.id},
          {"displayNumber", check.displayNumber},
          {"label", listLabel(check)},
          {"serviceType", enumName(check.serviceType)},
          {"dueMinor", check.totals.dueMinor},
          {"totalMinor", check.totals.totalMinor},
          {"since", since},
          {"tableNote", check.tableNote ? json::value(*check.tableNote) : json::value(nullptr)},
          {"expiresAt", check.expiresAt ? json::value(*check.expiresAt) : json::value(nullptr)}};
}

std::int64_t intOf(const json::object& record, const char* name) {
  const auto* value = record.if_contains(name);
  return value && value->is_int64() ? value->get_int64() : 0;
}

std::optional<std::vector<std::string>> lineIdsOf(const json::object& params) {
  const auto* value = params.if_contains("lineIds");
  if (!value || !value->is_array()) return std::nullopt;
  std::vector<std::string> ids;
  for (const auto& id : value->get_array())
    if (id.is_string()) ids.emplace_back(id.get_string());
  return ids;
}

std::string textOf(const json::object& params, const char* name) {
  const auto* value = params.if_contains(name);
  return value && value->is_string() ? std::string(value->get_string()) : std::string();
}

json::value checkOrNull(const Check* check) { return check ? domain::checkToJson(*check) : json::value(nullptr); }

// Runs a session action of the counter; rule refusals answer their message and code.
template <class F> void onCounter(runtime::Boot& boot, const Reply& reply, F&& action) {
  auto* runtime = boot.saleRuntime();
  if (!runtime) {
    reply.result(refused(kNotConfigured));
    return;
  }
  try {
    reply.result(action(*runtime));
  } catch (const DomainError& error) {
    reply.result(refused(error.what(), error.code()));
  }
}

void kick(runtime::SaleRuntime& runtime) {
  if (auto* upload = runtime.upload()) upload->kick();
}

} // namespace

json::object ticketView(const Check& check, const Catalog* catalog) {
  json::array lines;
  std::int64_t fresh = 0;
  for (const auto& line : check.lines) {
    if (line.parentLineId || line.status != LineStatus::ACTIVE) continue;
    const std::string roots[] = {line.id};
    const auto withDescendants = domain::linesWithDescendants(check, roots);
    std::string detail;
    for (const auto& child : withDescendants) {
      if (child.id == line.id) continue;
      if (!detail.empty()) detail += " · ";
      detail += child.name;
    }
    std::int64_t discount = 0;
    for (const auto& adjustment : check.adjustments)
      if (adjustment.lineId == line.id) discount = checkSafe(Int128(discount) + adjustment.amountMinor);
    const bool sent = line.roundId.has_value();
    if (!sent) ++fresh;
    lines.push_back(json::object{{"lineId", line.id},
                                 {"name", line.name},
                                 {"quantityMilli", line.quantityMilli},
                                 {"weighed", weighed(catalog, line)},
                                 {"detail", detail},
                                 {"note", line.note ? json::value(*line.note) : json::value(nullptr)},
                                 {"state", lineState(check, line)},
                                 {"sent", sent},
                                 {"paid", covered(check, line.id)},
                                 {"totalMinor", domain::linesTotalMinor(withDescendants)},
                                 {"discountMinor", discount},
                                 {"comped", domain::lineComped(check, line.id)}});
  }
  json::array adjustments;
  for (const auto& adjustment : check.adjustments)
    if (!adjustment.lineId) adjustments.push_back(json::object{{"label", adjustmentLabel(adjustment)}, {"amountMinor", adjustment.amountMinor}});
  return {{"check", domain::checkToJson(check)},
          {"lines", std::move(lines)},
          {"adjustments", std::move(adjustments)},
          {"newLineCount", fresh}};
}

json::object boardView(std::span<const Check> checks, const std::string& businessDate) {
  std::vector<const Check*> parked, open, waiting;
  for (const auto& check : checks) {
    if (check.businessDate != businessDate) continue;
    if (check.status == CheckStatus::AWAITING_CASH_PAYMENT) waiting.push_back(&check);
    else if (check.status == CheckStatus::OPEN && check.channel == Channel::POS) (check.parked ? parked : open).push_back(&check);
  }
  std::sort(parked.begin(), parked.end(), [](const Check* a, const Check* b) { return a->parked->at < b->parked->at; });
  std::sort(open.begin(), open.end(), [](const Check* a, const Check* b) { return a->openedAt < b->openedAt; });
  std::sort(waiting.begin(), waiting.end(), [](const Check* a, const Check* b) { return a->openedAt < b->openedAt; });
  json::array parkedList, openList, waitingList;
  for (const auto* check : parked) parkedList.push_back(boardEntry(*check, check->parked->at));
  for (const auto* check : open) openList.push_back(boardEntry(*check, check->openedAt));
  for (const auto* check : waiting) waitingList.push_back(boardEntry(*check, check->openedAt));
  return {{"ok", true}, {"parked", std::move(parkedList)}, {"open", std::move(openList)}, {"awaitingCash", std::move(waitingList)}};
}

json::object tenderPlan(const Check& check, const std::optional<std::vector<std::string>>& lineIds,
                        const json::array& tenders, int persons) {
  // Pay by lines with nothing selected pays nothing.
  const bool nothingSelected = lineIds && lineIds->empty();
  const std::int64_t payable = nothingSelected ? 0 : domain::payablePortion(check, lineIds).amountMinor;
  Int128 taken = 0, change = 0;
  json::array changes;
  for (const auto& tender : tenders) {
    const auto& record = tender.is_object() ? tender.get_object() : json::object();
    const auto amount = intOf(record, "amountMinor");
    taken += amount;
    const std::int64_t own = record.if_contains("tenderedMinor") ? checkSafe(std::max<Int128>(0, Int128(intOf(record, "tenderedMinor")) - amount)) : 0;
    change += own;
    changes.push_back(own);
  }
  Int128 inFlight = 0;
  for (const auto& payment : check.payments)
    if (payment.direction == PaymentDirection::CHARGE && (payment.status == PaymentStatus::PENDING || payment.status == PaymentStatus::UNKNOWN))
      inFlight += payment.amountMinor;
  const int people = std::clamp(persons, 2, 20);
  const std::vector<double> weights(static_cast<std::size_t>(people), 1.0);
  json::array shares;
  for (auto share : allocateMinor(payable, weights)) shares.push_back(share);
  return {{"ok", true},
          {"payableMinor", payable},
          {"totalMinor", check.totals.totalMinor},
          {"paidBeforeMinor", checkSafe(Int128(check.totals.paidMinor) - check.totals.refundedMinor)},
          {"remainingMinor", checkSafe(Int128(payable) - taken)},
          {"changeMinor", checkSafe(change)},
          {"changes", std::move(changes)},
          {"shares", std::move(shares)},
          {"inFlightMinor", checkSafe(inFlight)}};
}

std::vector<std::string> topProducts(std::span<const Check> checks, std::size_t count) {
  struct Sold {
    std::string productId;
    Int128 pieces = 0;
  };
  std::vector<Sold> sold;
  std::map<std::string, std::size_t> index;
  for (const auto& check : checks) {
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
  for (std::size_t i = 0; i < sold.size() && i < count; ++i) ids.push_back(sold[i].productId);
  return ids;
}

void addCounterScreenMethods(ScreenApi& api, runtime::Boot& boot) {
  api.add("counter.ticket", [&boot](const json::object&, Reply reply) {
    onCounter(boot, reply, [](runtime::SaleRuntime& runtime) {
      const auto* check = runtime.session().current();
      const auto catalog = runtime.catalog();
      return json::object{{"ok", true}, {"ticket", check ? json::value(ticketView(*check, catalog.get())) : json::value(nullptr)}};
    });
  });
  api.add("counter.board", [&boot](const json::object&, Reply reply) {
    onCounter(boot, reply, [](runtime::SaleRuntime& runtime) {
      const auto checks = runtime.knownChecks();
      return boardView(checks, runtime.businessDate());
    });
  });
  api.add("counter.topProducts", [&boot](const json::object& params, Reply reply) {
    onCounter(boot, reply, [&params](runtime::SaleRuntime& runtime) {
      const auto asked = intOf(params, "count");
      const auto checks = runtime.knownChecks();
      json::array ids;
      for (auto& id : topProducts(checks, static_cast<std::size_t>(asked > 0 ? std::min<std::int64_t>(asked, 48) : kTopProducts))) ids.emplace_back(id);
      return json::object{{"ok", true}, {"productIds", std::move(ids)}};
    });
  });
  api.add("counter.tenders", [&boot](const json::object& params, Reply reply) {
    onCounter(boot, reply, [&params](runtime::SaleRuntime& runtime) {
      const auto* check = runtime.session().current();
      if (!check) return refused("Açık adisyon yok.");
      const auto* tenders = params.if_contains("tenders");
      return tenderPlan(*check, lineIdsOf(params), tenders && tenders->is_array() ? tenders->get_array() : json::array{},
                        static_cast<int>(intOf(params, "persons")));
    });
  });
  api.add("session.scan", [&boot](const json::object& params, Reply reply) {
    onCounter(boot, reply, [&params](runtime::SaleRuntime& runtime) {
      auto scanned = runtime.session().scan(textOf(params, "text"));
      if (!scanned.ok) return refused(scanned.message, scanned.code);
      kick(runtime);
      return json::object{{"ok", true}, {"mode", scanned.mode}, {"check", checkOrNull(runtime.session().current())}};
    });
  });
  api.add("session.openWaiting", [&boot](const json::object& params, Reply reply) {
    onCounter(boot, reply, [&params](runtime::SaleRuntime& runtime) {
      auto opened = runtime.session().openWaiting(textOf(params, "checkId"), runtime.catalog());
      if (!opened.ok) return refused(opened.message, opened.code);
      return json::object{{"ok", true}, {"check", checkOrNull(runtime.session().current())}};
    });
  });
  api.add("session.tableNote", [&boot](const json::object& params, Reply reply) {
    onCounter(boot, reply, [&params](runtime::SaleRuntime& runtime) {
      runtime.session().setTableNote(textOf(params, "text"));
      kick(runtime);
      return json::object{{"ok", true}, {"check", checkOrNull(runtime.session().current())}};
    });
  });
  api.add("session.applyCampaigns", [&boot](const json::object&, Reply reply) {
    onCounter(boot, reply, [](runtime::SaleRuntime& runtime) {
      const auto discount = runtime.session().applyCampaigns();
      kick(runtime);
      return json::object{{"ok", true}, {"discountMinor", discount}, {"check", checkOrNull(runtime.session().current())}};
    });
  });
}

} // namespace kuvel::api
