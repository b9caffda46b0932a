#pragma once
// The Pavo terminal's X and Z reports as it lists and sums them up, and the totals of a Z report
// read back from its list and summary.
#include "domain/fiscal_device.h"

#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <vector>

namespace kuvel::fiscal {

struct PavoReport {
  std::int64_t id = 0;
  std::string type;
  bool diff = false;
  std::optional<std::string> zNo;
  std::int64_t paymentCount = 0;
  std::int64_t totalMinor = 0;
  std::int64_t cancelledMinor = 0;
  std::optional<std::string> firstPaymentAt, lastPaymentAt, createdAt; // ISO instants
  bool operator==(const PavoReport&) const = default;
};

struct PavoPaymentRow {
  std::string name;
  std::int64_t count = 0;
  std::int64_t amountMinor = 0;
  std::int64_t cancelledMinor = 0;
  bool operator==(const PavoPaymentRow&) const = default;
};

struct PavoVatRow {
  std::string name;
  std::int64_t baseMinor = 0;
  std::int64_t taxMinor = 0;
  std::int64_t cancelledTaxMinor = 0;
  bool operator==(const PavoVatRow&) const = default;
};

struct PavoDocumentRow {
  std::string name;
  std::int64_t count = 0;
  std::int64_t cancelledCount = 0;
  std::int64_t amountMinor = 0;
  bool operator==(const PavoDocumentRow&) const = default;
};

struct PavoReportSummary {
  PavoReport report;
  std::vector<PavoPaymentRow> payments;
  std::vector<PavoVatRow> vat;
  std::vector<PavoDocumentRow> documents;
};

// A Z report with what the day end compares. `readBack` false: the Z was taken but its number
// and totals could not be read from the terminal; nothing is known of them.
struct PavoZReport {
  domain::ZReportResult totals;
  std::optional<std::string> deviceSerial;
  std::optional<std::string> from, to; // creation times of the previous Z and this one
  std::optional<std::int64_t> batchId;
  bool readBack = false;
};

// ListReports' `Data` (its `Batches`), newest first.
std::vector<PavoReport> readPavoReports(const boost::json::value& data);
// GetReportSummaries' `Data`: its first batch with the payment, VAT and document rows; nothing
// without one.
std::optional<PavoReportSummary> readPavoReportSummary(const boost::json::value& data);
// The newest of `zReports` (newest first) with its summary, when one could be read.
PavoZReport pavoZTotals(const std::vector<PavoReport>& zReports, const std::optional<PavoReportSummary>& summary);

// A time the terminal wrote, as an ISO instant: with an offset as given, without one as the
// store's local time; nothing when unreadable.
std::optional<std::string> pavoTime(const boost::json::value* text);

} // namespace kuvel::fiscal
