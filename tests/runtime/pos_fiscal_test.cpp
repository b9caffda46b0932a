// The counter's Pavo terminal is told whether to print the bank's merchant copy, as its
// configuration says.
#include "runtime/pos_fiscal.h"
#include "support/map_host.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::runtime;
namespace json = boost::json;

namespace {

// One line of quantityMilli 1000 at unitPriceMinor 4500, whose total of 4500 is matched by a
// single cash payment and by expectedTotalMinor.
domain::FiscalSaleRequest cashSale() {
  domain::FiscalSaleRequest r;
  r.transactionId = "tx-1";
  domain::SaleLine line;
  line.name = "Lahmacun";
  line.quantityMilli = 1000;
  line.unitPriceMinor = 4500;
  line.totalMinor = 4500;
  line.taxRateBp = 1000;
  r.lines = {line};
  r.payments = {{PaymentType::CASH, std::nullopt, 4500}};
  r.expectedTotalMinor = 4500;
  return r;
}

} // namespace

// Runs once for each merchantCopy value, each time with a fresh host, store and clock, so no call
// carries over between runs.
TEST(CounterFiscal, PavoPrintsTheMerchantCopyOnlyWhenTheCounterWantsIt) {
  for (const bool merchantCopy : {true, false}) {
    test::MapHost host;
    KeyValueStore store{host};
    store.load([] {});
    host.settle();
    SimulatedTime time;
    std::vector<json::object> calls;
    // The fake hub keeps only bodies posted to the Pavo call path and answers every request with
    // nullopt.
    HubSend hub = [&](const std::string&, const std::string& path, const std::string& body, HubAnswered done) {
      if (path == "/v1/fiscal/pavo/call") calls.push_back(json::parse(body).as_object());
      done(std::nullopt);
    };
    fiscal::CounterFiscalSetting counter;
    counter.kind = "PAVO_REST";
    counter.host = "10.0.0.9";
    // An empty device setting leaves the counter's PAVO_REST terminal as the driver.
    const auto choice = counterDriver(counter, fiscal::DeviceFiscalSetting{});
    ASSERT_EQ(choice.kind, fiscal::FiscalDriverKind::PAVO);
    // The last option is merchantCopy, the flag the test expects to see as PrintMerchantReceipt in
    // the Pavo request.
    auto made = makeCounterFiscalDevice(choice, {time, time, store, {}, hub, "device-1", {}, merchantCopy});

    made.device->sale(cashSale(), [](auto) {});
    // Settles the host so that store work queued by the sale runs before the calls are counted.
    host.settle();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].at("input").at("Sale").at("ReceiptInformation").at("PrintMerchantReceipt"), json::value(merchantCopy));
  }
}

// A device setting that names an INPOS register wins over the counter's PAVO terminal, and the
// device's fiscalDeviceId passes into the choice.
TEST(CounterFiscal, TheRegisterTheDeviceSettingsNameComesFirst) {
  fiscal::DeviceFiscalSetting device;
  device.kind = "INPOS";
  device.bridgeUrl = "http://10.0.0.2:8790";
  device.fiscalDeviceId = "0192f5a0-0000-7000-8000-0000000000e1";
  fiscal::CounterFiscalSetting counter;
  counter.kind = "PAVO_REST";
  counter.host = "10.0.0.9";
  const auto choice = counterDriver(counter, device);
  EXPECT_EQ(choice.kind, fiscal::FiscalDriverKind::INPOS);
  EXPECT_EQ(choice.fiscalDeviceId, device.fiscalDeviceId);
  EXPECT_EQ(counterDriver(counter, fiscal::DeviceFiscalSetting{}).kind, fiscal::FiscalDriverKind::PAVO) << "without a register of its own";
}
