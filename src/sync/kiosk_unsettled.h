#pragma once
// The kiosk's record of checks that may hold a guest's money and are not finished: every check
// with a payment in flight or captured that is not yet closed, kept with all its events as one
// JSON record under a key of the key-value store. A restarted kiosk reads it back, so a payment
// left in flight is recovered even after the guest has gone.
#include "base/key_value_store.h"
#include "domain/fiscal_device.h"
#include "events/event.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kuvel::sync {

// Check identifier to its events, in the order they were made.
using CheckHistories = std::map<std::string, std::vector<events::Event>>;

class UnsettledChecks {
public:
  // Without a store the record lives in memory only.
  UnsettledChecks(KeyValueStore* store, std::string key) : store_(store), key_(std::move(key)) {}

  // What is stored; entries that cannot be read are left out.
  CheckHistories stored() const;
  void write(const CheckHistories& checks);
  // Runs once every write made so far has reached the disk (an error text when one failed).
  void afterWrites(KeyValueStore::Written done);

private:
  KeyValueStore* store_;
  std::string key_;
  std::string text_; // as last written; empty when the key is absent
  // The outcome of the newest write, once the store has answered it (shared: answers may come
  // after this record is gone).
  std::shared_ptr<std::string> lastError_ = std::make_shared<std::string>();
};

// A fiscal device whose sales start only once the record is on disk, so no sale reaches the device
// that a restart could not find. A failed write fails the sale before the device sees it.
class RecordFirstDevice final : public domain::FiscalDeviceWrapper {
public:
  RecordFirstDevice(domain::FiscalDevice& device, UnsettledChecks& record) : FiscalDeviceWrapper(device), record_(record) {}

  void sale(domain::FiscalSaleRequest request, domain::DeviceReply<domain::FiscalSaleResult> reply) override;

private:
  UnsettledChecks& record_;
};

} // namespace kuvel::sync
