// bench_events: validates a generated store month of events (1,000,000 texts) and compares the
// cost with parsing alone. Goal: validation adds at most 50 % to parsing.
#include "events/contract.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace json = boost::json;

namespace {

// Every envelope field is derived from n: deviceSeq and storeSeq are both n+1, and the device
// cycles from pos-0 to pos-3. For example, n = 7 comes from pos-3 with sequence 8.
std::string envelope(std::size_t n, const char* type, const std::string& payload) {
  char head[400];
  std::snprintf(head, sizeof head,
                R"({"id":"0193b2c0-%04zx-7000-8000-%012zx","checkId":"0193b2c0-0000-7000-8000-%012zx","tenantId":"tenant-1","storeId":"store-1",)"
                R"("deviceId":"pos-%zu","deviceSeq":%zu,"storeSeq":%zu,"hlc":"17650000%05zu-00000-pos-%zu","occurredAt":"2026-12-%02zuT12:%02zu:00.000Z",)"
                R"("userId":"user-3","schemaVersion":1,"type":"%s","payload":)",
                n % 0xffff, n, n / 6, n % 4, n + 1, n + 1, n % 100000, n % 4, 1 + n % 28, n % 60, type);
  // The header ends at "payload":, so appending the payload and one brace closes the object.
  return head + payload + "}";
}

std::string line(std::size_t n) {
  // Adding the number to 100,000,000,000 keeps the line id at twelve digits. Callers pass n·10+i
  // with i below 4, so lines of different events never share an id.
  return R"({"id":"0193b2c0-0000-7000-9000-)" + std::to_string(100000000000 + n) +
         R"(","parentLineId":null,"lineType":"PRODUCT","productId":"p-42","modifierGroupId":null,"modifierId":null,"modifierAction":null,)"
         R"("name":"Izgara Köfte Porsiyon","shortName":"Köfte","quantityMilli":1000,"unitPriceMinor":28500,"taxCategoryCode":"KDV10",)"
         R"("taxRateBp":1000,"kitchenRouteCode":"GRILL","note":null,"allocationWeightMinor":null})";
}

// The mix of a busy month: a check opens, gets lines, a round, a payment and closes.
std::vector<std::string> storeMonth(std::size_t count) {
  std::vector<std::string> events;
  events.reserve(count);
  std::mt19937 random(7);
  // The loop stops as soon as `count` events exist, so a count that is not a multiple of 7 ends
  // partway through a check's cycle. For example, 10 events give one full cycle and three more.
  for (std::size_t n = 0; events.size() < count; ++n) {
    switch (n % 7) {
    case 0:
      events.push_back(envelope(n, "CHECK_OPENED", R"({"businessDate":"2026-12-12","displayNumber":)" + std::to_string(n % 1000) +
                                                      R"(,"channel":"POS","serviceType":"DINE_IN","paymentTiming":"POSTPAY","currencyCode":"TRY","catalogVersion":12,"tableId":"t-4"})"));
      break;
    case 1: {
      std::string lines = R"({"lines":[)";
      // This local count shadows the parameter. The seeded generator gives 1 to 4 lines per
      // LINES_ADDED event, the same on every run.
      const int count = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < count; ++i) lines += (i ? "," : "") + line(n * 10 + i);
      events.push_back(envelope(n, "LINES_ADDED", lines + "]}"));
      break;
    }
    case 2:
      events.push_back(envelope(n, "ROUND_SENT", R"({"roundId":"r-)" + std::to_string(n) + R"(","roundNo":1,"lineIds":["l-1","l-2"],"tickets":[{"ticketId":"k-1","stationId":"grill","lineIds":["l-1","l-2"]}]})"));
      break;
    case 3:
      events.push_back(envelope(n, "PAYMENT_STARTED", R"({"paymentId":"pay-)" + std::to_string(n) + R"(","paymentMethodId":"card","paymentType":"CARD","amountMinor":57000})"));
      break;
    case 4:
      events.push_back(envelope(n, "PAYMENT_CAPTURED", R"({"paymentId":"pay-)" + std::to_string(n) + R"(","card":{"brand":"VISA","maskedPan":"454360******1234","authCode":"A1B2C3"}})"));
      break;
    case 5:
      events.push_back(envelope(n, "FISCAL_RECEIPT_ISSUED", R"({"receiptId":"rc-1","fiscalDeviceId":"f-1","receiptNo":"0042","zNo":"0007","totalMinor":57000,"paymentIds":["pay-1"]})"));
      break;
    default:
      events.push_back(envelope(n, "CHECK_CLOSED", "{}"));
    }
  }
  return events;
}

template <class Work> double secondsFor(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
  // An optional argument sets the number of events. std::stoul throws on text that is not a
  // number.
  const auto events = storeMonth(argc > 1 ? std::stoul(argv[1]) : 1'000'000);
  std::size_t valid = 0;
  std::size_t parsed = 0;
  // Warm up once so both passes see the same caches and allocator state.
  for (std::size_t i = 0; i < std::min<std::size_t>(10'000, events.size()); ++i) valid += kuvel::events::validateEvent(json::parse(events[i])).valid();
  // The count is reset after the warm-up, so only the timed rounds feed the final check.
  valid = 0;
  // Each pass three times, interleaved, keeping the fastest: the figure of a quiet machine.
  double parseOnly = 1e9;
  double parseAndValidate = 1e9;
  for (int round = 0; round < 3; ++round) {
    // Both counters restart each round, so after the loop they hold the last round's totals.
    parsed = 0;
    valid = 0;
    parseOnly = std::min(parseOnly, secondsFor([&] {
      for (const auto& text : events) parsed += json::parse(text).is_object();
    }));
    parseAndValidate = std::min(parseAndValidate, secondsFor([&] {
      for (const auto& text : events) valid += kuvel::events::validateEvent(json::parse(text)).valid();
    }));
  }
  // Every text must parse to an object and pass the contract, so that both passes time the same
  // complete work.
  if (valid != events.size() || parsed != events.size()) {
    std::printf("generated events failed the contract: %zu of %zu valid\n", valid, events.size());
    return 1;
  }
  // This is the extra cost as a fraction of parsing: parsing in 2.0 s and both passes in 2.6 s
  // gives 0.30, printed as 30 %.
  const double added = (parseAndValidate - parseOnly) / parseOnly;
  std::printf("events:                  %zu\n", events.size());
  std::printf("parse only:              %.0f events/s\n", events.size() / parseOnly);
  std::printf("parse and validate:      %.0f events/s\n", events.size() / parseAndValidate);
  std::printf("validation adds:         %.0f %% to parsing   (goal: at most 50 %%)\n", added * 100);
  return 0;
}
