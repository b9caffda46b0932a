#pragma once
// Printing through the store hub: /v1/print asks the hub to render and print a slip, /v1/print/raw
// hands it ready printer bytes. The signed hub request function implements the seam; this file
// builds the bodies and reads the answers.
#include "base/clock.h"
#include "base/hub_route.h"
#include "printing/bytes.h"
#include "printing/print_doc.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kuvel::printing {

class HubPrintPort {
public:
  virtual ~HubPrintPort() = default;
  // POST `path` with `body`; nothing when no hub answered.
  virtual void post(std::string path, boost::json::object body, std::function<void(std::optional<HubAnswer>)> answered) = 0;
};

enum class PrintOutcome { PRINTED, NO_PRINTER, FAILED, OFFLINE };

struct HubPrintResult {
  PrintOutcome outcome = PrintOutcome::FAILED;
  std::string message; // for people, empty when printed
};

inline constexpr std::string_view hubUnreachable = "Mağaza sunucusuna ulaşılamadı.";
inline constexpr std::string_view checkNotOnHubYet = "Adisyon mağaza sunucusunda henüz yok; birkaç saniye sonra yeniden deneyin.";

// 200 printed; 404 the check is not on the hub yet; `error` NO_PRINTER no printer for this device;
// any other status failed with the body's `message` (else "Hata ({status})"); no answer offline.
HubPrintResult readHubPrintAnswer(const std::optional<HubAnswer>& answer);

// /v1/print bodies. `reprint` is left out when not given (the kiosk's order slip has none).
boost::json::object orderSlipRequest(std::string_view checkId, const std::optional<std::string>& printerId = std::nullopt,
                                     std::optional<bool> reprint = std::nullopt);
boost::json::object cashQrSlipRequest(std::string_view checkId, std::string_view qrToken);

struct RawJob {
  std::string key;   // unique per job: documentJobKey or fiscalImageJobKey
  std::string label; // shown in the hub's logs
  std::optional<std::string> printerId;
};

// /v1/print/raw body: `key`, `data` (base64), `label`, and `printerId` when given.
boost::json::object rawPrintRequest(const Bytes& bytes, const RawJob& job);

// "{deviceId}:{milliseconds since the epoch}".
std::string documentJobKey(std::string_view deviceId, TimePoint now);
// "{transactionId}:{picture index}".
std::string fiscalImageJobKey(std::string_view transactionId, std::size_t index);

// A document for the hub's printer: 48 characters per line in cp857 with its default number. The
// hub prints it on the printer it assigns, whatever that printer's paper.
Bytes hubDocumentBytes(const PrintDoc& doc);

} // namespace kuvel::printing
