/*
 * Turns the bridge's Inpos JSON answers into results of the fiscal device port. readInposSale
 * reads a sale answer, readInposRefusal builds a CANCELLED result from a refusal body, and
 * readInposLastTransaction passes its nested Result through readInposSale. Acquirer ids in an
 * answer are matched against the configured acquirer list as whole numbers, so an id sent as 3,
 * 3.0 or "3" finds the same entry. Amounts go through wholeNumber, while receipt, Z and journal
 * numbers are kept as texts.
 */
#include "fiscal/inpos_answer.h"

#include "base/hub_route.h"

#include <algorithm>
#include <charconv>

namespace kuvel::fiscal {
namespace json = boost::json;
using domain::FiscalSaleResult;

namespace {

// A number the register may send as a number or as a text.
std::optional<std::int64_t> wholeNumber(const json::value* value) {
  if (!value) return std::nullopt;
  if (value->is_int64()) return value->as_int64();
  // An unsigned value above INT64_MAX gives nothing rather than wrapping to a negative number.
  if (value->is_uint64() && value->as_uint64() <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(value->as_uint64());
  // A double counts only when it has no fraction: 12.0 gives 12, while 12.5 gives nothing.
  if (value->is_double() && value->as_double() == static_cast<double>(static_cast<std::int64_t>(value->as_double())))
    return static_cast<std::int64_t>(value->as_double());
  if (value->is_string()) {
    const auto& text = value->as_string();
    std::int64_t number = 0;
    // The whole text must be digits, optionally after a leading minus: "42" gives 42, while "42a",
    // " 42" and an empty text give nothing.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec == std::errc() && end == text.data() + text.size()) return number;
  }
  return std::nullopt;
}

// Receipt, Z and journal numbers as texts, whichever way they came.
std::optional<std::string> textOf(const json::value* value) {
  // A text is kept exactly as sent, so "0012" keeps its zeros; only a number is rewritten as its
  // decimal text.
  if (value && value->is_string()) return std::string(value->as_string());
  if (auto number = wholeNumber(value)) return std::to_string(*number);
  return std::nullopt;
}

// Returns the first object in `acquirers` whose `id` equals `id` as a whole number. An id that is
// no whole number matches nothing.
const json::object* acquirerWithId(const json::value& id, const json::array& acquirers) {
  const auto wanted = wholeNumber(&id);
  if (!wanted) return nullptr;
  for (const auto& entry : acquirers)
    if (const auto* o = entry.if_object(); o && wholeNumber(o->if_contains("id")) == wanted) return o;
  return nullptr;
}

// Copies the member only when the answer has it, so missing members stay missing from the raw
// data.
void keep(json::object& raw, const json::value& answer, std::string_view name) {
  if (const auto* value = memberOf(answer, name)) raw[name] = *value;
}

} // namespace

// Keeps the order of first appearance. For example, ids [2, 5, 2] whose acquirers are meal cards
// coded "A" and "B" give ["A", "B"]. Ids with no match, other kinds and empty codes are skipped.
std::vector<std::string> mealCardCodes(const json::value& ids, const json::array& acquirers) {
  std::vector<std::string> codes;
  if (!ids.is_array()) return codes;
  for (const auto& id : ids.as_array()) {
    const auto* acquirer = acquirerWithId(id, acquirers);
    if (!acquirer || textAt(*acquirer, "kind") != "MEAL_CARD") continue;
    auto code = textAt(*acquirer, "code");
    if (code && !code->empty() && std::find(codes.begin(), codes.end(), *code) == codes.end()) codes.push_back(*code);
  }
  return codes;
}

FiscalSaleResult readInposSale(const json::value& answer, const json::array& acquirers, const std::optional<std::string>& serial) {
  FiscalSaleResult result;
  // A missing Outcome becomes an empty text.
  result.outcome = textAt(answer, "Outcome").value_or("");
  result.transactionId = textOf(memberOf(answer, "TransactionId"));
  if (result.approved()) {
    result.receiptNo = textOf(memberOf(answer, "ReceiptNo"));
    result.zNo = textOf(memberOf(answer, "ZNo"));
    result.ekuNo = textOf(memberOf(answer, "EruNo"));
    result.totalMinor = wholeNumber(memberOf(answer, "TotalAmount"));
    result.deviceSerial = serial;
  }
  // Only the first id that matches an acquirer names the card; later ids are ignored.
  if (const auto* ids = memberOf(answer, "Acquirers"); ids && ids->is_array())
    for (const auto& id : ids->as_array())
      if (const auto* acquirer = acquirerWithId(id, acquirers)) {
        domain::CardDetails card;
        card.acquirer = textAt(*acquirer, "name");
        result.card = card;
        break;
      }
  result.message = textAt(answer, "Message");
  const auto cash = wholeNumber(memberOf(answer, "PaidCash"));
  const auto card = wholeNumber(memberOf(answer, "PaidCard"));
  const auto mealCard = wholeNumber(memberOf(answer, "PaidMealCard"));
  // Once any one of the three is reported, all three entries are filled, with zero for the rest:
  // PaidCash 500 alone gives cash 500, card 0 and meal card 0.
  if (cash || card || mealCard)
    result.paidByType = {{PaymentType::CASH, cash.value_or(0)}, {PaymentType::CARD, card.value_or(0)}, {PaymentType::MEAL_CARD, mealCard.value_or(0)}};
  json::object raw;
  // Only these four members of the answer are kept as raw data.
  for (std::string_view name : {"Error", "ErrorDetail", "Acquirers", "TotalVat"}) keep(raw, answer, name);
  result.raw = std::move(raw);
  return result;
}

FiscalSaleResult readInposRefusal(const json::value& answer, const std::string& transactionId) {
  FiscalSaleResult result;
  result.outcome = "CANCELLED";
  result.transactionId = transactionId;
  result.message = textAt(answer, "message").value_or("ÖKC satışı kabul etmedi");
  json::object raw;
  // The register's own error wins. When it is missing or null, the bridge's `error` is used; when
  // both are missing, raw holds no error.
  const auto* error = memberOf(answer, "ecrError");
  if (!error || error->is_null()) error = memberOf(answer, "error");
  if (error) raw["error"] = *error;
  keep(raw, answer, "ecrErrorDetail");
  result.raw = std::move(raw);
  return result;
}

domain::LastTransaction readInposLastTransaction(int status, const json::value& answer, const json::array& acquirers,
                                                 const std::optional<std::string>& serial) {
  // Starts as an unknown state with no id and no result, which is what every non-200 status
  // returns.
  domain::LastTransaction last{std::nullopt, "UNKNOWN", std::nullopt};
  if (status != 200) return last;
  last.transactionId = textOf(memberOf(answer, "TransactionId"));
  last.state = textAt(answer, "State").value_or("UNKNOWN");
  // A Result that is not an object leaves `result` unset.
  if (const auto* result = memberOf(answer, "Result"); result && result->is_object()) last.result = readInposSale(*result, acquirers, serial);
  return last;
}

} // namespace kuvel::fiscal
