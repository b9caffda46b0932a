/*
 * Turns a Pavo day-report summary into a print document and formats the report's times in Istanbul
 * local time. pavoReportDoc lays out the title, three header lines, the totals block and three
 * listing sections in a fixed order, separated by rules. pavoReportTime supplies every time shown
 * in the header.
 */
#include "runtime/pavo_report_doc.h"

#include "base/instant.h"
#include "base/money_text.h"
#include "base/time_zone.h"

#include <cstdio>

namespace kuvel::runtime {

std::string pavoReportTime(const std::optional<std::string>& instant) {
  // An absent instant, one that does not parse, or one the time-zone conversion rejects all end in
  // the dash.
  const auto at = instant ? parseInstant(*instant) : std::nullopt;
  const auto local = at ? toLocal(*at, "Europe/Istanbul") : std::nullopt;
  if (!local) return "—";
  char text[48];
  // minuteOfDay is split into hours and minutes, so 845 prints as 14:05; the day comes before the
  // month and no year is shown.
  std::snprintf(text, sizeof text, "%02u.%02u %02d:%02d", local->day, local->month, local->minuteOfDay / 60, local->minuteOfDay % 60);
  return text;
}

printing::PrintDoc pavoReportDoc(const fiscal::PavoReportSummary& summary) {
  using namespace printing;
  const auto& report = summary.report;
  // A report counts as Z when its type says so or when it carries a Z number, whatever its type.
  const bool z = report.type == "Z" || report.zNo.has_value();
  PrintDoc doc;
  // A Z report without a Z number shows its numeric id in the title instead.
  doc.push_back(TextElement{z ? "YAZARKASA Z RAPORU " + report.zNo.value_or(std::to_string(report.id)) : "YAZARKASA X RAPORU", Align::CENTER, true});
  doc.push_back(TextElement{"Alındı: " + pavoReportTime(report.createdAt), Align::CENTER});
  doc.push_back(TextElement{"İlk ödeme " + pavoReportTime(report.firstPaymentAt) + " · son ödeme " + pavoReportTime(report.lastPaymentAt), Align::CENTER});
  doc.push_back(RuleElement{"="});
  doc.push_back(ColumnsElement{"Ödemeler (" + std::to_string(report.paymentCount) + ")", formatMoney(report.totalMinor), std::nullopt, true});
  if (report.cancelledMinor != 0) doc.push_back(ColumnsElement{"İptal edilen", formatMoney(report.cancelledMinor)});
  // Net is the total less cancellations: a total of 10000 and cancellations of 1500 print the
  // money text for 8500.
  doc.push_back(ColumnsElement{"Net", formatMoney(report.totalMinor - report.cancelledMinor), std::nullopt, true});
  doc.push_back(RuleElement{"-"});
  doc.push_back(TextElement{"Ödeme türleri", Align::LEFT, true});
  for (const auto& row : summary.payments)
    doc.push_back(ColumnsElement{row.name + " (" + std::to_string(row.count) + ")", formatMoney(row.amountMinor - row.cancelledMinor)});
  doc.push_back(RuleElement{"-"});
  doc.push_back(TextElement{"KDV", Align::LEFT, true});
  for (const auto& row : summary.vat) {
    doc.push_back(ColumnsElement{row.name + " matrah", formatMoney(row.baseMinor)});
    // The VAT base is printed as given, but the tax line is net of cancelled tax.
    doc.push_back(ColumnsElement{row.name + " vergi", formatMoney(row.taxMinor - row.cancelledTaxMinor)});
  }
  doc.push_back(RuleElement{"-"});
  doc.push_back(TextElement{"Belgeler", Align::LEFT, true});
  for (const auto& row : summary.documents)
    doc.push_back(ColumnsElement{row.name + " (" + std::to_string(row.count - row.cancelledCount) + ")", formatMoney(row.amountMinor)});
  doc.push_back(FeedElement{2});
  doc.push_back(CutElement{});
  return doc;
}

} // namespace kuvel::runtime
