// The cashier session's delivery and pick-up actions on checks named by identifier: couriers,
// the kitchen's readiness, dispatch with payment at the door, hand-over of platform orders.
#include "domain/cashier_internal.h"
#include "domain/delivery_buckets.h"

namespace kuvel::domain {
namespace json = boost::json;
namespace {

const char* const kNotReady = "Sipariş henüz hazır değil";

// Counts only captured cash charges; refunds, card or meal-card payments and uncaptured charges
// add nothing.
std::int64_t capturedCashMinor(const Check& c) {
  std::int64_t sum = 0;
  for (const auto& p : c.payments)
    if (p.direction == PaymentDirection::CHARGE && p.status == PaymentStatus::CAPTURED && p.paymentType == PaymentType::CASH)
      sum += p.amountMinor;
  return sum;
}

// A footer line only for platform orders that carry a short code.
std::optional<std::string> platformFooter(const Check& c) {
  if (c.channel != Channel::DELIVERY_PLATFORM || !c.externalOrder || !c.externalOrder->shortCode) return std::nullopt;
  return "Platform: " + *c.externalOrder->shortCode;
}

// The payload of each FULFILLMENT_COMPLETED in this file: auto is false.
json::object completed() { return json::object{{"auto", false}}; }

} // namespace

void CashierSession::assignCourier(const std::string& checkId, const CourierChoice& courier) {
  onCheck(checkId, [&] {
    // The name is fitted to 80 characters; when fitted yields nothing the courier's user id is
    // written instead.
    emit("COURIER_ASSIGNED", json::object{{"courierId", courier.userId}, {"courierName", fitted(courier.fullName, 80).value_or(courier.userId)}});
  });
}

void CashierSession::departWithDevice(const std::string& checkId) {
  onCheck(checkId, [&] {
    // Departure without collecting anything: a courier must be assigned and the order must be
    // READY.
    if (!current_->courier) throw DomainError("NO_COURIER", "Önce kurye seçin");
    if (current_->fulfillmentStatus != FulfillmentStatus::READY) throw DomainError("INVALID_STATE", kNotReady);
    emit("COURIER_DEPARTED", json::object{});
  });
}

void CashierSession::collectDue(const CheckWriter& writer, PaymentType paymentType, std::vector<std::string> footerLines,
                                std::function<void(PaymentOutcome)> done) {
  // Refused at once without a fiscal device, even when nothing is due.
  if (!config_.fiscal) return done(PaymentOutcome::refused("DEVICE_ERROR", kFiscalDeviceUnreachable));
  const Check& check = writer.current();
  PaymentRequest request = paymentRequest(check);
  // Something due goes to the fiscal device; nothing due and no receipt yet prints a receipt for
  // the captured payments; nothing due with a receipt already reports success without doing
  // anything.
  if (check.totals.dueMinor > 0) {
    request.footerLines = std::move(footerLines);
    // Any type other than CASH is charged as MEAL_CARD.
    request.paymentType = paymentType == PaymentType::CASH ? PaymentType::CASH : PaymentType::MEAL_CARD;
    request.paymentMethodId = paymentMethodFor(config_.paymentMethodIds, request.paymentType);
    return payWithFiscalDevice(writer, std::move(request), std::move(done));
  }
  if (check.receipts.empty()) {
    ReceiptRequest receipt{request.fiscal, request.fiscalDeviceId, request.departments, request.headerLine,
                           std::move(footerLines), request.log, request.clock, request.ids};
    return receiptForCapturedPayments(writer, std::move(receipt), std::move(done));
  }
  PaymentOutcome nothingToDo;
  nothingToDo.ok = true;
  done(std::move(nothingToDo));
}

void CashierSession::dispatch(const std::string& checkId, std::optional<PaymentType> paymentType, PayDone done) {
  // Runs on the named check; an unknown check finishes with CHECK_NOT_FOUND.
  onCheckLater<PayResult>(
      checkId,
      [this, paymentType](PayDone finished) {
        const Check& check = *current_;
        if (!check.courier) return finished(PayResult::refused("NO_COURIER", "Önce kurye seçin"));
        if (check.fulfillmentStatus != FulfillmentStatus::READY) return finished(PayResult::refused("INVALID_STATE", kNotReady));
        // The question comes before anything is emitted, so asking it changes nothing.
        auto campaigns = plannedCampaigns();
        std::int64_t discounts = 0;
        for (const auto& e : campaigns) discounts += e.payload.at("amountMinor").as_int64();
        // The due is judged after the planned campaigns, e.g. 4000 due with 4000 of campaign
        // discounts needs no payment type.
        if (!paymentType && check.totals.dueMinor - discounts > 0)
          return finished(PayResult::refused(kPaymentTypeNeeded, kPaymentTypeQuestion));
        try {
          // Campaigns are emitted before payment so the charge is for the discounted due.
          for (auto& e : campaigns) emit(e.type, std::move(e.payload));
        } catch (const DomainError& e) {
          return finished(PayResult::refused(e.code(), e.what()));
        }
        std::vector<std::string> footer{"Kurye: " + check.courier->courierName};
        if (auto platform = platformFooter(check)) footer.push_back(*platform);
        // The writer is taken now and carried into the callback, which emits on this same check
        // once the device answers.
        auto writer = writerFor(*current_);
        collectDue(writer, paymentType.value_or(PaymentType::CASH), std::move(footer),
                   [this, writer, catalog = catalog_, finished](PaymentOutcome outcome) {
                     PayResult result = PayResult::of(outcome);
                     result.displayNumber = writer.current().displayNumber;
                     if (outcome.ok) {
                       try {
                         // Rewards are granted only when nothing is left due, and COURIER_DEPARTED
                         // only follows a successful payment step.
                         if (writer.current().totals.dueMinor <= 0) rewardGuest(writer, catalog.get());
                         writer.emit("COURIER_DEPARTED", json::object{});
                       } catch (const DomainError& e) {
                         // Whatever was paid stays booked; the courier has not left.
                         result.refusedAfterPayment(e);
                       }
                     }
                     finished(std::move(result));
                   });
      },
      std::move(done), PayResult::refused("CHECK_NOT_FOUND", "sipariş bulunamadı"));
}

void CashierSession::markReady(const std::string& checkId) {
  onCheck(checkId, [&] {
    std::vector<std::string> tickets;
    for (const auto& t : current_->tickets)
      if (t.status == KitchenTicketStatus::NEW || t.status == KitchenTicketStatus::IN_PROGRESS) tickets.push_back(t.id);
    const auto f = current_->fulfillmentStatus;
    // Marks every NEW or IN_PROGRESS ticket ready; refused when there is none or the order is
    // NOT_SENT or COMPLETED.
    if (tickets.empty() || f == FulfillmentStatus::NOT_SENT || f == FulfillmentStatus::COMPLETED)
      throw DomainError("INVALID_STATE", "sipariş mutfakta değil");
    for (const auto& id : tickets) emit("KITCHEN_TICKET_READY", json::object{{"ticketId", id}});
  });
}

void CashierSession::recallReady(const std::string& checkId) {
  onCheck(checkId, [&] {
    std::vector<std::string> tickets;
    for (const auto& t : current_->tickets)
      if (t.status == KitchenTicketStatus::READY) tickets.push_back(t.id);
    // Readiness can be taken back only while the order is READY, the courier has not left and some
    // ticket is READY.
    if (current_->fulfillmentStatus != FulfillmentStatus::READY || courierDeparted(*current_) || tickets.empty())
      throw DomainError("INVALID_STATE", "sipariş geri alınamaz");
    for (const auto& id : tickets) emit("KITCHEN_TICKET_RECALLED", json::object{{"ticketId", id}});
  });
}

void CashierSession::completeOrder(const std::string& checkId) {
  onCheck(checkId, [&] {
    // Pick-up completion needs a READY order; payment is not checked here.
    if (current_->fulfillmentStatus != FulfillmentStatus::READY) throw DomainError("INVALID_STATE", kNotReady);
    emit("FULFILLMENT_COMPLETED", completed());
  });
}

void CashierSession::markDelivered(const std::string& checkId) {
  onCheck(checkId, [&] {
    // Delivery needs a departed courier; a check already PAID is closed right after completion.
    if (!courierDeparted(*current_)) throw DomainError("NOT_DEPARTED", "kurye bu siparişle yola çıkmadı");
    emit("FULFILLMENT_COMPLETED", completed());
    if (current_->status == CheckStatus::PAID) emit("CHECK_CLOSED", json::object{});
  });
}

std::int64_t CashierSession::settleCourier(std::span<const std::string> checkIds) {
  std::int64_t total = 0;
  // Each check gets its own COURIER_CASH_RETURNED with its captured cash, possibly 0, and the
  // total is returned, e.g. 3000 and 4500 give 7500.
  for (const auto& id : checkIds)
    onCheck(id, [&] {
      const std::int64_t cash = capturedCashMinor(*current_);
      emit("COURIER_CASH_RETURNED", json::object{{"amountMinor", cash}});
      total += cash;
    });
  return total;
}

void CashierSession::handOverDelivery(const std::string& checkId, std::optional<PaymentType> paymentType, PayDone done) {
  onCheckLater<PayResult>(
      checkId,
      [this, paymentType](PayDone finished) {
        const Check& check = *current_;
        // Checks on other channels get the same CHECK_NOT_FOUND as an unknown check.
        if (check.channel != Channel::DELIVERY_PLATFORM)
          return finished(PayResult::refused("CHECK_NOT_FOUND", "Paket servis siparişi bulunamadı"));
        if (check.fulfillmentStatus != FulfillmentStatus::READY) return finished(PayResult::refused("INVALID_STATE", kNotReady));
        // Unlike dispatch, no campaigns are planned, so the plain due decides whether a payment
        // type is needed.
        if (!paymentType && check.totals.dueMinor > 0) return finished(PayResult::refused(kPaymentTypeNeeded, kPaymentTypeQuestion));
        std::vector<std::string> footer;
        if (auto platform = platformFooter(check)) footer.push_back(*platform);
        auto writer = writerFor(check);
        collectDue(writer, paymentType.value_or(PaymentType::CASH), std::move(footer), [writer, finished](PaymentOutcome outcome) {
          PayResult result = PayResult::of(outcome);
          result.displayNumber = writer.current().displayNumber;
          if (outcome.ok) {
            try {
              writer.emit("FULFILLMENT_COMPLETED", completed());
              // The check is closed only if it reached PAID; result.closed reports its status
              // after that.
              if (writer.current().status == CheckStatus::PAID) writer.emit("CHECK_CLOSED", json::object{});
              result.closed = writer.current().status == CheckStatus::CLOSED;
            } catch (const DomainError& e) {
              result.refusedAfterPayment(e);
            }
          }
          finished(std::move(result));
        });
      },
      std::move(done), PayResult::refused("CHECK_NOT_FOUND", "Paket servis siparişi bulunamadı"));
}

// A variant without payment or callback: returns false instead of throwing when the check is
// missing, not a platform order or not READY.
bool CashierSession::markDeliveryHandedOver(const std::string& checkId) {
  const auto check = findCheck(checkId);
  if (!check || check->channel != Channel::DELIVERY_PLATFORM || check->fulfillmentStatus != FulfillmentStatus::READY) return false;
  emitOn(*check, "FULFILLMENT_COMPLETED", completed());
  return true;
}

} // namespace kuvel::domain
