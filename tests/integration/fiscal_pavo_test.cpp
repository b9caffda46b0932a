// The Pavo driver against the development hub's simulated terminal, over signed requests on
// loopback: pairing, a sale with its receipt picture, a partial refund matched by item name, the
// Z report read back, and the customer question of large account collections.
#include "fiscal/pavo_driver.h"
#include "printing/png.h"
#include "support/devhub_fixture.h"
#include "support/map_host.h"
#include "sync/hub_requester.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::fiscal;
using kuvel::test::Device;
using kuvel::test::Hub;
namespace json = boost::json;
using domain::DeviceFailure;
using domain::DeviceResult;
using domain::FiscalSaleResult;

namespace {

// A counter whose Pavo terminal (an address on the store network; only the hub's simulator
// answers for it) is reached through its signed hub requests.
struct Counter {
  Hub& hub;
  Device device{hub, "POS"};
  SystemClock wall;
  // Signs each hub request with the device's private key and stamps it from the wall clock; device
  // is declared above, so its id and keys exist when this member is built.
  sync::HubRequester requester{hub.client, wall, device.id, *Ed25519Signer::fromPkcs8(device.keys.privatePkcs8)};
  test::MapHost disk;
  KeyValueStore storage{disk};
  // The terminal address is only passed along: every call the link makes goes to the hub's base
  // URL as a signed request through the requester, so the terminal is reached only through the
  // hub.
  PavoLink link{{"192.168.1.60", 4567}, [this](const std::string& method, const std::string& path, const std::string& body, HubAnswered done) {
                  requester.request(hub.base, method, path, body, std::move(done));
                }};
  std::vector<PavoDocument> documents;
  std::unique_ptr<PavoDriver> driver;

  // The key-value store is loaded and the disk settled before the driver is created on top of that
  // store.
  explicit Counter(Hub& h) : hub(h) {
    storage.load([] {});
    disk.settle();
    PavoDriverOptions options;
    // Asks for both copies; the sale test still expects no merchant picture, because the terminal
    // prints that copy itself.
    options.printOn = PavoPrintOn::BOTH;
    // Each receipt picture the driver reports is kept in order so the tests can count and decode
    // them.
    options.onDocument = [this](const PavoDocument& d) { documents.push_back(d); };
    driver = std::make_unique<PavoDriver>(link, storage, wall, std::move(options));
  }

  // Calls are asynchronous. call gets a callback that stores its answer. The loop then alternates
  // settling the disk and running at most one hub handler for up to 50 ms, for at most 1000 rounds
  // (about 50 s when idle), and throws if no answer arrived.
  template <class T, class Call> T run(Call call) {
    std::optional<T> result;
    call([&](T r) { result = std::move(r); });
    for (int i = 0; i < 1000 && !result; ++i) {
      disk.settle();
      hub.io.run_one_for(std::chrono::milliseconds(50));
    }
    if (!result) throw std::runtime_error("no answer");
    return std::move(*result);
  }
  PavoTextAnswer pair() {
    return run<PavoTextAnswer>([&](auto done) { link.pair(done); });
  }
  DeviceResult<FiscalSaleResult> sale(domain::FiscalSaleRequest request) {
    return run<DeviceResult<FiscalSaleResult>>([&](auto done) { driver->sale(std::move(request), done); });
  }
  DeviceResult<FiscalSaleResult> refund(domain::FiscalRefundRequest request) {
    return run<DeviceResult<FiscalSaleResult>>([&](auto done) { driver->refund(std::move(request), done); });
  }
};

// Quantities are in thousandths, so the total is unit times quantity over 1000: Ayran at 1000 for
// 2000 gives 1000 × 2000 / 1000 = 2000. The taxRateBp of 1000 on every row is what gives the Z's
// tax of 591 on 6500.
domain::SaleLine row(const std::string& name, std::int64_t quantityMilli, std::int64_t unitMinor) {
  domain::SaleLine line;
  line.name = name;
  line.quantityMilli = quantityMilli;
  line.unitPriceMinor = unitMinor;
  line.totalMinor = unitMinor * quantityMilli / 1000;
  line.taxRateBp = 1000;
  return line;
}

// A Lahmacun (45 ₺) and two Ayran (2 × 10 ₺): 55 ₺ by card and 10 ₺ in cash.
domain::FiscalSaleRequest lunch(const std::string& id) {
  domain::FiscalSaleRequest request;
  request.transactionId = id;
  request.lines = {row("Lahmacun", 1000, 4500), row("Ayran", 2000, 1000)};
  // Card 5500 plus cash 1000 equals the expected 6500, which is Lahmacun 4500 plus Ayran 2000.
  request.payments = {{PaymentType::CARD, std::nullopt, 5500}, {PaymentType::CASH, std::nullopt, 1000}};
  request.expectedTotalMinor = 6500;
  return request;
}

// Turns a device failure into an exception carrying its message, so a failed call stops the test
// instead of reading the wrong alternative.
const FiscalSaleResult& result(const DeviceResult<FiscalSaleResult>& answer) {
  if (const auto* failed = std::get_if<DeviceFailure>(&answer)) throw std::runtime_error(failed->message);
  return std::get<FiscalSaleResult>(answer);
}

} // namespace

TEST(FiscalPavo, ASaleOnThePairedTerminal) {
  Hub hub;
  Counter counter(hub);
  // Before pairing, the driver answers with a CANCELLED sale carrying a message rather than a
  // device failure, so result() does not throw.
  const auto unpaired = result(counter.sale(lunch("0192f5a0-de30-7000-8000-0000000000b1")));
  EXPECT_EQ(unpaired.outcome, "CANCELLED");
  EXPECT_EQ(unpaired.message, "Pavo bu hub ile eşleşmemiş; önce eşleştirin.");

  const auto paired = counter.pair();
  ASSERT_TRUE(paired.ok) << paired.text;
  EXPECT_TRUE(paired.text.starts_with("PAV86P"));

  const auto sale = result(counter.sale(lunch("0192f5a0-de30-7000-8000-0000000000b2")));
  ASSERT_EQ(sale.outcome, "APPROVED") << sale.message.value_or("");
  EXPECT_EQ(sale.totalMinor, 6500);
  EXPECT_TRUE(sale.receiptNo->starts_with("FIS"));
  // The serial the sale reports is the text the pairing returned.
  EXPECT_EQ(sale.deviceSerial, paired.text);
  EXPECT_EQ(sale.card->brand, "MASTERCARD");
  // The driver reports the paid totals cash first, the reverse of the order the request listed
  // them in.
  EXPECT_EQ(sale.paidByType, (std::vector<std::pair<PaymentType, std::int64_t>>{{PaymentType::CASH, 1000}, {PaymentType::CARD, 5500}}));

  ASSERT_EQ(counter.documents.size(), 1u);
  EXPECT_FALSE(counter.documents[0].merchantPng) << "the terminal prints the bank's copy itself";
  const auto png = base64Decode(counter.documents[0].customerPng);
  ASSERT_TRUE(png);
  // The customer receipt arrives as base64 PNG; decoding both layers checks that it is a
  // 384-pixel-wide picture.
  EXPECT_EQ(printing::decodePng(*png).width, 384u);

  // The same order number again (an answer lost on the way back) charges nothing new.
  const auto again = result(counter.sale(lunch("0192f5a0-de30-7000-8000-0000000000b2")));
  EXPECT_EQ(again.receiptNo, sale.receiptNo);
  // Only one row is stored on the hub for the two calls with the same transaction id.
  EXPECT_EQ(hub.count("SELECT COUNT(*) FROM pavo_sales"), 1);

  const auto z = counter.run<DeviceResult<PavoZReport>>([&](auto done) { counter.driver->createZReport(done); });
  const auto& totals = std::get<PavoZReport>(z);
  ASSERT_TRUE(totals.readBack);
  EXPECT_EQ(totals.totals.zNo, "1");
  EXPECT_EQ(totals.totals.totalSalesMinor, 6500);
  // Worked: 6500 × 10 / 110 = 590.9, rounded to 591.
  EXPECT_EQ(totals.totals.totalTaxMinor, 591); // 10 % inside 65 ₺
  EXPECT_EQ(totals.totals.receiptCount, 1);
}

TEST(FiscalPavo, APartialRefundMatchedByItemName) {
  Hub hub;
  Counter counter(hub);
  ASSERT_TRUE(counter.pair().ok);
  const std::string saleId = "0192f5a0-de30-7000-8000-0000000000c1";
  const auto sale = result(counter.sale(lunch(saleId)));
  ASSERT_TRUE(sale.approved());

  domain::FiscalRefundRequest refund;
  refund.transactionId = "0192f5a0-de30-7000-8000-0000000000c2";
  refund.originalTransactionId = saleId;
  // The refund names both the sale's transaction and its receipt; the line is matched to the sale
  // by item name alone.
  refund.originalReceiptNo = *sale.receiptNo;
  refund.lines = {row("Ayran", 2000, 1000)};
  refund.payments = {{PaymentType::CASH, std::nullopt, 2000}};
  const auto returned = result(counter.refund(refund));
  ASSERT_EQ(returned.outcome, "APPROVED") << returned.message.value_or("");
  EXPECT_EQ(returned.totalMinor, 2000);
  EXPECT_TRUE(returned.receiptNo->starts_with("IAD"));
  // lastOrderNo follows the refund's own transaction id, not the sale's.
  EXPECT_EQ(counter.driver->lastOrderNo(), refund.transactionId);

  refund.transactionId = "0192f5a0-de30-7000-8000-0000000000c3";
  // A fresh transaction id does not let the same Ayran be returned twice; the driver answers with
  // a message instead of a device failure.
  EXPECT_EQ(result(counter.refund(refund)).message, "\"Ayran\" Pavo'daki satışta bulunamadı ya da daha önce iade edilmiş.");

  // Found by receipt number alone; the untouched Lahmacun still goes back, as a partial return.
  refund.transactionId = "0192f5a0-de30-7000-8000-0000000000c4";
  refund.originalTransactionId.reset();
  refund.lines = {row("Lahmacun", 1000, 4500)};
  refund.payments = {{PaymentType::CARD, std::nullopt, 4500}};
  EXPECT_EQ(result(counter.refund(refund)).outcome, "APPROVED");
  // Two returns: the first Ayran refund and the Lahmacun; the refused second Ayran added no row.
  EXPECT_EQ(hub.count("SELECT COUNT(*) FROM pavo_sales WHERE kind = 'RETURN'"), 2);
}

TEST(FiscalPavo, CollectionsAbove750000AskForTheCustomer) {
  Hub hub;
  Counter counter(hub);
  ASSERT_TRUE(counter.pair().ok);
  // Each collection is a card payment tied to one document reference, sent through the driver's
  // collect call.
  const auto collect = [&](const std::string& id, std::int64_t amount) {
    PavoCollection collection{id, amount, PaymentType::CARD, {{"ADS-2026-000412", "2026-11-28"}}};
    return result(counter.run<DeviceResult<FiscalSaleResult>>([&](auto done) { counter.driver->collect(collection, done); }));
  };
  // The limit 750000 itself does not ask for the customer; 750001 and 800000 do, which gives the
  // count of two below.
  EXPECT_TRUE(collect("0192f5a0-de30-7000-8000-0000000000d1", 750000).approved());
  EXPECT_TRUE(collect("0192f5a0-de30-7000-8000-0000000000d2", 750001).approved());
  EXPECT_TRUE(collect("0192f5a0-de30-7000-8000-0000000000d3", 800000).approved());
  EXPECT_EQ(hub.count("SELECT COUNT(*) FROM pavo_sales WHERE kind = 'COLLECTION' AND json_extract(input, '$.AskCustomer') = 1"), 2);
  EXPECT_EQ(hub.count("SELECT COUNT(*) FROM pavo_sales WHERE orderNo = '0192f5a0-de30-7000-8000-0000000000d1' AND json_extract(input, '$.AskCustomer') = 0"), 1);
}
