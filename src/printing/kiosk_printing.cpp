/*
 * Routes a kiosk's slip or document to its local printer target, else to the hub, else answers
 * NO_PRINTER without printing. On the local path the slip data is rendered here, and the target's
 * error text becomes a logged warning and FAILED. On the hub path a JSON body is posted, and only
 * a 200 answer counts as PRINTED. Slips posted through the hub wait until flushOutbox, when it is
 * set, runs the send step.
 */
#include "printing/kiosk_printing.h"

#include "base/log.h"
#include "printing/render_slip.h"
#include "printing/slip_data.h"

namespace kuvel::printing {
namespace {

// Adapts a PrintDone to a PrintAnswered. No error gives PRINTED; an error is logged after the
// prefix and gives FAILED.
PrintDone logged(std::string prefix, PrintAnswered answered) {
  return [prefix = std::move(prefix), answered = std::move(answered)](std::optional<std::string> error) {
    if (!error) return answered(PrintOutcome::PRINTED);
    logLine(LogLevel::Warn, prefix + *error);
    answered(PrintOutcome::FAILED);
  };
}

void postToHub(HubPrintPort& hub, std::string path, boost::json::object body, PrintAnswered answered) {
  hub.post(std::move(path), std::move(body), [answered = std::move(answered)](std::optional<HubAnswer> answer) {
    // A missing answer is treated like any non-200 status: NO_PRINTER, never FAILED.
    answered(answer && answer->status == 200 ? PrintOutcome::PRINTED : PrintOutcome::NO_PRINTER);
  });
}

} // namespace

void printKioskSlip(const KioskPrinters& printers, const KioskSlipJob& job, const domain::Check* check, const StorePrinting& store,
                    const std::optional<std::string>& kioskFooter, PrintAnswered answered) {
  if (printers.local) {
    // Once a local target exists, a missing check does not fall back to the hub.
    if (check == nullptr) return answered(PrintOutcome::FAILED);
    const PrintContext context = buildPrintContext(store, kioskFooter);
    // Only CASH_QR_SLIP uses the token, and an absent token becomes an empty string. Every other
    // slip type is rendered as a receipt stamped with the clock's time, so clock must be set
    // whenever local is.
    const boost::json::value data = job.type == SlipType::CASH_QR_SLIP ? buildCashQrData(*check, context, job.qrToken.value_or(""))
                                                                       : buildReceiptData(*check, context, printers.clock->now());
    return printTemplate(*printers.local, store, job.type, data, logged("Fiş yazdırılamadı: ", std::move(answered)));
  }
  if (!printers.hub) return answered(PrintOutcome::NO_PRINTER);
  // The hub gets the slip type, the check id and the optional token, never rendered data.
  boost::json::object body{{"slipType", enumName(job.type)}, {"checkId", job.checkId}};
  if (job.qrToken) body["qrToken"] = *job.qrToken;
  // Mutable because body and answered are moved out on the call, so send must run at most once.
  auto send = [hub = printers.hub, body = std::move(body), answered = std::move(answered)]() mutable {
    postToHub(*hub, "/v1/print", std::move(body), std::move(answered));
  };
  // When and whether answered is called then depends on flushOutbox actually invoking send.
  if (printers.flushOutbox) return printers.flushOutbox(std::move(send));
  send();
}

void printKioskDocument(const KioskPrinters& printers, const PrintDoc& doc, const std::string& label, PrintAnswered answered) {
  if (printers.local) return printDocument(*printers.local, doc, logged(label + " yazdırılamadı: ", std::move(answered)));
  if (!printers.hub) return answered(PrintOutcome::NO_PRINTER);
  const RawJob job{documentJobKey(printers.deviceId, printers.clock->now()), label, std::nullopt};
  postToHub(*printers.hub, "/v1/print/raw", rawPrintRequest(hubDocumentBytes(doc), job), std::move(answered));
}

} // namespace kuvel::printing
