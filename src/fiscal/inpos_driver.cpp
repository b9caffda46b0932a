/*
 * Drives the Inpos register through an InposTransport as a fiscal device. readInfo fetches /info
 * and caches it in info_, cachedInfo reuses that cache, and serial and nameLength derive their
 * values from it. Sales and refunds go through send, which makes sure the info is known, builds
 * the body with the register's item-name length and hands it to post; post maps the bridge status
 * to a result or a failure. Most answer callbacks are wrapped by whileAlive, so an answer that
 * arrives after the driver is gone is dropped.
 */
#include "fiscal/inpos_driver.h"

#include "base/domain_error.h"
#include "base/hub_route.h"
#include "base/turkish_text.h"
#include "fiscal/inpos_answer.h"

#include <boost/json/serialize.hpp>

namespace kuvel::fiscal {
namespace json = boost::json;
using namespace domain;

namespace {

// Runs `work` only while the driver behind `alive` still exists.
template <class F> auto whileAlive(const std::shared_ptr<bool>& alive, F work) {
  // The lambda holds only a weak_ptr, so it does not keep the flag alive. Once the driver that
  // owns alive_ is destroyed, lock fails and `work`, which captures the driver's `this`, never
  // runs.
  return [weak = std::weak_ptr<bool>(alive), work = std::move(work)](auto&&... args) mutable {
    if (weak.lock()) work(std::forward<decltype(args)>(args)...);
  };
}

} // namespace

InposDriver::InposDriver(std::shared_ptr<InposTransport> transport, InposOptions options)
    : transport_(std::move(transport)), options_(std::move(options)) {}

// Replaces the list used both to match acquirer ids in answers and to attach meal-card acquirers
// to later sale bodies.
void InposDriver::configure(const json::array& acquirers) { options_.acquirers = acquirers; }

void InposDriver::readInfo(InfoReply reply) {
  transport_->request("GET", "/info", std::nullopt, whileAlive(alive_, [this, reply = std::move(reply)](auto outcome) {
    if (auto* failure = std::get_if<DeviceFailure>(&outcome)) return reply(std::move(*failure));
    auto& answer = std::get<BridgeReply>(outcome);
    // A non-200 /info answer is a failure and leaves any cached info unchanged.
    if (answer.status != 200) return reply(DeviceFailure{"Donanım köprüsü yanıt vermedi (HTTP " + std::to_string(answer.status) + ")"});
    // Every successful read refreshes the cache, including the reads that getStatus makes.
    info_ = answer.body;
    reply(std::move(answer.body));
  }));
}

void InposDriver::cachedInfo(InfoReply reply) {
  // When the info is cached, no request is made and `reply` runs at once with a copy.
  if (info_) return reply(*info_);
  readInfo(std::move(reply));
}

std::optional<std::string> InposDriver::serial() const { return info_ ? textAt(*info_, "SerialNo") : std::nullopt; }

std::size_t InposDriver::nameLength() const {
  const auto length = info_ ? integerAt(*info_, "MaxItemNameLength") : std::nullopt;
  // Falls back to the default FiscalCapabilities length when the info has no MaxItemNameLength or
  // gives zero or a negative number.
  return length && *length > 0 ? static_cast<std::size_t>(*length) : FiscalCapabilities{}.maxLineNameLength;
}

void InposDriver::getCapabilities(DeviceReply<FiscalCapabilities> reply) {
  cachedInfo([this, reply = std::move(reply)](auto info) {
    if (auto* failure = std::get_if<DeviceFailure>(&info)) return reply(std::move(*failure));
    FiscalCapabilities caps;
    caps.vendor = "INPOS";
    caps.lastTransactionQuery = true;
    // The meal-card providers are the configured meal-card acquirers among those that /info
    // reports.
    const auto* ids = memberOf(std::get<json::value>(info), "Acquirers");
    caps.mealCardProviders = ids ? mealCardCodes(*ids, options_.acquirers) : std::vector<std::string>{};
    caps.maxLineNameLength = nameLength();
    caps.maxLines = 100;
    caps.mixedPayments = true;
    caps.refunds = true;
    caps.eDocument = false;
    caps.taxRoundingMode = TaxRoundingMode::PER_RATE_TOTAL;
    reply(std::move(caps));
  });
}

void InposDriver::getStatus(DeviceReply<FiscalStatus> reply) {
  // getStatus always asks the bridge afresh instead of using the cache, since the connection,
  // paper and sale state change over time.
  readInfo([reply = std::move(reply)](auto info) {
    if (auto* failure = std::get_if<DeviceFailure>(&info)) return reply(std::move(*failure));
    const auto& body = std::get<json::value>(info);
    FiscalStatus status;
    // Connected feeds both `connected` and `paired`; any flag that is missing reads as false.
    status.connected = status.paired = booleanAt(body, "Connected").value_or(false);
    status.paperOk = booleanAt(body, "PaperOk").value_or(false);
    const auto saleState = textAt(body, "SaleState");
    // A missing SaleState counts as not busy; any value other than InposSaleIdle counts as busy.
    status.busy = saleState && *saleState != "InposSaleIdle";
    status.message = textAt(body, "Message");
    reply(std::move(status));
  });
}

void InposDriver::sale(FiscalSaleRequest request, DeviceReply<FiscalSaleResult> reply) {
  // The id is copied before the request is moved into the builder lambda, because the order in
  // which arguments are evaluated is unspecified.
  const std::string transactionId = request.transactionId;
  send([this, request = std::move(request)](std::size_t length) { return inposSaleBody(request, options_, length); }, transactionId,
       std::move(reply));
}

void InposDriver::refund(FiscalRefundRequest request, DeviceReply<FiscalSaleResult> reply) {
  const std::string transactionId = request.transactionId;
  send([this, request = std::move(request)](std::size_t length) { return inposReturnBody(request, options_, length); }, transactionId,
       std::move(reply));
}

void InposDriver::send(std::function<json::object(std::size_t)> build, std::string transactionId, DeviceReply<FiscalSaleResult> reply) {
  // With the info known, `build` runs here, so a DomainError reaches the caller as a throw.
  // Without it, `build` runs in the /info callback below, where the error is caught and answered
  // as a failure.
  if (info_) return post(build(nameLength()), std::move(transactionId), std::move(reply));
  readInfo([this, build = std::move(build), transactionId = std::move(transactionId), reply = std::move(reply)](auto info) {
    if (auto* failure = std::get_if<DeviceFailure>(&info)) return reply(std::move(*failure));
    json::object body;
    try {
      body = build(nameLength());
    } catch (const DomainError& e) {
      return reply(DeviceFailure{e.what()});
    }
    post(std::move(body), transactionId, reply);
  });
}

void InposDriver::post(json::object body, std::string transactionId, DeviceReply<FiscalSaleResult> reply) {
  transport_->request("POST", "/sale", json::value(std::move(body)),
                      whileAlive(alive_, [this, transactionId = std::move(transactionId), reply = std::move(reply)](auto outcome) {
                        if (auto* failure = std::get_if<DeviceFailure>(&outcome)) return reply(std::move(*failure));
                        const auto& answer = std::get<BridgeReply>(outcome);
                        // A 200 whose body says nothing may still be a sale the register took: unknown, not refused.
                        if (answer.status == 200 && !textAt(answer.body, "Outcome"))
                          return reply(DeviceFailure{"Inpos: köprünün satış cevabı okunamadı"});
                        // The serial comes from the cached info, which send has made sure of
                        // before posting.
                        if (answer.status == 200) return reply(readInposSale(answer.body, options_.acquirers, serial()));
                        // A 400 or 422 answer is a refusal, reported as CANCELLED under the
                        // caller's transaction id.
                        if (answer.status == 400 || answer.status == 422) return reply(readInposRefusal(answer.body, transactionId));
                        // For any other status: 503 with {"error":"BUSY","message":"x"} gives
                        // "Inpos: BUSY x", while 503 with neither field gives "Inpos: 503" once
                        // the trailing space is trimmed.
                        const std::string error = textAt(answer.body, "error").value_or(std::to_string(answer.status));
                        const std::string message = textAt(answer.body, "message").value_or("");
                        reply(DeviceFailure{std::string(trimmed("Inpos: " + error + " " + message))});
                      }));
}

void InposDriver::queryLastTransaction(DeviceReply<LastTransaction> reply) {
  transport_->request("GET", "/last-transaction", std::nullopt, whileAlive(alive_, [this, reply = std::move(reply)](auto outcome) {
                        if (auto* failure = std::get_if<DeviceFailure>(&outcome)) return reply(std::move(*failure));
                        const auto& answer = std::get<BridgeReply>(outcome);
                        // The status is passed through, so a non-200 answer becomes an UNKNOWN
                        // state rather than a failure.
                        reply(readInposLastTransaction(answer.status, answer.body, options_.acquirers, serial()));
                      }));
}

void InposDriver::deviceInfo(DeviceReply<FiscalDeviceInfo> reply) {
  cachedInfo([reply = std::move(reply)](auto info) {
    if (auto* failure = std::get_if<DeviceFailure>(&info)) return reply(std::move(*failure));
    const auto& body = std::get<json::value>(info);
    FiscalDeviceInfo device;
    device.serial = textAt(body, "SerialNo").value_or("");
    // The model is only ever marked as the simulator; otherwise it is left empty.
    device.model = booleanAt(body, "Simulated").value_or(false) ? "Simülatör" : "";
    device.software = textAt(body, "LibraryVersion").value_or("");
    reply(std::move(device));
  });
}

void InposDriver::printXReport(DeviceReply<std::monostate> reply) {
  transport_->request("POST", "/x-report", json::value(json::object()), [reply = std::move(reply)](auto outcome) {
    if (auto* failure = std::get_if<DeviceFailure>(&outcome)) return reply(std::move(*failure));
    const auto& answer = std::get<BridgeReply>(outcome);
    // Any non-200 status fails with the serialized answer body, so the bridge's error text reaches
    // the operator.
    if (answer.status != 200) return reply(DeviceFailure{"X raporu alınamadı: " + json::serialize(answer.body)});
    reply(std::monostate{});
  });
}

void InposDriver::printZReport(DeviceReply<ZReportResult> reply) {
  // The serial the Z belongs to comes from /info; a bridge that cannot say still takes the Z.
  cachedInfo([this, reply = std::move(reply)](auto) mutable {
    // The /info outcome is ignored, so a failed read still sends the Z report.
    transport_->request("POST", "/z-report", json::value(json::object()), whileAlive(alive_, [this, reply = std::move(reply)](auto outcome) {
      if (auto* failure = std::get_if<DeviceFailure>(&outcome)) return reply(std::move(*failure));
      const auto& answer = std::get<BridgeReply>(outcome);
      if (answer.status != 200) return reply(DeviceFailure{"Z raporu alınamadı: " + json::serialize(answer.body)});
      ZReportResult z;
      if (const auto* number = memberOf(answer.body, "ZNo"))
        z.zNo = number->is_string() ? std::string(number->as_string()) : json::serialize(*number);
      // Nothing when /info could not be read.
      z.deviceSerial = serial();
      // Data is kept as raw whatever its JSON type.
      if (const auto* data = memberOf(answer.body, "Data")) z.raw = *data;
      reply(std::move(z));
    }));
  });
}

} // namespace kuvel::fiscal
