#pragma once
// A fiscal device in memory: the counter's device when no real one is configured, the waiter
// handheld's always, and the tests' device. Scripted steps decide each sale's fate, including the
// two crash points around the device; answers can be held back to stand for a process that ended
// while the device was working.
#include "domain/fiscal_device.h"

#include <deque>

namespace kuvel::domain {

enum class SimulatedStep { APPROVE, DECLINE, CRASH_BEFORE_DEVICE, CRASH_AFTER_APPROVE };

class SimulatedFiscalDevice final : public FiscalDevice {
public:
  // Vendor "PAVO", last transaction query, meal cards PLUXEE and MULTINET, names of 20, 100 lines,
  // mixed payments, refunds and e-documents, PER_RATE_TOTAL.
  static FiscalCapabilities defaultCapabilities();

  explicit SimulatedFiscalDevice(std::vector<SimulatedStep> steps = {}, std::optional<FiscalCapabilities> capabilities = std::nullopt);

  void getCapabilities(DeviceReply<FiscalCapabilities> reply) override;
  void getStatus(DeviceReply<FiscalStatus> reply) override;
  void sale(FiscalSaleRequest request, DeviceReply<FiscalSaleResult> reply) override;
  void queryLastTransaction(DeviceReply<LastTransaction> reply) override;
  void refund(FiscalRefundRequest request, DeviceReply<FiscalSaleResult> reply) override;
  void printXReport(DeviceReply<std::monostate> reply) override;
  void printZReport(DeviceReply<ZReportResult> reply) override;

  void addSteps(std::initializer_list<SimulatedStep> steps) { steps_.insert(steps_.end(), steps); }
  // While held, sale and refund answers wait until delivered; dropping them stands for a caller
  // that is gone. The device's own state changes at once either way.
  void holdAnswers(bool hold) { hold_ = hold; }
  void deliverHeldAnswers();
  void dropHeldAnswers() { held_.clear(); }

  const std::vector<FiscalSaleRequest>& sales() const { return sales_; }
  const std::vector<FiscalRefundRequest>& refunds() const { return refunds_; }

private:
  void answer(std::function<void()> reply);

  std::deque<SimulatedStep> steps_;
  FiscalCapabilities capabilities_;
  LastTransaction last_{std::nullopt, "NOT_FOUND", std::nullopt};
  int receiptCounter_ = 0;
  int zNumber_ = 1;
  std::int64_t salesSinceZMinor_ = 0;
  std::int64_t receiptsSinceZ_ = 0;
  bool hold_ = false;
  std::vector<std::function<void()>> held_;
  std::vector<FiscalSaleRequest> sales_;
  std::vector<FiscalRefundRequest> refunds_;
};

} // namespace kuvel::domain
