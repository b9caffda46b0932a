/*
 * Builds the kiosk's fiscal device from a driver choice. Inpos goes through a bridge link whose
 * HTTP is either direct or relayed through the host's "http_request" command. Pavo gets a terminal
 * link over the hub sender plus driver options. The simulated kind gets the simulated device,
 * wrapped in a DelayedSaleDevice when an answer delay is set and then in a CashOnlyDevice when
 * cash only is set. KioskFiscalDevice owns what the device is built on, and pavo() is set only in
 * the Pavo case.
 */
#include "runtime/kiosk_fiscal.h"

#include "fiscal/bridge_exchange.h"
#include "fiscal/cash_only_device.h"
#include "fiscal/inpos_driver.h"
#include "fiscal/inpos_transport.h"

#include <boost/json/object.hpp>

namespace json = boost::json;

namespace kuvel::runtime {
namespace {

// The bridge reached through the host's `http_request` relay, which the core's own requests to
// this PC's services use inside the device host.
fiscal::BridgeHttp hostRelay(HostPort& host) {
  // Captures host by reference, so the host must outlive every use of the returned function.
  return [&host](ClientRequest request, fiscal::HttpDone done) {
    json::object headers;
    for (const auto& [name, value] : request.headers) headers[name] = value;
    // Headers become a JSON object, where a repeated name keeps its last value. The timeout goes
    // as a count of Millis, and the body is added only when it is not empty.
    json::object relayed{{"method", request.method}, {"url", request.url}, {"headers", std::move(headers)}, {"timeout_ms", request.timeout.count()}};
    if (!request.body.empty()) relayed["body"] = request.body;
    host.call("http_request", {{"request", std::move(relayed)}}, [done = std::move(done)](CommandOutcome outcome) {
      // A failed command passes its error on. An answer without a status is also an error, while a
      // missing body becomes empty text.
      if (!outcome.ok()) return done(std::nullopt, outcome.error);
      const auto status = integerAt(*outcome.value, "status");
      if (!status) return done(std::nullopt, "relay answer without a status");
      done(ClientResponse{static_cast<int>(*status), textAt(*outcome.value, "body").value_or("")}, {});
    });
  };
}

// Any text other than APP or BOTH, including empty, means DEVICE.
fiscal::PavoPrintOn printOnOf(const std::string& text) {
  if (text == "APP") return fiscal::PavoPrintOn::APP;
  if (text == "BOTH") return fiscal::PavoPrintOn::BOTH;
  return fiscal::PavoPrintOn::DEVICE;
}

} // namespace

// The wrapper base holds a reference to the inner device, so owned_ keeps that device alive for as
// long as the wrapper exists.
DelayedSaleDevice::DelayedSaleDevice(std::shared_ptr<domain::FiscalDevice> inner, Scheduler& scheduler, Millis delay)
    : FiscalDeviceWrapper(*inner), owned_(std::move(inner)), scheduler_(scheduler), delay_(delay) {}

// Pending callbacks share alive_ and check it, so answers that arrive after destruction are
// dropped.
DelayedSaleDevice::~DelayedSaleDevice() { *alive_ = false; }

void DelayedSaleDevice::sale(domain::FiscalSaleRequest request, domain::DeviceReply<domain::FiscalSaleResult> reply) {
  // This callback reads scheduler_ and delay_ through this only after checking alive. The timer
  // callback captures alive and reply but not this.
  inner().sale(std::move(request), [this, alive = alive_, reply = std::move(reply)](domain::DeviceResult<domain::FiscalSaleResult> result) {
    if (!*alive) return;
    // Example: with a delay of 2 s, a sale the inner device answers at time t is replied to at t
    // plus 2 s. Only sale is delayed.
    scheduler_.after(delay_, [alive, reply, result = std::move(result)] {
      if (*alive) reply(result);
    });
  });
}

KioskFiscalDevice::KioskFiscalDevice(const fiscal::FiscalDriverChoice& choice, KioskFiscalParts parts) {
  switch (choice.kind) {
  case fiscal::FiscalDriverKind::INPOS: {
    // choice.bridge is dereferenced here, so an INPOS choice must carry a bridge.
    fiscal::BridgeLink link{*choice.bridge, choice.throughHostRelay ? hostRelay(parts.host) : fiscal::directHttp(parts.http), &parts.scheduler};
    device_ = std::make_shared<fiscal::InposDriver>(std::make_shared<fiscal::InposTransport>(std::move(link)));
    return;
  }
  case fiscal::FiscalDriverKind::PAVO: {
    const auto& pavo = *choice.pavo;
    // choice.pavo must be set for a PAVO choice. pavoLink_ is declared before device_, so it is
    // destroyed after the driver that uses it.
    pavoLink_ = std::make_unique<fiscal::PavoLink>(fiscal::PavoTerminal{pavo.host, static_cast<int>(pavo.port)}, parts.hub);
    fiscal::PavoDriverOptions options;
    options.storageKey = parts.pavoOrderNoKey;
    options.receiptWidth = pavo.receiptWidth;
    options.printOn = printOnOf(pavo.receiptPrintOn);
    options.kiosk = true;
    options.merchantCopy = false; // nobody at a kiosk takes the bank's copy
    options.onDocument = parts.onPavoDocument;
    auto driver = std::make_shared<fiscal::PavoDriver>(*pavoLink_, parts.store, parts.clock, std::move(options));
    // A plain pointer into the driver that device_ owns; it stays null for every other kind.
    pavo_ = driver.get();
    device_ = std::move(driver);
    return;
  }
  case fiscal::FiscalDriverKind::SIMULATED: break;
  }
  // The cash-only wrapper goes around the delayed device, not the other way round.
  device_ = std::make_shared<domain::SimulatedFiscalDevice>();
  if (choice.answerDelay > Millis{0}) device_ = std::make_shared<DelayedSaleDevice>(device_, parts.scheduler, choice.answerDelay);
  if (choice.cashOnly) device_ = std::make_shared<fiscal::CashOnlyDevice>(device_);
}

} // namespace kuvel::runtime
