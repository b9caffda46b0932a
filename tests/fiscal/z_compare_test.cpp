/*
 * Tests compareZ, which gathers the receipts across the checks that belong to one fiscal device
 * and Z and compares their count and total with the device's ZResult. The result is a status and a
 * difference. Receipts without a Z number are matched by the Z's time window and terminal serial,
 * and refund receipts count against the sales. The JSON readers and writers for results and
 * comparisons are checked to round-trip. The helpers below build receipts, spread them over two
 * checks and build ZResults.
 */
#include "fiscal/z_compare.h"

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::fiscal;
using kuvel::domain::Check;
using kuvel::domain::CheckReceipt;

namespace {

CheckReceipt receipt(const std::string& device, const std::string& zNo, std::int64_t total, const std::string& issuedAt = "2026-12-12T12:00:00.000Z",
                     std::optional<std::string> serial = std::nullopt) {
  CheckReceipt r;
  // The id mixes total, Z number and time so receipts differ; payments refer to receipts by this
  // id.
  r.id = "r-" + std::to_string(total) + zNo + issuedAt;
  r.fiscalDeviceId = device;
  r.zNo = zNo;
  r.totalMinor = total;
  r.issuedAt = issuedAt;
  r.deviceSerial = std::move(serial);
  return r;
}

std::vector<Check> checksWith(std::vector<CheckReceipt> receipts) {
  std::vector<Check> checks(2);
  // Alternating between two checks makes the comparison gather receipts across checks, not from
  // one.
  for (std::size_t i = 0; i < receipts.size(); ++i) checks[i % 2].receipts.push_back(receipts[i]);
  return checks;
}

ZResult z(const std::string& zNo, std::int64_t total, std::int64_t count) { return {zNo, total, total / 10, count, std::nullopt, std::nullopt, std::nullopt, std::nullopt}; }

TEST(CompareZ, StatusFromTotalsAndCounts) {
  // Ours: three receipts of Z 7 on f1 for 12000; one of another Z and one of another device do not count.
  const auto checks = checksWith({receipt("f1", "7", 5000), receipt("f1", "7", 4000), receipt("f1", "7", 3000), receipt("f1", "6", 999),
                                  receipt("f2", "7", 888)});
  struct Case {
    ZResult device;
    ZStatus status;
    std::int64_t difference;
  };
  // The difference is device minus ours: 12500 - 12000 = 500. A count gap alone is a mismatch with
  // difference 0. A device reporting zero against our 12000 is NoData with -12000.
  const Case cases[] = {
      {z("7", 12000, 3), ZStatus::Matched, 0},
      {z("7", 12000, 4), ZStatus::Mismatch, 0},
      {z("7", 12500, 3), ZStatus::Mismatch, 500},
      {z("7", 0, 0), ZStatus::NoData, -12000},
  };
  for (const auto& c : cases) {
    const auto comparison = compareZ(c.device, "f1", checks);
    EXPECT_EQ(comparison.status, c.status) << c.device.totalSalesMinor << " over " << c.device.receiptCount;
    EXPECT_EQ(comparison.ours, (ZSide{3, 12000}));
    EXPECT_EQ(comparison.device, (ZSide{c.device.receiptCount, c.device.totalSalesMinor}));
    EXPECT_EQ(comparison.differenceMinor, c.difference);
  }
  // A Z of nothing against nothing of ours is a match, not missing data.
  EXPECT_EQ(compareZ(z("8", 0, 0), "f1", checks).status, ZStatus::Matched);
}

TEST(CompareZ, ReceiptsWithoutZNumberMatchByTheZWindowAndSerial) {
  // Of these, only the two receipts inside the window with serial PAV1 or none are counted: 2000 +
  // 3000 = 5000 over 2 receipts.
  const auto checks = checksWith({receipt("f1", "", 1000, "2026-12-11T23:00:00.000Z"), // before the previous Z
                                  receipt("f1", "", 2000, "2026-12-12T09:00:00.000Z"),
                                  receipt("f1", "", 3000, "2026-12-12T20:00:00.000Z", "PAV1"),
                                  receipt("f1", "", 4000, "2026-12-12T21:00:00.000Z", "PAV2"), // another terminal
                                  receipt("f1", "", 5000, "2026-12-12T23:30:00.000Z")}); // after this Z
  ZResult pavo = z("41", 5000, 2);
  pavo.deviceSerial = "PAV1";
  pavo.from = "2026-12-12T00:00:00.000Z";
  pavo.to = "2026-12-12T23:00:00.000Z";
  const auto comparison = compareZ(pavo, "f1", checks);
  EXPECT_EQ(comparison.status, ZStatus::Matched);
  EXPECT_EQ(comparison.ours, (ZSide{2, 5000}));

  // Without a window nothing unnumbered matches; a serial given by the caller wins over the Z's.
  ZResult noWindow = pavo;
  noWindow.to.reset();
  EXPECT_EQ(compareZ(noWindow, "f1", checks).ours, (ZSide{0, 0}));
  // With PAV2 given, the unserialled receipt and the PAV2 one count: 2000 + 4000 = 6000.
  EXPECT_EQ(compareZ(pavo, "f1", checks, std::string("PAV2")).ours, (ZSide{2, 6000}));
}

TEST(CompareZ, ARefundsReceiptTakesItsDocumentAndAmountOff) {
  // Two sales on Z 9, one of them partly refunded on the same Z: the register's Z is net of it.
  Check check;
  check.receipts = {receipt("f1", "9", 5000), receipt("f1", "9", 3000), receipt("f1", "9", 1200)};
  for (const auto& [id, direction] : {std::pair{0, PaymentDirection::CHARGE}, {1, PaymentDirection::CHARGE}, {2, PaymentDirection::REFUND}}) {
    domain::CheckPayment payment;
    payment.id = "p" + std::to_string(id);
    payment.direction = direction;
    payment.receiptId = check.receipts[static_cast<std::size_t>(id)].id;
    check.payments.push_back(payment);
  }
  const std::vector<Check> checks{check};
  // Net of the refund: two sales less one refund is 1 receipt, and 5000 + 3000 - 1200 = 6800.
  EXPECT_EQ(compareZ(z("9", 6800, 1), "f1", checks).status, ZStatus::Matched);
  EXPECT_EQ(compareZ(z("9", 6800, 1), "f1", checks).ours, (ZSide{1, 6800}));
  EXPECT_EQ(compareZ(z("9", 8000, 2), "f1", checks).status, ZStatus::Mismatch) << "a Z that ignored the refund";
}

TEST(CompareZ, ResultAndComparisonSurviveTheirJson) {
  ZResult result = z("12", 12000, 3);
  result.deviceSerial = "AB123";
  result.raw = boost::json::object{{"vendor", "x"}};
  EXPECT_EQ(readZResult(zResultJson(result)), result);
  // A result carrying only a zNo does not read back.
  EXPECT_EQ(readZResult(boost::json::object{{"zNo", "1"}}), std::nullopt);
  const auto comparison = compareZ(result, "f1", {});
  const auto json = zComparisonJson(comparison);
  // Against no checks of ours a 12000 Z is a mismatch, written in upper case.
  EXPECT_EQ(json.at("status"), "MISMATCH");
  EXPECT_EQ(readZComparison(json), comparison);
}

} // namespace
