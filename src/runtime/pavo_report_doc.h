#pragma once
// A Pavo X or Z report as the kiosk prints it on its own printer: the title with the Z number, when
// it was taken, the payments and their net, then the payment types, VAT and documents.
#include "fiscal/pavo_reports.h"
#include "printing/print_doc.h"

#include <optional>
#include <string>

namespace kuvel::runtime {

// "13.12 14:05" in the store's time; "—" when absent or unreadable.
std::string pavoReportTime(const std::optional<std::string>& instant);

printing::PrintDoc pavoReportDoc(const fiscal::PavoReportSummary& summary);

} // namespace kuvel::runtime
