/*
 * Turns check lines into sale rows and totals. A LineTree over the lines answers children and
 * effective quantities, and rowsOf starts from each top-level line. From there RowWriter writes a
 * product with its options and components, or a combo as one row per tax rate. The `described`
 * flag only decides whether rows get names and source ids, so check totals (linesSaleTotals) and
 * printed rows (saleLines) come from the same amounts. saleTotals then adds rows up and asks
 * taxBreakdown for the taxes after the discount.
 */
#include "domain/sale_lines.h"

#include "base/turkish_text.h"
#include "domain/line_tree.h"

#include <algorithm>
#include <map>

namespace kuvel::domain {
namespace {


// A row's name, written only when rows are described: "+", the owner's short name and a space
// before an option of a component, then the short name.
struct NameParts {
  std::string_view plus;
  std::optional<std::string_view> owner;
  std::string_view shortName;
};

class RowWriter {
public:
  // Without `described`, rows carry their amounts and tax only: no names and no source lines, which
  // check totals do without.
  RowWriter(const LineTree& tree, std::size_t maxNameLength, bool described)
      : tree_(tree), limit_(maxNameLength), described_(described) {}

  // Callable only on an rvalue writer, handing over the rows it wrote.
  std::vector<SaleLine> rows() && { return std::move(rows_); }

  // Writes the line's own row and options. Then, for each component, it writes a row whose
  // quantity is the component's per-unit quantity times the line's, followed by that component's
  // options named after it.
  void productLine(const CheckLine& line) {
    add({"", std::nullopt, line.shortName}, line.quantityMilli, line.unitPriceMinor, line);
    options(line, 1000, line.quantityMilli, nullptr);
    // A product linked through an option of a plain product is charged like an option, so that
    // the rows add up to what the lines are worth.
    for (const CheckLine* component : children(line, LineType::COMBO_COMPONENT)) {
      add({"+", std::nullopt, component->shortName}, mulQuantity(component->quantityMilli, line.quantityMilli), component->unitPriceMinor,
          *component);
      options(*component, component->quantityMilli, line.quantityMilli, component);
    }
  }

  // Gives the combo one row per tax rate. When every component shares the combo's rate, the whole
  // combo price goes to that rate. Otherwise allocateMinor splits it by each component's
  // allocation weight times quantity (a missing weight counts 0), and each share lands on its
  // component's rate. Component surcharges are added to their own rate, and every rate row uses
  // the combo's quantity.
  void comboLine(const CheckLine& combo) {
    struct RateShare {
      Int128 amount = 0;
      std::string taxCategoryCode;
      std::vector<std::string> sources;
    };
    // Ordered by rate, so the combo's rows come out from the lowest rate up.
    std::map<std::int64_t, RateShare> rates;
    auto addTo = [&](const CheckLine& from, std::int64_t amount, const std::string& source) {
      auto [at, inserted] = rates.try_emplace(from.taxRateBp);
      if (inserted) at->second.taxCategoryCode = from.taxCategoryCode;
      at->second.amount += amount;
      if (described_ && std::find(at->second.sources.begin(), at->second.sources.end(), source) == at->second.sources.end())
        at->second.sources.push_back(source);
    };

    const auto components = children(combo, LineType::COMBO_COMPONENT);
    const bool oneRate = std::all_of(components.begin(), components.end(),
                                     [&](const CheckLine* c) { return c->taxRateBp == combo.taxRateBp; });
    if (oneRate) {
      addTo(combo, combo.unitPriceMinor, combo.id);
    } else {
      std::vector<double> weights;
      for (const CheckLine* c : components)
        weights.push_back(static_cast<double>(lineAmountMinor(c->allocationWeightMinor.value_or(0), c->quantityMilli)));
      const auto shares = allocateMinor(combo.unitPriceMinor, weights);
      for (std::size_t i = 0; i < components.size(); ++i) addTo(*components[i], shares[i], combo.id);
    }
    for (const CheckLine* c : components) {
      const std::int64_t surcharge = lineAmountMinor(c->unitPriceMinor, c->quantityMilli);
      if (surcharge != 0) addTo(*c, surcharge, c->id);
    }
    for (auto& [rate, share] : rates) {
      const std::int64_t unit = checkSafe(share.amount);
      const std::int64_t total = lineAmountMinor(unit, combo.quantityMilli);
      if (total == 0) continue;
      rows_.push_back({nameOf({"", std::nullopt, combo.shortName}), combo.quantityMilli, unit, total, rate, share.taxCategoryCode,
                       std::move(share.sources), std::nullopt});
    }
    options(combo, 1000, combo.quantityMilli, nullptr);
    for (const CheckLine* c : components) options(*c, c->quantityMilli, combo.quantityMilli, c);
  }

private:
  std::vector<const CheckLine*> children(const CheckLine& line, LineType type) const {
    std::vector<const CheckLine*> found;
    for (const CheckLine* child : tree_.childrenOf(line))
      if (child->lineType == type) found.push_back(child);
    return found;
  }

  // The options of a line; those of a combo's component are named after it (`component`).
  void options(const CheckLine& line, std::int64_t factor1, std::int64_t factor2, const CheckLine* component) {
    for (const CheckLine* option : children(line, LineType::MODIFIER))
      add({"+", component ? std::optional<std::string_view>(component->shortName) : std::nullopt, option->shortName},
          mulQuantity(mulQuantity(option->quantityMilli, factor1), factor2), option->unitPriceMinor, *option);
  }

  // A row for one line, which gives its tax and is its source.
  void add(NameParts name, std::int64_t quantityMilli, std::int64_t unitPriceMinor, const CheckLine& line) {
    // Rows worth nothing, such as free options, are left out; a written row keeps the line's own
    // rate and category.
    const std::int64_t total = lineAmountMinor(unitPriceMinor, quantityMilli);
    if (total == 0) return;
    rows_.push_back({nameOf(name), quantityMilli, unitPriceMinor, total, line.taxRateBp, line.taxCategoryCode,
                     described_ ? std::vector<std::string>{line.id} : std::vector<std::string>{}, std::nullopt});
  }

  // Empty unless described; otherwise built from the parts and cut to limit_ characters.
  std::string nameOf(NameParts parts) const {
    if (!described_) return {};
    std::string name(parts.plus);
    if (parts.owner) name.append(*parts.owner).append(" ");
    name.append(parts.shortName);
    return std::string(firstCharacters(name, limit_));
  }

  const LineTree& tree_;
  std::size_t limit_;
  bool described_;
  std::vector<SaleLine> rows_;
};

} // namespace

// Maps each line id to its effective quantity; for a duplicated id only the first line's value is
// kept.
std::unordered_map<std::string, std::int64_t> effectiveQuantities(std::span<const CheckLine> lines) {
  const auto pointers = pointersTo(lines);
  const LineTree tree(pointers);
  std::unordered_map<std::string, std::int64_t> quantities;
  for (const auto& line : lines) quantities.emplace(line.id, tree.effectiveQuantity(line));
  return quantities;
}

// Sums each line's price at its effective quantity in Int128 and narrows the total with checkSafe.
std::int64_t linesTotalMinor(std::span<const CheckLine> lines) {
  const auto pointers = pointersTo(lines);
  const LineTree tree(pointers);
  Int128 total = 0;
  for (const auto& line : lines) total += lineAmountMinor(line.unitPriceMinor, tree.effectiveQuantity(line));
  return checkSafe(total, "total");
}

namespace {

// Only top-level lines start a walk; their children are reached through the tree.
std::vector<SaleLine> rowsOf(std::span<const CheckLine* const> lines, std::size_t maxNameLength, bool described) {
  const LineTree tree(lines);
  RowWriter writer(tree, maxNameLength, described);
  for (const CheckLine* line : lines) {
    if (line->parentLineId) continue;
    if (line->lineType == LineType::COMBO) writer.comboLine(*line);
    else writer.productLine(*line);
  }
  return std::move(writer).rows();
}

} // namespace

std::vector<SaleLine> saleLines(std::span<const CheckLine* const> lines, std::size_t maxNameLength) {
  return rowsOf(lines, maxNameLength, true);
}

SaleTotals linesSaleTotals(std::span<const CheckLine* const> lines, std::int64_t discountMinor) {
  return saleTotals(rowsOf(lines, kNoNameLimit, false), discountMinor);
}

std::vector<SaleLine> saleLines(std::span<const CheckLine> lines, std::size_t maxNameLength) {
  return saleLines(pointersTo(lines), maxNameLength);
}

// Gross is the sum of row totals and total is gross less the discount, both checked to fit: rows
// of 3000 and 2000 with a 500 discount give 5000 gross and 4500 total. Taxes come from
// taxBreakdown over each row's total and rate.
SaleTotals saleTotals(std::span<const SaleLine> rows, std::int64_t discountMinor, TaxRoundingMode mode) {
  Int128 gross = 0;
  std::vector<TaxItem> items;
  items.reserve(rows.size());
  for (const auto& row : rows) {
    gross += row.totalMinor;
    items.push_back({row.totalMinor, row.taxRateBp});
  }
  SaleTotals totals;
  totals.grossMinor = checkSafe(gross, "total");
  totals.discountMinor = discountMinor;
  totals.totalMinor = checkSafe(Int128(totals.grossMinor) - discountMinor, "total");
  totals.taxes = taxBreakdown(items, mode, discountMinor);
  return totals;
}

} // namespace kuvel::domain
