/*
 * Reads the terminal's report listings and summaries into plain structs and derives Z report
 * totals from them. readPavoReports turns each batch into a PavoReport and orders them by batch
 * id, highest first; readPavoReportSummary reads only the first batch with its payment, VAT and
 * document rows. pavoZTotals treats the first report as the newest Z and the second's creation
 * time as the start of its period, so it relies on that order. Times go through pavoTime, amounts
 * through pavoMinor, and missing counts read as zero.
 */
#include "fiscal/pavo_reports.h"

#include "base/hub_route.h"
#include "base/instant.h"
#include "base/time_zone.h"
#include "fiscal/pavo_codes.h"

#include <algorithm>
#include <cstdio>

namespace json = boost::json;

namespace kuvel::fiscal {
namespace {

// A name given as text or as an object with its `Name`.
std::optional<std::string> nameOf(const json::value* value) {
  if (!value) return std::nullopt;
  // An empty text counts as no name, so an object's Name can still be tried.
  if (value->is_string() && !value->get_string().empty()) return std::string(value->get_string());
  if (auto name = textAt(*value, "Name"); name && !name->empty()) return name;
  return std::nullopt;
}

// Whole numbers the terminal may write as integers or texts.
std::optional<std::string> numberText(const json::value* value) {
  if (!value) return std::nullopt;
  if (value->is_string() && !value->get_string().empty()) return std::string(value->get_string());
  // Doubles are not taken here; rateText handles them.
  if (value->is_int64()) return std::to_string(value->get_int64());
  if (value->is_uint64()) return std::to_string(value->get_uint64());
  return std::nullopt;
}

std::int64_t count(const json::value& record, std::string_view name) { return integerAt(record, name).value_or(0); }

std::string rateText(const json::value& rate) {
  if (auto whole = numberText(&rate)) return *whole;
  if (rate.is_double()) {
    char text[32];
    // %g drops trailing zeros, so 18.0 prints as 18 and 8.5 as 8.5.
    std::snprintf(text, sizeof text, "%g", rate.get_double());
    return text;
  }
  return {};
}

PavoReport readReport(const json::value& batch) {
  PavoReport report;
  report.id = count(batch, "BatchId");
  report.type = textAt(batch, "BatchType").value_or("");
  // Only the exact text Y marks a difference; a missing indicator reads false.
  report.diff = textAt(batch, "DifferenceIndicator") == "Y";
  report.zNo = numberText(memberOf(batch, "ZReportNo"));
  report.paymentCount = count(batch, "TotalPaymentCount");
  report.totalMinor = pavoMinor(memberOf(batch, "TotalPaymentAmount"));
  report.cancelledMinor = pavoMinor(memberOf(batch, "TotalCancelledAmount"));
  report.firstPaymentAt = pavoTime(memberOf(batch, "MinumumPaymentDate"));
  report.lastPaymentAt = pavoTime(memberOf(batch, "MaximumPaymentDate"));
  report.createdAt = pavoTime(memberOf(batch, "CreateDate"));
  return report;
}

json::array rows(const json::value& batch, std::string_view name) { return arrayAt(batch, name).value_or(json::array()); }

PavoPaymentRow paymentRow(const json::value& row) {
  // The payment type's name is preferred, then the mediator's; an acquirer is appended, so type A
  // with acquirer B reads "A · B".
  std::string name = nameOf(memberOf(row, "PaymentType")).value_or(nameOf(memberOf(row, "PaymentMediator")).value_or(""));
  if (const auto acquirer = nameOf(memberOf(row, "AcquirerName"))) name = name.empty() ? *acquirer : name + " · " + *acquirer;
  // Two key spellings are accepted for each amount; the first present wins.
  const auto* amount = memberOf(row, "PaymentAmount") ? memberOf(row, "PaymentAmount") : memberOf(row, "PaymentSum");
  const auto* cancelled = memberOf(row, "CancelledPaymentAmount") ? memberOf(row, "CancelledPaymentAmount") : memberOf(row, "CancelSum");
  return {name, count(row, "Count"), pavoMinor(amount), pavoMinor(cancelled)};
}

PavoVatRow vatRow(const json::value& row) {
  std::string name = "KDV";
  const auto* rate = memberOf(row, "VatRate");
  // A rate that yields no text falls back to the VAT type's name, then to plain KDV.
  if (rate && !rate->is_null() && !rateText(*rate).empty()) name = "KDV %" + rateText(*rate);
  else if (const auto type = nameOf(memberOf(row, "VATType"))) name = *type;
  return {name, pavoMinor(memberOf(row, "BaseAmount")), pavoMinor(memberOf(row, "TaxAmount")), pavoMinor(memberOf(row, "CancelledTaxAmount"))};
}

PavoDocumentRow documentRow(const json::value& row) {
  std::string name = nameOf(memberOf(row, "DocumentType")).value_or("");
  // Two document types get Turkish names; others keep the terminal's name.
  if (name == "E-Archive") name = "e-Arşiv";
  else if (name == "E-Invoice") name = "e-Fatura";
  return {name, count(row, "Count"), count(row, "CancelledCount"), pavoMinor(memberOf(row, "Amount"))};
}

} // namespace

std::optional<std::string> pavoTime(const json::value* text) {
  if (!text || !text->is_string()) return std::nullopt;
  const std::string_view written = text->get_string();
  // Text that parseInstant reads is passed on in formatInstant's form.
  if (const auto at = parseInstant(written)) return formatInstant(*at);
  int year = 0;
  unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // Fewer than five fields means no minute was read; missing seconds stay 0.
  if (std::sscanf(std::string(written).c_str(), "%4d-%2u-%2uT%2u:%2u:%2u", &year, &month, &day, &hour, &minute, &second) < 5) return std::nullopt;
  // The day is bounded only to 1..31 here.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  // fromLocal takes minutes of the day, so 14:35 is passed as 875; seconds are added afterwards.
  const auto at = fromLocal(year, month, day, static_cast<int>(hour * 60 + minute), storeTimeZone);
  if (!at) return std::nullopt;
  return formatInstant(*at + std::chrono::seconds(second));
}

std::vector<PavoReport> readPavoReports(const json::value& data) {
  std::vector<PavoReport> reports;
  for (const auto& batch : rows(data, "Batches")) reports.push_back(readReport(batch));
  // The stable sort keeps list order among equal ids.
  std::stable_sort(reports.begin(), reports.end(), [](const auto& a, const auto& b) { return a.id > b.id; });
  return reports;
}

std::optional<PavoReportSummary> readPavoReportSummary(const json::value& data) {
  const auto batches = rows(data, "Batches");
  // Without batches there is no summary.
  if (batches.empty()) return std::nullopt;
  const auto& batch = batches.front();
  PavoReportSummary summary{readReport(batch), {}, {}, {}};
  for (const auto& row : rows(batch, "PaymentSummary")) summary.payments.push_back(paymentRow(row));
  for (const auto& row : rows(batch, "VATSummary")) summary.vat.push_back(vatRow(row));
  for (const auto& row : rows(batch, "DocumentSummary")) summary.documents.push_back(documentRow(row));
  return summary;
}

PavoZReport pavoZTotals(const std::vector<PavoReport>& zReports, const std::optional<PavoReportSummary>& summary) {
  PavoZReport z;
  // With no Z report, readBack stays false and all totals keep their defaults.
  if (zReports.empty()) return z;
  const auto& newest = zReports.front();
  z.readBack = true;
  z.batchId = newest.id;
  // Without a Z number the batch id stands in, as text.
  z.totals.zNo = newest.zNo.value_or(std::to_string(newest.id));
  // Net sales: 1500.00 total with 200.00 cancelled gives 1300.00, in minor units.
  z.totals.totalSalesMinor = newest.totalMinor - newest.cancelledMinor;
  z.totals.receiptCount = newest.paymentCount;
  if (summary) {
    // Net tax is summed over the VAT rows only when a summary was read.
    for (const auto& row : summary->vat) z.totals.totalTaxMinor += row.taxMinor - row.cancelledTaxMinor;
    if (!summary->documents.empty()) {
      // Document rows replace the payment count as the receipt count, net of cancellations: 40
      // documents with 2 cancelled give 38.
      z.totals.receiptCount = 0;
      for (const auto& row : summary->documents) z.totals.receiptCount += row.count - row.cancelledCount;
    }
  }
  z.to = newest.createdAt;
  // The previous Z's creation time opens this one's period; with a single Z, from stays empty.
  if (zReports.size() > 1) z.from = zReports[1].createdAt;
  return z;
}

} // namespace kuvel::fiscal
