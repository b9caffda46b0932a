/*
 * Implements the fiscal-device port on a Pavo terminal: each operation builds a JSON request,
 * sends it through PavoLink::call and turns the asynchronous envelope into a domain result for the
 * caller's reply. Sales, refunds and account collections first store their order number through
 * rememberOrderNo and only call the terminal once that write succeeds; queryLastTransaction later
 * asks the terminal about that stored number. Refunds look the original sale up, plan a full
 * cancel or a partial return, and fall back from cancel to partial return when the terminal cannot
 * cancel. Z reports are taken once and then listed and summarised to read their totals back.
 * Serial numbers seen in answers are kept in serial_ for later results.
 */
#include "fiscal/pavo_driver.h"

#include "base/domain_error.h"
#include "base/time_zone.h"
#include "base/turkish_text.h"
#include "fiscal/pavo_codes.h"

#include <cstdio>

namespace json = boost::json;
using namespace kuvel::domain;

namespace kuvel::fiscal {
namespace {

// Reading an answer never throws at the caller: what cannot be read is a failure of the call.
template <class T, class Read> DeviceResult<T> readSafely(Read read) {
  // Only std::exception is caught; anything else thrown by read still reaches the caller.
  try {
    return read();
  } catch (const std::exception& e) {
    return DeviceFailure{std::string("Pavo cevabı okunamadı: ") + e.what()};
  }
}

// A refusal is a result with outcome CANCELLED and the reason in message, as opposed to a
// DeviceFailure, which marks a call that got no usable answer.
FiscalSaleResult refused(const std::string& transactionId, std::string message) {
  FiscalSaleResult result;
  result.outcome = "CANCELLED";
  result.transactionId = transactionId;
  result.message = std::move(message);
  return result;
}

// The message is collapsed first, so one of only white space counts as empty: a blank message with
// code 42 gives "42".
std::string messageOrCode(const PavoEnvelope& envelope) {
  const auto message = collapseSpaces(envelope.message);
  return message.empty() ? std::to_string(envelope.errorCode) : message;
}

// With a blank message, fallback "Pavo iptali kabul etmedi" and code 42 give "Pavo iptali kabul
// etmedi (42)".
std::string messageOr(const PavoEnvelope& envelope, const std::string& fallback) {
  const auto message = collapseSpaces(envelope.message);
  return message.empty() ? fallback + " (" + std::to_string(envelope.errorCode) + ")" : message;
}

// A time the store zone cannot convert gives an empty string, which readZBack then sends to
// ListReports as it is. Sixteen bytes hold YYYY-MM-DD plus the terminator, and snprintf cuts off
// anything longer.
std::string localDate(TimePoint at) {
  const auto local = toLocal(at, storeTimeZone);
  if (!local) return {};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", local->year, local->month, local->day);
  return text;
}

// outcome is always written. The card object appears only when the result has card details, and
// raw appears only when it is set.
json::value resultJson(const FiscalSaleResult& result) {
  json::object out{{"outcome", result.outcome}};
  putIfGiven(out, "transactionId", result.transactionId);
  putIfGiven(out, "receiptNo", result.receiptNo);
  putIfGiven(out, "zNo", result.zNo);
  putIfGiven(out, "deviceSerial", result.deviceSerial);
  putIfGiven(out, "totalMinor", result.totalMinor);
  putIfGiven(out, "message", result.message);
  if (result.card)
    out["card"] = json::object{{"brand", textOrNull(result.card->brand)}, {"maskedPan", textOrNull(result.card->maskedPan)},
                               {"authCode", textOrNull(result.card->authCode)}, {"rrn", textOrNull(result.card->rrn)},
                               {"acquirer", textOrNull(result.card->acquirer)}};
  if (result.raw) out["raw"] = *result.raw;
  return out;
}

// Gives nothing unless transactionId, amountMinor and a paymentType of exactly "CASH" or "CARD"
// are all present. Documents are optional, and a document lacking documentNo or date keeps an
// empty string there rather than being dropped.
std::optional<PavoCollection> readCollection(const json::object& request) {
  const json::value body(request);
  PavoCollection collection;
  const auto id = textAt(body, "transactionId");
  const auto amount = integerAt(body, "amountMinor");
  const auto type = textAt(body, "paymentType");
  if (!id || !amount || !type || (*type != "CASH" && *type != "CARD")) return std::nullopt;
  collection.transactionId = *id;
  collection.amountMinor = *amount;
  collection.paymentType = *type == "CASH" ? PaymentType::CASH : PaymentType::CARD;
  for (const auto& document : arrayAt(body, "documents").value_or(json::array()))
    collection.documents.push_back({textAt(document, "documentNo").value_or(""), textAt(document, "date").value_or("")});
  return collection;
}

} // namespace

PavoDriver::PavoDriver(PavoLink& link, KeyValueStore& storage, const Clock& clock, PavoDriverOptions options)
    : link_(link), storage_(storage), clock_(clock), options_(std::move(options)) {
  // An empty stored value counts as none, so queryLastTransaction answers NOT_FOUND instead of
  // asking about an empty order number.
  if (auto stored = storage_.get(options_.storageKey); stored && !stored->empty()) lastOrderNo_ = std::move(*stored);
}

PavoSaleContext PavoDriver::context() const {
  // DEVICE: the terminal prints and sends no images. APP: it prints nothing and sends images.
  // BOTH: it prints the customer copy, and the merchant copy if merchantCopy is set, and also
  // sends images.
  const bool app = options_.printOn == PavoPrintOn::APP;
  json::object receipt{{"ReceiptWidth", options_.receiptWidth},
                       {"PrintCustomerReceipt", !app},
                       {"PrintMerchantReceipt", !app && options_.merchantCopy},
                       {"ReceiptImageEnabled", options_.printOn != PavoPrintOn::DEVICE}};
  return {options_.refererApp, options_.refererAppVersion, std::move(receipt), options_.kiosk};
}

void PavoDriver::rememberOrderNo(const std::string& orderNo, std::function<void(std::optional<std::string>)> next) {
  // Set in memory before the write finishes, so even after a failed write this number is the one
  // queryLastTransaction asks about until another is remembered.
  lastOrderNo_ = orderNo;
  storage_.set(options_.storageKey, orderNo, [next = std::move(next)](const std::string& error) {
    // The store reports success as an empty error string, which becomes nullopt here.
    next(error.empty() ? std::nullopt : std::optional<std::string>(error));
  });
}

void PavoDriver::handOverImages(const std::string& transactionId, const json::value& data) {
  // Nothing is handed over when the terminal prints by itself, when no receiver is set, or (below)
  // when the answer has no customer image.
  if (options_.printOn == PavoPrintOn::DEVICE || !options_.onDocument) return;
  const auto customer = textAt(data, "CustomerReceiptImage");
  if (!customer || customer->empty()) return;
  // Only exactly "58mm" gives 58; any other setting counts as 80.
  PavoDocument document{transactionId, *customer, std::nullopt, options_.receiptWidth == "58mm" ? 58 : 80};
  // The merchant image goes along only when the app does all the printing; under BOTH the terminal
  // already prints the merchant copy.
  if (options_.printOn == PavoPrintOn::APP && options_.merchantCopy) document.merchantPng = textAt(data, "MerchantReceiptImage");
  try {
    options_.onDocument(document);
  } catch (...) {
    // Printing the pictures is the receiver's business; the sale stands either way.
  }
}

void PavoDriver::noteSerial(const json::value& data) {
  // Only a non-empty serial replaces the remembered one, so answers without it keep the last known
  // value.
  if (auto serial = textAt(data, "TerminalSerialNo"); serial && !serial->empty()) serial_ = std::move(serial);
}

// Answers at once from fixed values, without asking the terminal.
void PavoDriver::getCapabilities(DeviceReply<FiscalCapabilities> reply) {
  FiscalCapabilities capabilities;
  capabilities.vendor = "PAVO";
  capabilities.lastTransactionQuery = true;
  capabilities.mealCardProviders = pavoMealCardProviders();
  capabilities.maxLineNameLength = 40;
  capabilities.maxLines = 300;
  capabilities.mixedPayments = true;
  capabilities.refunds = true;
  capabilities.accountCollection = true;
  capabilities.eDocument = true;
  capabilities.taxRoundingMode = TaxRoundingMode::PER_LINE;
  reply(capabilities);
}

void PavoDriver::getStatus(DeviceReply<FiscalStatus> reply) {
  link_.call("Ping", {}, [reply = std::move(reply)](DeviceResult<PavoEnvelope> answer) {
    // Every outcome of Ping, a transport failure included, is replied as a FiscalStatus rather
    // than a failure. Only a terminal error sets the busy flag from isBusyCode, and its blank
    // message is replaced by a fixed text.
    if (const auto* failed = std::get_if<DeviceFailure>(&answer)) return reply(FiscalStatus{false, false, true, false, failed->message});
    const auto& envelope = std::get<PavoEnvelope>(answer);
    if (envelope.hasError)
      return reply(FiscalStatus{true, false, true, isBusyCode(envelope.errorCode), envelope.message.empty() ? "Pavo eşleşmemiş." : envelope.message});
    reply(FiscalStatus{true, true, true, false, std::nullopt});
  });
}

void PavoDriver::deviceInfo(DeviceReply<FiscalDeviceInfo> reply) {
  json::object input{{"DeviceInfo", json::object{{"AdditionalInfo", json::object{{"serialNumber", true}, {"terminalSettings", true}}}}}};
  // Only a transport failure replies as a failure. A terminal error still replies with info that
  // carries the serial remembered from earlier answers and an empty model and software.
  link_.call("GetDeviceInfo", std::move(input), [this, reply = std::move(reply)](DeviceResult<PavoEnvelope> answer) {
    if (const auto* failed = std::get_if<DeviceFailure>(&answer)) return reply(*failed);
    const auto& envelope = std::get<PavoEnvelope>(answer);
    FiscalDeviceInfo info;
    if (!envelope.hasError) {
      const json::value settings = objectAt(envelope.data, "terminalSettings").value_or(json::object());
      auto serial = textAt(envelope.data, "serialNumber");
      // The serial comes from the top level first, and from terminalSettings when that is missing
      // or empty.
      if (!serial || serial->empty()) serial = textAt(settings, "serialNumber");
      if (serial && !serial->empty()) serial_ = serial;
      info.model = textAt(settings, "model").value_or("");
      info.software = textAt(settings, "applicationVersion").value_or("");
    }
    info.serial = serial_.value_or("");
    reply(info);
  });
}

void PavoDriver::sale(FiscalSaleRequest request, DeviceReply<FiscalSaleResult> reply) {
  const std::string id = request.transactionId;
  json::object input;
  try {
    // A DomainError while building the sale ends as a refusal before anything is stored or sent.
    input = {{"Sale", buildPavoSale(request, context())}};
  } catch (const DomainError& e) {
    return reply(refused(id, e.what()));
  }
  // Storing the order number first lets queryLastTransaction find a sale whose answer is lost. If
  // the store fails, CompleteSale is never sent.
  rememberOrderNo(id, [this, id, input = std::move(input), reply = std::move(reply)](std::optional<std::string> writeError) mutable {
    if (writeError) return reply(refused(id, "Pavo satışı başlatılamadı: işlem numarası kaydedilemedi (" + *writeError + ")."));
    link_.call("CompleteSale", std::move(input), [this, id, reply = std::move(reply)](DeviceResult<PavoEnvelope> answer) {
      if (const auto* failed = std::get_if<DeviceFailure>(&answer)) return reply(*failed);
      const auto& envelope = std::get<PavoEnvelope>(answer);
      if (envelope.hasError) {
        // Any answer other than LookUpLastInstead goes straight to reply. The if constexpr keeps
        // that one alternative out of the reply call, so the generic lambda compiles for every
        // alternative.
        auto error = readPavoSaleError(envelope, true, "Pavo satışı kabul etmedi");
        if (!std::holds_alternative<LookUpLastInstead>(error))
          return std::visit([&](auto& value) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(value)>, LookUpLastInstead>) reply(std::move(value));
          }, error);
        // The order number was used already: the earlier sale is the answer, never a second charge.
        const auto used = "Pavo: " + std::to_string(envelope.errorCode) + " " + envelope.message;
        // lastOrderNo_ was set to id just above, so this asks about this very sale. A known result
        // is replied as the sale's; otherwise code and message become the failure, e.g. code 7
        // with an empty message gives "Pavo: 7" after trimming.
        return queryLastTransaction([reply, used](DeviceResult<LastTransaction> last) {
          const auto* known = std::get_if<LastTransaction>(&last);
          if (known && known->result) return reply(*known->result);
          reply(DeviceFailure{std::string(trimmed(used))});
        });
      }
      // A mapping that throws becomes a DeviceFailure. The serial is noted for any mapped result,
      // but images go out only for approved ones.
      auto result = readSafely<FiscalSaleResult>([&] { return mapPavoSale(envelope.data, id); });
      if (const auto* mapped = std::get_if<FiscalSaleResult>(&result)) {
        noteSerial(envelope.data);
        if (mapped->approved()) handOverImages(id, envelope.data);
      }
      reply(std::move(result));
    });
  });
}

void PavoDriver::queryLastTransaction(DeviceReply<LastTransaction> reply) {
  // With no order number remembered, the answer is NOT_FOUND without calling the terminal.
  if (!lastOrderNo_) return reply(LastTransaction{std::nullopt, "NOT_FOUND", std::nullopt});
  const std::string id = *lastOrderNo_;
  link_.call("GetSaleResult", {{"Sale", json::object{{"OrderNo", id}}}}, [id, reply = std::move(reply)](DeviceResult<PavoEnvelope> answer) {
    const auto* envelope = std::get_if<PavoEnvelope>(&answer);
    // A transport failure is UNKNOWN rather than NOT_FOUND, since the sale may still exist.
    if (!envelope) return reply(LastTransaction{id, "UNKNOWN", std::nullopt});
    if (envelope->hasError)
      return reply(LastTransaction{id, envelope->errorCode == pavo_error::kSaleNotFound ? "NOT_FOUND" : "UNKNOWN", std::nullopt});
    reply(readSafely<LastTransaction>([&] {
      auto result = mapPavoSale(envelope->data, id);
      // Any mapped sale that is not approved is reported DECLINED, with its result attached.
      const std::string state = result.approved() ? "APPROVED" : "DECLINED";
      return LastTransaction{id, state, std::move(result)};
    }));
  });
}

void PavoDriver::findReturnable(std::vector<json::object> lookups, std::size_t next, std::optional<std::string> failure,
                                std::function<void(std::optional<json::value>, std::optional<std::string>)> done) {
  // Look-ups run one at a time, each started from the previous answer's callback. An empty list
  // ends at once with no sale and no failure.
  if (next == lookups.size()) return done(std::nullopt, failure);
  auto input = lookups[next];
  link_.call("GetReturnableSale", std::move(input),
             [this, lookups = std::move(lookups), next, failure, done = std::move(done)](DeviceResult<PavoEnvelope> answer) mutable {
               // A transport failure is kept and the next look-up tried. A terminal error or
               // non-object data moves on without touching the kept failure. For example, if the
               // order-number look-up cannot connect and the receipt look-up answers with an
               // error, done gets no sale and the connection message.
               if (const auto* failed = std::get_if<DeviceFailure>(&answer)) failure = failed->message;
               else if (const auto& envelope = std::get<PavoEnvelope>(answer); !envelope.hasError && envelope.data.is_object())
                 return done(envelope.data, std::nullopt);
               findReturnable(std::move(lookups), next + 1, std::move(failure), std::move(done));
             });
}

void PavoDriver::refund(FiscalRefundRequest request, DeviceReply<FiscalSaleResult> reply) {
  std::vector<json::object> lookups;
  // The order number is tried before the receipt number. With neither, the look-up list is empty
  // and the refund is refused as not found.
  if (request.originalTransactionId) lookups.push_back({{"Sale", json::object{{"OrderNo", *request.originalTransactionId}}}});
  if (!request.originalReceiptNo.empty()) lookups.push_back({{"Sale", json::object{{"InvoiceNo", request.originalReceiptNo}}}});
  findReturnable(std::move(lookups), 0, std::nullopt,
                 [this, request = std::move(request), reply = std::move(reply)](std::optional<json::value> sale, std::optional<std::string> failure) mutable {
                   const std::string id = request.transactionId;
                   if (!sale) {
                     // A look-up the hub never answered says nothing about where the sale was made.
                     if (failure) return reply(DeviceFailure{*failure});
                     const std::string receipt = request.originalReceiptNo.empty() ? "—" : request.originalReceiptNo;
                     return reply(refused(id, "Satış bu Pavo'da bulunamadı (fiş " + receipt + "). İade, satışın yapıldığı Pavo'dan yapılır."));
                   }
                   PavoReturnPlan plan;
                   try {
                     // A DomainError from planning becomes a refusal before the refund's order
                     // number is stored.
                     plan = planPavoReturn(*sale, request);
                   } catch (const DomainError& e) {
                     return reply(refused(id, e.what()));
                   }
                   // As with sales, the refund's own transaction id is stored before the terminal
                   // is called, and a failed write stops here.
                   rememberOrderNo(id, [this, plan = std::move(plan), request = std::move(request), reply = std::move(reply)](std::optional<std::string> writeError) mutable {
                     if (writeError) return reply(refused(request.transactionId, "Pavo iadesi başlatılamadı: işlem numarası kaydedilemedi (" + *writeError + ")."));
                     if (plan.fullCancel) return cancelSale(std::move(plan), std::move(request), std::move(reply));
                     partialReturn(plan, request, std::move(reply));
                   });
                 });
}

void PavoDriver::cancelSale(PavoReturnPlan plan, FiscalRefundRequest request, DeviceReply<FiscalSaleResult> reply) {
  auto input = pavoCancelInput(plan, context());
  link_.call("CancelSale", std::move(input), [this, plan = std::move(plan), request = std::move(request), reply = std::move(reply)](DeviceResult<PavoEnvelope> answer) mutable {
    if (const auto* failed = std::get_if<DeviceFailure>(&answer)) return reply(*failed);
    const auto& envelope = std::get<PavoEnvelope>(answer);
    const std::string& id = request.transactionId;
    if (envelope.hasError) {
      // When the terminal cannot cancel (kCancelImpossible or kCancelImpossibleReturned), the same
      // plan is sent again as a partial return instead of being refused.
      if (envelope.errorCode == pavo_error::kCancelImpossible || envelope.errorCode == pavo_error::kCancelImpossibleReturned)
        return partialReturn(plan, request, std::move(reply));
      return reply(refused(id, messageOr(envelope, "Pavo iptali kabul etmedi")));
    }
    // mapPavoRefund gets plan.returnMinor alongside the terminal's data; images go out only for an
    // approved mapping.
    auto result = readSafely<FiscalSaleResult>([&] { return mapPavoRefund(envelope.data, id, plan.returnMinor); });
    if (const auto* mapped = std::get_if<FiscalSaleResult>(&result); mapped && mapped->approved()) handOverImages(id, envelope.data);
    reply(std::move(result));
  });
}

void PavoDriver::partialReturn(const PavoReturnPlan& plan, const FiscalRefundRequest& request, DeviceReply<FiscalSaleResult> reply) {
  // id and returnMinor are copied out because plan and request are references, and cancelSale
  // passes members of its own callback's captures, while the lambda below runs later.
  const std::string id = request.transactionId;
  const std::int64_t returnMinor = plan.returnMinor;
  link_.call("PartialReturn", pavoPartialReturnInput(plan, request, context()), [this, id, returnMinor, reply = std::move(reply)](DeviceResult<PavoEnvelope> answer) {
    if (const auto* failed = std::get_if<DeviceFailure>(&answer)) return reply(*failed);
    const auto& envelope = std::get<PavoEnvelope>(answer);
    if (envelope.hasError) {
      // These two codes get a fixed explanation asking for a full refund; any other error uses the
      // terminal's message or a fallback with the code.
      if (envelope.errorCode == pavo_error::kNoPartialReturn || envelope.errorCode == pavo_error::kNoPartialReturnInfo)
        return reply(refused(id, "Bu satışta kısmi iade yapılamaz (e-Fatura ya da iade bilgi fişi); satışın tamamını iade edin."));
      return reply(refused(id, messageOr(envelope, "Pavo iadeyi kabul etmedi")));
    }
    auto result = readSafely<FiscalSaleResult>([&] { return mapPavoRefund(envelope.data, id, returnMinor); });
    if (const auto* mapped = std::get_if<FiscalSaleResult>(&result); mapped && mapped->approved()) handOverImages(id, envelope.data);
    reply(std::move(result));
  });
}

void PavoDriver::collect(PavoCollection collection, DeviceReply<FiscalSaleResult> reply) {
  const std::string id = collection.transactionId;
  // Refused before anything is stored or sent when the account has no documents.
  if (collection.documents.empty())
    return reply(refused(id, "Pavo cari ödemesi borcun belge numarasını ister; bu carinin belgeli borcu yok."));
  json::array invoices;
  // At most the first 15 documents go into InvoiceData; any beyond that are not sent.
  for (std::size_t i = 0; i < collection.documents.size() && i < 15; ++i)
    invoices.push_back(json::object{{"InvoiceNo", collection.documents[i].documentNo}, {"InvoiceDate", collection.documents[i].date}});
  const bool cash = collection.paymentType == PaymentType::CASH;
  // Mediators 1 and 2 match pavoMediator's CASH and CARD. For cash the given amount is set equal
  // to the amount due.
  json::object payment{{"Mediator", cash ? 1 : 2}, {"Amount", pavoLira(collection.amountMinor)}};
  if (cash) payment["GivenAmount"] = pavoLira(collection.amountMinor);
  // AskCustomer compares strictly: 750000 minor units does not ask for the customer's details,
  // 750001 does. Receipt printing follows the same options as sales through context().
  json::object sale{{"RefererApp", options_.refererApp},
                    {"RefererAppVersion", options_.refererAppVersion},
                    {"OrderNo", id},
                    {"TotalAmount", pavoLira(collection.amountMinor)},
                    {"SaleReason", "Cari İşlem Tahsilatı"},
                    {"InvoiceData", std::move(invoices)},
                    {"CurrencyCode", "TRY"},
                    {"AskCustomer", collection.amountMinor > kPavoAskCustomerAboveMinor},
                    {"PaymentInformations", json::array{std::move(payment)}},
                    {"SkipAmountCash", true},
                    {"ShowCreditCardMenu", false},
                    {"TryAgainOnPaymentFailure", false},
                    {"ReceiptInformation", context().receiptInformation}};
  // Same order as sale: the order number is stored first, and CurrentSale is sent only after a
  // successful write.
  rememberOrderNo(id, [this, id, sale = std::move(sale), reply = std::move(reply)](std::optional<std::string> writeError) mutable {
    if (writeError) return reply(refused(id, "Pavo cari ödemesi başlatılamadı: işlem numarası kaydedilemedi (" + *writeError + ")."));
    link_.call("CurrentSale", {{"Sale", std::move(sale)}}, [this, id, reply = std::move(reply)](DeviceResult<PavoEnvelope> answer) {
      if (const auto* failed = std::get_if<DeviceFailure>(&answer)) return reply(*failed);
      const auto& envelope = std::get<PavoEnvelope>(answer);
      if (envelope.hasError) {
        // Called with false, unlike sale. The answer is read as either a DeviceFailure or a
        // FiscalSaleResult, and collections have no last-transaction look-up.
        auto error = readPavoSaleError(envelope, false, "Pavo cari ödemeyi kabul etmedi");
        if (auto* failure = std::get_if<DeviceFailure>(&error)) return reply(std::move(*failure));
        return reply(std::get<FiscalSaleResult>(std::move(error)));
      }
      auto result = readSafely<FiscalSaleResult>([&] { return mapPavoSale(envelope.data, id); });
      if (const auto* mapped = std::get_if<FiscalSaleResult>(&result)) {
        noteSerial(envelope.data);
        if (mapped->approved()) handOverImages(id, envelope.data);
      }
      reply(std::move(result));
    });
  });
}

void PavoDriver::collectForAccount(json::object request, DeviceReply<json::value> reply) {
  auto collection = readCollection(request);
  if (!collection) {
    // An unreadable request still answers as a CANCELLED result in JSON, with the transactionId it
    // had or an empty one.
    FiscalSaleResult result = refused(textAt(json::value(request), "transactionId").value_or(""), "Cari tahsilat isteği eksik ya da hatalı.");
    return reply(resultJson(result));
  }
  collect(std::move(*collection), [reply = std::move(reply)](DeviceResult<FiscalSaleResult> answer) {
    // Only a transport failure stays a failure; every result, refusals included, goes back as
    // JSON.
    if (const auto* failed = std::get_if<DeviceFailure>(&answer)) return reply(*failed);
    reply(resultJson(std::get<FiscalSaleResult>(answer)));
  });
}

void PavoDriver::printXReport(DeviceReply<std::monostate> reply) {
  link_.call("CreateReport", {{"ReportType", "XReport"}}, [reply = std::move(reply)](DeviceResult<PavoEnvelope> answer) {
    if (const auto* failed = std::get_if<DeviceFailure>(&answer)) return reply(DeviceFailure{"X raporu alınamadı: " + failed->message});
    const auto& envelope = std::get<PavoEnvelope>(answer);
    if (envelope.hasError) return reply(DeviceFailure{"X raporu alınamadı: " + messageOrCode(envelope)});
    reply(std::monostate{});
  });
}

void PavoDriver::printZReport(DeviceReply<ZReportResult> reply) {
  createZReport([reply = std::move(reply)](DeviceResult<PavoZReport> answer) {
    if (const auto* failed = std::get_if<DeviceFailure>(&answer)) return reply(*failed);
    const auto& z = std::get<PavoZReport>(answer);
    // Starts from the read-back totals and overrides serial and period. When batchId is known, raw
    // becomes an object holding only it.
    auto totals = z.totals;
    totals.deviceSerial = z.deviceSerial;
    totals.from = z.from;
    totals.to = z.to;
    if (z.batchId) totals.raw = json::object{{"batchId", *z.batchId}};
    reply(std::move(totals));
  });
}

void PavoDriver::createZReport(DeviceReply<PavoZReport> reply) {
  // Only failing to take the report is a failure. Once the terminal has taken it, reading back
  // never fails (see readZBack).
  link_.call("CreateReport", {{"ReportType", "ZReport"}}, [this, reply = std::move(reply)](DeviceResult<PavoEnvelope> answer) {
    if (const auto* failed = std::get_if<DeviceFailure>(&answer)) return reply(DeviceFailure{"Z raporu alınamadı: " + failed->message});
    const auto& envelope = std::get<PavoEnvelope>(answer);
    if (envelope.hasError) return reply(DeviceFailure{"Z raporu alınamadı: " + messageOrCode(envelope)});
    readZBack(std::move(reply));
  });
}

void PavoDriver::readLastZReport(DeviceReply<PavoZReport> reply) { readZBack(std::move(reply)); }

void PavoDriver::readZBack(DeviceReply<PavoZReport> reply) {
  // The Z is taken by now: whatever goes wrong while reading it back, it is not taken again.
  auto unread = [this] {
    PavoZReport z;
    z.deviceSerial = serial_;
    return z;
  };
  const auto now = clock_.now();
  // Both ends go through localDate, so the window is counted in store-local days ending today.
  listReports(localDate(now - std::chrono::hours(24 * 30)), localDate(now), "Z",
              [this, unread, reply = std::move(reply)](DeviceResult<std::vector<PavoReport>> listed) {
                const auto* reports = std::get_if<std::vector<PavoReport>>(&listed);
                // A failed listing or an empty one gives the empty report, not a failure.
                if (!reports || reports->empty()) return reply(unread());
                const auto zReports = *reports;
                // Only the first listed report's summary is asked for. The list is copied into the
                // callback because reports points into listed, which is gone once this callback
                // returns.
                reportSummary(zReports.front().id, [this, zReports, unread, reply](DeviceResult<std::optional<PavoReportSummary>> summary) {
                  const auto* read = std::get_if<std::optional<PavoReportSummary>>(&summary);
                  // A failed summary also gives the empty report. A successful one, even an empty
                  // optional, goes to pavoZTotals together with all the listed reports.
                  if (!read) return reply(unread());
                  auto z = pavoZTotals(zReports, *read);
                  z.deviceSerial = serial_;
                  reply(std::move(z));
                });
              });
}

void PavoDriver::listReports(const std::string& startDate, const std::string& endDate, const std::optional<std::string>& type,
                             DeviceReply<std::vector<PavoReport>> reply) {
  json::object data{{"StartDate", startDate}, {"EndDate", endDate}};
  // Without a type, no ReportType is sent.
  if (type) data["ReportType"] = *type;
  link_.call("ListReports", {{"ReportData", std::move(data)}}, [reply = std::move(reply)](DeviceResult<PavoEnvelope> answer) {
    if (const auto* failed = std::get_if<DeviceFailure>(&answer)) return reply(DeviceFailure{"Pavo raporları okunamadı: " + failed->message});
    const auto& envelope = std::get<PavoEnvelope>(answer);
    if (envelope.hasError) return reply(DeviceFailure{"Pavo raporları okunamadı: " + messageOrCode(envelope)});
    reply(readSafely<std::vector<PavoReport>>([&] { return readPavoReports(envelope.data); }));
  });
}

void PavoDriver::reportSummary(std::int64_t reportId, DeviceReply<std::optional<PavoReportSummary>> reply) {
  link_.call("GetReportSummaries", {{"ReportData", json::object{{"ReportId", reportId}}}}, [reply = std::move(reply)](DeviceResult<PavoEnvelope> answer) {
    if (const auto* failed = std::get_if<DeviceFailure>(&answer)) return reply(DeviceFailure{"Pavo rapor özeti okunamadı: " + failed->message});
    const auto& envelope = std::get<PavoEnvelope>(answer);
    if (envelope.hasError) return reply(DeviceFailure{"Pavo rapor özeti okunamadı: " + messageOrCode(envelope)});
    reply(readSafely<std::optional<PavoReportSummary>>([&] { return readPavoReportSummary(envelope.data); }));
  });
}

void PavoDriver::findSale(const std::string& number, bool bySaleNumber, DeviceReply<std::optional<PavoSaleLookup>> reply) {
  json::object sale;
  // The number is trimmed before it is sent, under SaleNumber or OrderNo.
  sale[bySaleNumber ? "SaleNumber" : "OrderNo"] = std::string(trimmed(number));
  link_.call("GetSaleResult", {{"Sale", std::move(sale)}}, [reply = std::move(reply)](DeviceResult<PavoEnvelope> answer) {
    if (const auto* failed = std::get_if<DeviceFailure>(&answer)) return reply(DeviceFailure{"Pavo'ya sorulamadı: " + failed->message});
    const auto& envelope = std::get<PavoEnvelope>(answer);
    if (envelope.hasError) {
      // A not-found error answers an empty optional rather than failing, so callers can tell "no
      // such sale" from a failed question.
      if (envelope.errorCode == pavo_error::kSaleNotFound) return reply(std::optional<PavoSaleLookup>());
      return reply(DeviceFailure{"Pavo'ya sorulamadı: " + messageOrCode(envelope)});
    }
    reply(readSafely<std::optional<PavoSaleLookup>>([&] { return std::optional<PavoSaleLookup>(readPavoSaleLookup(envelope.data)); }));
  });
}

} // namespace kuvel::fiscal
