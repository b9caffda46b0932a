/*
 * Works out what a payment covers and how much to charge, then maps sale rows to fiscal
 * departments. payablePortion reads the receipts to find unpaid top-level lines, checks any
 * selection against them, and gathers those lines with their descendants. For a partial payment,
 * it gives the selection a proportional share of the gap between the unpaid lines' value and the
 * amount due. readDepartments parses the departments setting leniently, and mapDepartments assigns
 * each sale row a department number.
 */
#include "domain/payable_portion.h"

#include "base/domain_error.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace kuvel::domain {
namespace {

// Sum of the line-level adjustments on these top-level lines, whatever their type.
std::int64_t lineAdjustments(const Check& check, const std::unordered_set<std::string>& roots) {
  std::int64_t sum = 0;
  for (const auto& a : check.adjustments)
    if (a.lineId && roots.contains(*a.lineId)) sum += a.amountMinor;
  return sum;
}

// floor(n / d + 1/2) for d > 0: halves up.
std::int64_t roundHalfUp(Int128 numerator, Int128 denominator) {
  // Adding half the denominator and dividing by twice it rounds halves up, and the correction
  // turns truncation toward zero into a floor for negative values. For example, 5/2 gives (10+2)/4
  // = 3, and -5/2 gives -8/4 = -2.
  Int128 twice = 2 * numerator + denominator, d = 2 * denominator;
  Int128 q = twice / d;
  if ((twice % d != 0) && ((twice < 0) != (d < 0))) --q;
  return checkSafe(q);
}

std::string percentText(std::int64_t rateBp) {
  std::string text = std::to_string(rateBp / 100);
  if (rateBp % 100) {
    // Converts basis points to percent text: 1850 gives "18.5", 800 gives "8".
    std::string fraction = std::to_string(100 + rateBp % 100).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text;
}

} // namespace

std::vector<CheckLine> linesWithDescendants(const Check& check, std::span<const std::string> roots) {
  std::unordered_set<std::string> included(roots.begin(), roots.end());
  std::vector<CheckLine> out;
  // Parents come before their children in a check, so one pass finds every descendant.
  for (const auto& line : check.lines) {
    if (line.status != LineStatus::ACTIVE) continue;
    // A root is taken only when it has no parent; a child is taken when its parent was taken
    // earlier in the pass.
    const bool take = line.parentLineId ? included.contains(*line.parentLineId) : included.contains(line.id);
    if (!take) continue;
    included.insert(line.id);
    out.push_back(line);
  }
  return out;
}

PayablePortion payablePortion(const Check& check, const std::optional<std::vector<std::string>>& lineIds) {
  bool wholeCheckReceipt = false, lineReceipt = false;
  std::unordered_set<std::string> covered;
  for (const auto& r : check.receipts) {
    // A whole-check receipt leaves nothing unpaid; otherwise a top-level line counts as paid once
    // any receipt lists it.
    if (!r.lineIds) wholeCheckReceipt = true;
    else {
      lineReceipt = true;
      covered.insert(r.lineIds->begin(), r.lineIds->end());
    }
  }
  std::vector<std::string> unpaid;
  if (!wholeCheckReceipt)
    for (const auto& line : check.lines)
      if (line.status == LineStatus::ACTIVE && !line.parentLineId && !covered.contains(line.id)) unpaid.push_back(line.id);

  // An absent or empty selection counts as paying all that is unpaid.
  const bool selecting = lineIds && !lineIds->empty();
  std::vector<std::string> selection;
  if (selecting) {
    const std::unordered_set<std::string> unpaidSet(unpaid.begin(), unpaid.end());
    for (const auto& id : *lineIds)
      if (unpaidSet.contains(id)) selection.push_back(id);
    const std::set<std::string> distinct(lineIds->begin(), lineIds->end());
    // Selected identifiers that are unknown, not top-level, inactive or already paid drop out of
    // selection, so the sizes differ.
    if (selection.size() != distinct.size())
      throw DomainError("LINE_NOT_PAYABLE", "seçilen ürünlerden biri adisyonda yok ya da ödenmiş");
  } else {
    selection = unpaid;
  }

  PayablePortion portion;
  portion.lines = linesWithDescendants(check, selection);
  portion.rootIds = selection;
  portion.grossMinor = linesTotalMinor(portion.lines);
  // Selecting every unpaid line is not partial, and charges the whole amount due.
  portion.partial = selecting && selection.size() < unpaid.size();
  if (!portion.partial) {
    portion.amountMinor = check.totals.dueMinor;
  } else {
    const std::unordered_set<std::string> unpaidRoots(unpaid.begin(), unpaid.end());
    const std::unordered_set<std::string> selectedRoots(selection.begin(), selection.end());
    // t is the unpaid lines' value after their line adjustments, d the gap between t and the
    // amount due, and r the selection's value after its own line adjustments. The selection is
    // charged r less its rounded share of d. Example: t 10000 and due 8000 give d 2000; with r
    // 2500, the charge is 2500 - 500 = 2000.
    const std::int64_t t = linesTotalMinor(linesWithDescendants(check, unpaid)) - lineAdjustments(check, unpaidRoots);
    const std::int64_t d = t - check.totals.dueMinor;
    const std::int64_t r = portion.grossMinor - lineAdjustments(check, selectedRoots);
    // With t at zero there is nothing to share by, so the selection pays r.
    portion.amountMinor = t == 0 ? r : r - roundHalfUp(Int128(d) * r, t);
  }
  portion.discountMinor = portion.grossMinor - portion.amountMinor;
  // split marks any payment by lines, whether this one or an earlier line receipt.
  portion.split = portion.partial || lineReceipt;
  return portion;
}

std::vector<FiscalDepartment> readDepartments(const boost::json::array& setting) {
  std::vector<FiscalDepartment> out;
  for (const auto& entry : setting) {
    const auto* o = entry.if_object();
    if (!o) continue;
    const auto* no = o->if_contains("departmentNo");
    const auto* category = o->if_contains("taxCategoryCode");
    const auto* rate = o->if_contains("taxRateBp");
    // Entries that are not objects, or lack an integer departmentNo, a text taxCategoryCode or an
    // integer taxRateBp, are skipped; name is optional.
    if (!no || !no->is_int64() || !category || !category->is_string() || !rate || !rate->is_int64()) continue;
    FiscalDepartment d{no->as_int64(), std::string(category->as_string()), rate->as_int64(), std::nullopt};
    if (const auto* name = o->if_contains("name"); name && name->is_string()) d.name = std::string(name->as_string());
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<SaleLine> mapDepartments(std::vector<SaleLine> rows, std::span<const FiscalDepartment> departments) {
  for (auto& row : rows) {
    const FiscalDepartment* byRate = nullptr;
    const FiscalDepartment* exact = nullptr;
    // Scans in order: the first department at the row's rate is remembered, and one that also
    // matches the category ends the scan.
    for (const auto& d : departments) {
      if (d.taxRateBp != row.taxRateBp) continue;
      if (!byRate) byRate = &d;
      if (d.taxCategoryCode == row.taxCategoryCode) {
        exact = &d;
        break;
      }
    }
    const FiscalDepartment* chosen = exact ? exact : byRate;
    if (!chosen)
      throw DomainError("DEPARTMENT_MISSING", "no ÖKC department for " + row.taxCategoryCode + " %" + percentText(row.taxRateBp));
    row.departmentNo = chosen->departmentNo;
  }
  return rows;
}

} // namespace kuvel::domain
