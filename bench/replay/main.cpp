// bench_replay: replays a generated month of a busy store (1,000,000 events over 60,000 checks)
// from the JSON texts of feed items, and holds 10,000 ordinary checks at once. Each event takes the
// receiving path: parse, the event contract, the carried envelope, applyEventInPlace on the store's
// check. Times are the best of several rounds; the replay must close every check and apply every
// event, or the figures are not printed.
// Goals: parse + contract + apply at most 2.5 × parsing alone; at least 500,000 events per second;
// at most 100 MB for the 10,000 checks.
#include "domain/apply_event.h"
#include "events/contract.h"

#include <boost/json/parse.hpp>
#include <boost/json/value_to.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace json = boost::json;
using kuvel::domain::Check;

namespace {

std::string line(const std::string& id, std::int64_t price, const char* name) {
  return R"({"id":")" + id + R"(","parentLineId":null,"lineType":"PRODUCT","productId":"p-42","modifierGroupId":null,"modifierId":null,)"
         R"("modifierAction":null,"name":")" + name + R"(","shortName":"Köfte","quantityMilli":1000,"unitPriceMinor":)" +
         std::to_string(price) + R"(,"taxCategoryCode":"KDV10","taxRateBp":1000,"kitchenRouteCode":"GRILL","note":null,"allocationWeightMinor":null})";
}

// The life of one ordinary check: 16 events, 17 when a line is voided before the round.
std::vector<std::string> checkLife(std::size_t n) {
  const std::string c = "0193b2c0-0000-7000-8000-" + std::to_string(100000000000 + n);
  const bool voids = n % 3 != 0;
  const std::size_t first = 1 + n % 3;
  std::int64_t total = static_cast<std::int64_t>(first) * 28500 + (voids ? 0 : 4500) - 500;
  std::vector<std::pair<std::string, std::string>> steps;
  steps.emplace_back("CHECK_OPENED", R"({"businessDate":"2026-12-12","displayNumber":)" + std::to_string(n % 1000) +
                                         R"(,"channel":"POS","serviceType":"DINE_IN","paymentTiming":"POSTPAY","currencyCode":"TRY","catalogVersion":12,"tableId":"t-4"})");
  std::string lines, roundLines;
  for (std::size_t i = 0; i < first; ++i) {
    lines += (i ? "," : "") + line(c + "-l" + std::to_string(i), 28500, "Izgara Köfte Porsiyon");
    roundLines += (i ? "," : "") + ("\"" + c + "-l" + std::to_string(i) + "\"");
  }
  steps.emplace_back("LINES_ADDED", R"({"lines":[)" + lines + "]}");
  steps.emplace_back("LINES_ADDED", R"({"lines":[)" + line(c + "-x", 4500, "Ayran") + "]}");
  if (voids) steps.emplace_back("LINE_VOIDED", R"({"lineId":")" + c + R"(-x","reasonCode":"WRONG"})");
  else roundLines += ",\"" + c + "-x\"";
  steps.emplace_back("ROUND_SENT", R"({"roundId":")" + c + R"(-r","roundNo":1,"lineIds":[)" + roundLines + R"(],"tickets":[{"ticketId":")" + c +
                                       R"(-k","stationId":"grill","lineIds":[)" + roundLines + "]}]}");
  steps.emplace_back("KITCHEN_TICKET_STARTED", R"({"ticketId":")" + c + R"(-k"})");
  steps.emplace_back("KITCHEN_NOTE_SENT", R"({"noteId":")" + c + R"(-n","text":"acele lütfen"})");
  steps.emplace_back("KITCHEN_TICKET_READY", R"({"ticketId":")" + c + R"(-k"})");
  steps.emplace_back("FULFILLMENT_COMPLETED", R"({"auto":false})");
  steps.emplace_back("TABLE_NOTE_SET", R"({"note":"cam kenarı"})");
  steps.emplace_back("CUSTOMER_ATTACHED", R"({"customerId":"cu-)" + std::to_string(n % 5000) + R"(","name":"Ayşe Yılmaz","phone":"05321234567"})");
  steps.emplace_back("ADJUSTMENT_APPLIED", R"({"adjustmentId":")" + c + R"(-a","adjustmentType":"DISCOUNT","amountMinor":500,"reasonCode":"CAMPAIGN"})");
  steps.emplace_back("PAYMENT_STARTED", R"({"paymentId":")" + c + R"(-p","paymentMethodId":"card","paymentType":"CARD","amountMinor":)" +
                                            std::to_string(total) + "}");
  steps.emplace_back("PAYMENT_CAPTURED", R"({"paymentId":")" + c + R"(-p","card":{"brand":"VISA","maskedPan":"454360******1234","authCode":"A1B2C3"}})");
  steps.emplace_back("FISCAL_RECEIPT_ISSUED", R"({"receiptId":")" + c + R"(-rc","fiscalDeviceId":"f-1","receiptNo":"0042","zNo":"0007","totalMinor":)" +
                                                  std::to_string(total) + R"(,"paymentIds":[")" + c + R"(-p"]})");
  steps.emplace_back("LOYALTY_POINTS", R"({"customerId":"cu-)" + std::to_string(n % 5000) + R"(","kind":"EARN","points":12})");
  steps.emplace_back("CHECK_CLOSED", "{}");

  std::vector<std::string> texts;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    char head[512];
    std::snprintf(head, sizeof head,
                  R"({"id":"%s-e%zu","checkId":"%s","tenantId":"tenant-1","storeId":"store-1","deviceId":"pos-%zu","deviceSeq":%zu,)"
                  R"("storeSeq":%zu,"hlc":"17650000%05zu-%05zu-pos-%zu","occurredAt":"2026-12-12T12:%02zu:%02zu.000Z","userId":"user-3",)"
                  R"("schemaVersion":1,"type":"%s","payload":)",
                  c.c_str(), i, c.c_str(), n % 4, n * 20 + i + 1, n * 20 + i + 1, n % 100000, i, n % 4, i, n % 60, steps[i].first.c_str());
    texts.push_back(head + steps[i].second + "}");
  }
  return texts;
}

// Store order: a hundred checks open at a time, their events interleaved.
std::vector<std::string> storeMonth(std::size_t checks) {
  std::vector<std::string> events;
  for (std::size_t group = 0; group < checks; group += 100) {
    std::vector<std::vector<std::string>> lives;
    for (std::size_t n = group; n < std::min(checks, group + 100); ++n) lives.push_back(checkLife(n));
    for (std::size_t step = 0; step < 17; ++step)
      for (auto& life : lives)
        if (step < life.size()) events.push_back(std::move(life[step]));
  }
  return events;
}

void apply(std::unordered_map<std::string, Check>& checks, json::value value) {
  auto validation = kuvel::events::validateEvent(std::move(value));
  if (!validation.valid()) throw std::runtime_error("invalid event: " + validation.problems.front().path + " " + validation.problems.front().message);
  const auto envelope = kuvel::events::carriedEnvelope(std::move(validation.carried));
  auto found = checks.find(envelope.checkId);
  if (found == checks.end()) checks.emplace(envelope.checkId, kuvel::domain::applyEvent(nullptr, envelope));
  else kuvel::domain::applyEventInPlace(found->second, envelope);
}

template <class Work> double secondsFor(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The two timed works, kept out of line so that an instruction profile shows each apart.
[[gnu::noinline]] std::size_t parseAll(const std::vector<std::string>& events) {
  std::size_t parsed = 0;
  for (const auto& text : events) parsed += json::parse(text).is_object();
  return parsed;
}

[[gnu::noinline]] void replayAll(const std::vector<std::string>& events, std::unordered_map<std::string, Check>& checks) {
  for (const auto& text : events) apply(checks, json::parse(text));
}

long residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 10, '\n');
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  // bench_replay [checks [rounds]]: a smaller month and fewer rounds suit an instruction profile.
  const std::size_t checkCount = argc > 1 ? std::stoul(argv[1]) : 60'000;
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 5;

  // Memory first, on a quiet heap: 10,000 ordinary checks held at once.
  double heldMiB = 0;
  {
    const long before = residentKiB();
    std::unordered_map<std::string, Check> held;
    for (std::size_t n = 0; n < 10'000; ++n)
      for (const auto& text : checkLife(1'000'000 + n)) apply(held, json::parse(text));
    heldMiB = static_cast<double>(residentKiB() - before) / 1024.0;
  }

  const auto events = storeMonth(checkCount);
  // Best of several rounds, each timing parsing alone and then the whole replay into an empty store.
  double parseOnly = 1e9;
  double replay = 1e9;
  std::size_t closed = 0;
  std::size_t applied = 0;
  for (int round = 0; round < rounds; ++round) {
    std::size_t parsed = 0;
    parseOnly = std::min(parseOnly, secondsFor([&] { parsed = parseAll(events); }));
    if (parsed != events.size()) return 1;
    std::unordered_map<std::string, Check> checks;
    checks.reserve(checkCount);
    replay = std::min(replay, secondsFor([&] { replayAll(events, checks); }));
    closed = std::count_if(checks.begin(), checks.end(), [](const auto& c) { return c.second.status == kuvel::CheckStatus::CLOSED; });
    applied = 0;
    for (const auto& [id, check] : checks) applied += static_cast<std::size_t>(check.eventCount);
  }
  if (closed != checkCount || applied != events.size()) {
    std::printf("replay went wrong: %zu of %zu checks closed, %zu of %zu events applied\n", closed, checkCount, applied, events.size());
    return 1;
  }
  std::printf("events:                      %zu over %zu checks\n", events.size(), checkCount);
  std::printf("(a) parse only:              %.3f s\n", parseOnly);
  std::printf("(b) parse, contract, apply:  %.3f s\n", replay);
  std::printf("ratio (b)/(a):               %.2f   (goal: at most 2.5)\n", replay / parseOnly);
  std::printf("events per second:           %.0f   (goal: at least 500000)\n", events.size() / replay);
  std::printf("10,000 checks held:          %.1f MB   (goal: at most 100 MB)\n", heldMiB * 1.048576);
  return 0;
}
