/*
 * Builds a full kiosk session for tests out of a simulated clock, a map-backed host under a
 * key-value store, the fallback catalogue, a wrapped simulated fiscal device and an event factory.
 * Fields set before start() shape the session, because config() reads them each time. start()
 * replaces the session on the same store and device, so a second call acts as a restart. Every
 * event the session emits passes through accept(), which validates it against the contract and
 * appends it to sent. The helpers pay, askCash and recover start an asynchronous call, run
 * host.settle() so pending writes and device replies finish, and return the answer or an empty
 * default.
 */
#pragma once
// A kiosk session on the built-in catalogue, a simulated fiscal device and a key-value store whose
// disk is a map. Every event the session hands on is checked against the event contract.
#include "base/domain_error.h"
#include "catalog/fallback_catalog.h"
#include "domain/simulated_fiscal_device.h"
#include "events/contract.h"
#include "support/map_host.h"
#include "sync/kiosk_session.h"

#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kuvel::test {

// The store key under which the session keeps checks whose payment is not settled yet. Tests read
// it from the store and from host.disk to see when that record exists.
inline constexpr const char* kUnsettledKey = "kiosk:kiosk-1:unsettledChecks";

// The simulated device, with last-transaction queries that can be lost and a last sale that can be
// reported as paid with another tender.
class KioskTestDevice final : public domain::FiscalDevice {
public:
  // Every call is passed on to this device; only last-transaction answers are changed on their way
  // back.
  domain::SimulatedFiscalDevice inner;
  // The number of upcoming last-transaction queries to fail with "no answer". Each failed query
  // uses up one.
  int lostQueries = 0;
  // When set, any last sale the device reports is rewritten as paid in full with this tender.
  std::optional<PaymentType> reportPaidAs;

  void getCapabilities(domain::DeviceReply<domain::FiscalCapabilities> reply) override { inner.getCapabilities(std::move(reply)); }
  void getStatus(domain::DeviceReply<domain::FiscalStatus> reply) override { inner.getStatus(std::move(reply)); }
  void sale(domain::FiscalSaleRequest request, domain::DeviceReply<domain::FiscalSaleResult> reply) override {
    inner.sale(std::move(request), std::move(reply));
  }
  void queryLastTransaction(domain::DeviceReply<domain::LastTransaction> reply) override {
    if (lostQueries > 0) {
      --lostQueries;
      // Answers at once without asking the inner device, so the simulated device sees no query.
      return reply(domain::DeviceFailure{"no answer"});
    }
    // The rewrite applies only when the answer holds a transaction with a result. paidByType then
    // becomes a single entry for the whole total, so a result that carries a total is assumed.
    inner.queryLastTransaction([this, reply](domain::DeviceResult<domain::LastTransaction> answer) {
      auto* last = std::get_if<domain::LastTransaction>(&answer);
      if (last && last->result && reportPaidAs) last->result->paidByType = {{*reportPaidAs, *last->result->totalMinor}};
      reply(std::move(answer));
    });
  }
  void refund(domain::FiscalRefundRequest request, domain::DeviceReply<domain::FiscalSaleResult> reply) override {
    inner.refund(std::move(request), std::move(reply));
  }
  void printXReport(domain::DeviceReply<std::monostate> reply) override { inner.printXReport(std::move(reply)); }
  void printZReport(domain::DeviceReply<domain::ZReportResult> reply) override { inner.printZReport(std::move(reply)); }
};

// The input has no selections, and the quantity defaults to one unit.
inline domain::OrderItemInput item(std::string_view productId, std::int64_t quantity = 1) {
  domain::OrderItemInput input;
  input.productId = productId;
  input.quantity = quantity;
  return input;
}

struct KioskFixture {
  SimulatedTime time;
  MapHost host;
  KeyValueStore store{host};
  // Tests may swap in another catalogue before start(), as the translation test does.
  std::shared_ptr<const Catalog> catalog = fallbackCatalog("");
  KioskTestDevice device;
  events::EventFactory factory{{"tenant-demo", std::string(fallback::storeId), "kiosk-1"}, 0, time};
  std::vector<events::Event> sent; // what reached the outbox
  // Empty means the session starts with no remembered order number. The numbering test sets it
  // before start().
  std::optional<std::int64_t> lastDisplayNumber;
  // Tests that need a hub number assign a lookup here before start().
  sync::NumberSource numberSource;
  // Resetting this leaves the kiosk without a cash method; it is passed as the third payment
  // method id.
  std::optional<std::string> cashMethod = std::string(fallback::cashPaymentMethodId);
  std::unique_ptr<sync::KioskSession> session;

  // Loads the store and settles it, so the store is ready before any session reads from it.
  KioskFixture() {
    store.load([] {});
    host.settle();
  }

  sync::KioskSessionConfig config() {
    sync::KioskSessionConfig c;
    c.catalog = catalog;
    c.numberSource = numberSource;
    c.lastDisplayNumber = lastDisplayNumber;
    c.fiscal = &device;
    c.fiscalDeviceId = fallback::kioskFiscalDeviceId;
    c.departments = {{1, "FOOD_SERVICE", 1000, std::nullopt}};
    c.qrKey = "kiosk-test-qr-key-of-32-bytes!!!";
    c.paymentMethodIds = {std::string(fallback::cardPaymentMethodId), std::string(fallback::mealCardPaymentMethodId), cashMethod};
    c.businessDate = [] { return std::string("2026-12-12"); };
    // Only the apple pie is unavailable. Tests rely on it for refused items and for sold-out
    // upsells.
    c.isAvailable = [](ItemType, std::string_view id) { return id != fallback::applePieId; };
    c.clock = &time;
    c.store = &store;
    c.unsettledKey = kUnsettledKey;
    return c;
  }

  // A new session on the same store and device, as after a restart.
  sync::KioskSession& start() {
    // The old session is destroyed before the new one is built, so two sessions never share the
    // store at once.
    session.reset();
    session = std::make_unique<sync::KioskSession>(factory, [this](const events::Event& e) { accept(e); }, config());
    return *session;
  }

  void accept(const events::Event& event) {
    // Parses the event's JSON and checks it against the contract. Each problem becomes a non-fatal
    // failure naming the type and path, and the event is still recorded.
    const auto checked = events::validateEvent(boost::json::parse(event.json()));
    for (const auto& problem : checked.problems) ADD_FAILURE() << event.envelope().type << " " << problem.path << ": " << problem.message;
    sent.push_back(event);
  }

  sync::KioskPayment pay(PaymentType type = PaymentType::CARD) {
    std::optional<sync::KioskPayment> answer;
    // The callback usually runs only during settle(), when the store write and the device reply
    // complete.
    session->payByCard(type, std::nullopt, [&](sync::KioskPayment p) { answer = std::move(p); });
    host.settle();
    EXPECT_TRUE(answer) << "the payment answered";
    // Returns an empty payment when no answer came, so the test goes on after the failed
    // expectation.
    return answer.value_or(sync::KioskPayment{});
  }

  sync::CashRequest askCash() {
    std::optional<sync::CashRequest> answer;
    session->requestCashPayment([&](sync::CashRequest r) { answer = std::move(r); });
    host.settle();
    EXPECT_TRUE(answer);
    return answer.value_or(sync::CashRequest{});
  }

  domain::RecoveryResult recover() {
    std::optional<domain::RecoveryResult> answer;
    session->recover([&](domain::RecoveryResult r) { answer = r; });
    host.settle();
    EXPECT_TRUE(answer);
    // Returns NOTHING when the recovery never answered.
    return answer.value_or(domain::RecoveryResult::NOTHING);
  }

  // Starts at index from, so a test can list only the events made after a known point.
  std::vector<std::string> types(std::size_t from = 0) const {
    std::vector<std::string> out;
    for (std::size_t i = from; i < sent.size(); ++i) out.push_back(sent[i].envelope().type);
    return out;
  }

  // Searches from the newest event, so it finds the latest event of that type, or returns null
  // when none exists.
  const events::Event* last(std::string_view type) const {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (it->envelope().type == type) return &*it;
    return nullptr;
  }
};

} // namespace kuvel::test
