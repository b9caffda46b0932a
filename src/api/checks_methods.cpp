/*
 * Serves the checks of a business day and single checks from the sale runtime's known checks.
 * checks.list copies them, sorts them by opening time, keeps those of the asked date and status,
 * and answers a summary of each. checks.get answers one full check by its identifier.
 */
#include "api/counter_methods.h"

#include <algorithm>

namespace kuvel::api::counter {
namespace {

struct ChecksAsked {
  std::optional<std::string> date; // a business date; today's when absent
  std::optional<CheckStatus> status;
};
BOOST_DESCRIBE_STRUCT(ChecksAsked, (), (date, status))

struct CheckSummary {
  std::string checkId;
  std::int64_t displayNumber = 0;
  CheckStatus status{};
  ServiceType serviceType{};
  Nullable<std::string> tableId;
  std::int64_t totalMinor = 0;
  std::int64_t paidMinor = 0;
  std::string openedAt;
  std::int64_t lineCount = 0;
};
KUVEL_RECORD(CheckSummary, (checkId, displayNumber, status, serviceType, tableId, totalMinor, paidMinor, openedAt, lineCount))

struct ChecksOfDay {
  std::string businessDate;
  std::vector<CheckSummary> checks;
};
BOOST_DESCRIBE_STRUCT(ChecksOfDay, (), (businessDate, checks))

struct CheckAsked {
  std::string checkId;
};
BOOST_DESCRIBE_STRUCT(CheckAsked, (), (checkId))

struct CheckFound {
  domain::Check check;
};
BOOST_DESCRIBE_STRUCT(CheckFound, (), (check))

CheckSummary summaryOf(const domain::Check& check) {
  return {check.id,    check.displayNumber,     check.status,          check.serviceType, check.tableId,
          check.totals.totalMinor, check.totals.paidMinor, check.openedAt, static_cast<std::int64_t>(check.lines.size())};
}

} // namespace

void addChecksMethods(ScreenApi& api, runtime::Boot& boot) {
  api.method<ChecksAsked, Outcome<ChecksOfDay>>("checks.list", [&boot](const ChecksAsked& asked, Answer<Outcome<ChecksOfDay>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      // Without a date, the runtime's current business date is used.
      ChecksOfDay day{asked.date.value_or(runtime.businessDate()), {}};
      auto checks = runtime.knownChecks();
      // openedAt is compared as text, so the order follows the characters of the stored values.
      // Checks with equal values may come in any order.
      std::ranges::sort(checks, [](const auto& a, const auto& b) { return a.openedAt < b.openedAt; });
      for (const auto& check : checks) {
        // The date must match exactly; a missing status lets every status through.
        if (check.businessDate != day.businessDate || (asked.status && check.status != *asked.status)) continue;
        day.checks.push_back(summaryOf(check));
      }
      answer(day);
    });
  });
  api.method<CheckAsked, Outcome<CheckFound>>("checks.get", [&boot](const CheckAsked& asked, Answer<Outcome<CheckFound>> answer) {
    withRuntime(boot, answer, [&](runtime::SaleRuntime& runtime) {
      auto check = runtime.lookupCheck(asked.checkId);
      // An unknown identifier is a refusal, not an error.
      if (!check) return answer(refusal("Adisyon bulunamadı."));
      answer(CheckFound{std::move(*check)});
    });
  });
}

} // namespace kuvel::api::counter
