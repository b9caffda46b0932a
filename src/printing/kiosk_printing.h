#pragma once
// The kiosk's two print requests: a slip of one of its checks, and a ready document. Each goes to
// the kiosk's local printer when it has one, else to the hub, else nowhere; neither ever throws.
#include "base/clock.h"
#include "domain/check.h"
#include "printing/hub_print.h"
#include "printing/printer_target.h"
#include "printing/store_printing.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kuvel::printing {

struct KioskPrinters {
  std::optional<PrinterTarget> local;
  std::shared_ptr<HubPrintPort> hub; // null without a hub link
  // Sends what the outbox holds, then runs `then`, so the hub prints the latest state of a check.
  std::function<void(std::function<void()> then)> flushOutbox;
  std::string deviceId;
  const Clock* clock = nullptr;
};

using PrintAnswered = std::function<void(PrintOutcome)>;

struct KioskSlipJob {
  SlipType type = SlipType::ORDER_SLIP;
  std::string checkId;
  std::optional<std::string> qrToken; // the pay-at-counter slip's token
};

// Locally: the check (null when the kiosk does not hold it: FAILED) rendered with the kiosk's
// footer, else the store's; a failure is logged as "Fiş yazdırılamadı: ..." and answers FAILED.
// Through the hub: the outbox is flushed first; 200 PRINTED, anything else NO_PRINTER.
void printKioskSlip(const KioskPrinters& printers, const KioskSlipJob& job, const domain::Check* check, const StorePrinting& store,
                    const std::optional<std::string>& kioskFooter, PrintAnswered answered);

// Locally through the target; through the hub as 48-column cp857 bytes on /v1/print/raw with the
// job key "{deviceId}:{ms}". A local failure is logged as "{label} yazdırılamadı: ...".
void printKioskDocument(const KioskPrinters& printers, const PrintDoc& doc, const std::string& label, PrintAnswered answered);

} // namespace kuvel::printing
