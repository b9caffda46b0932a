// The kiosk runtime on simulated time and a map for a disk: numbering alone and linked, what it
// remembers across a restart, where its outbox lives, and the stand-in fiscal device's wait.
#include "base/base64.h"
#include "base/ed25519.h"
#include "catalog/fallback_catalog.h"
#include "fiscal/cash_only_device.h"
#include "runtime/kiosk_runtime.h"
#include "support/map_host.h"

#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

using namespace kuvel;
using namespace kuvel::runtime;
using namespace std::chrono_literals;

namespace {

// The id is also part of that kiosk's disk keys, as kiosk:<id>:.
constexpr const char* kLinkedId = "0192f5a0-0000-7000-8000-00000000beef";

// Simulated time is passed twice in KioskServices. The MapHost disk is loaded into the store
// before any runtime exists, and start() can be called again to restart over the same disk.
struct Kiosk {
  SimulatedTime time{std::chrono::sys_days{std::chrono::year{2026} / 3 / 10} + 12h};
  test::MapHost host;
  KeyValueStore store{host};
  boost::asio::io_context io; // a linked kiosk's hub is a closed port on loopback
  HttpClient http{io};
  std::unique_ptr<KioskRuntime> runtime;

  // The disk contents are set before load() so the store sees them, and settle() completes the
  // load.
  explicit Kiosk(std::map<std::string, std::string> disk = {}) {
    host.disk = std::move(disk);
    store.load([] {});
    host.settle();
  }

  // A kiosk linked to a hub that is not there (the upload loop is not started).
  static KioskEnv linkedEnv() {
    KioskEnv env;
    // The hub URL ends in a slash, which hubUrl() later returns without. The key is a freshly
    // generated Ed25519 private key in URL-safe base64.
    env.device = {"http://127.0.0.1:9/", "tenant-demo", std::string(fallback::storeId), kLinkedId,
                  base64UrlEncode(generateEd25519().privatePkcs8), ""};
    return env;
  }

  KioskRuntime& start(KioskEnv env = {}) {
    // reset() destroys the previous runtime before the new one is built over the same host and
    // store.
    runtime.reset();
    runtime = std::make_unique<KioskRuntime>(KioskServices{host, store, http, time, time}, std::move(env));
    host.settle();
    return *runtime;
  }

  // Adds one cheeseburger and asks for cash. It then pumps the host and the io_context in 10 ms
  // slices, up to 500 rounds, until the callback answers. restart() is needed each round because
  // run_for leaves the io_context stopped once it runs out of work.
  sync::CashRequest orderForCounter() {
    domain::OrderItemInput burger;
    burger.productId = fallback::cheeseburgerId;
    burger.quantity = 1;
    EXPECT_TRUE(runtime->session().add(burger).ok);
    std::optional<sync::CashRequest> answer;
    runtime->session().requestCashPayment([&](sync::CashRequest r) { answer = std::move(r); });
    for (int i = 0; i < 500 && !answer; ++i) {
      host.settle();
      io.restart();
      io.run_for(10ms);
    }
    host.settle();
    EXPECT_TRUE(answer && answer->ok) << (answer ? answer->message : "no answer");
    // A missing or failed answer has already been flagged, so an empty CashRequest just lets the
    // test go on.
    return answer.value_or(sync::CashRequest{});
  }

  std::optional<std::string> disk(const std::string& key) const {
    const auto found = host.disk.find(key);
    // nullopt means the key was never written.
    return found == host.disk.end() ? std::nullopt : std::optional(found->second);
  }
};

TEST(KioskRuntime, AKioskWithoutAHubNumbersFrom100RemembersEachNumberAndKeepsItsOutboxInMemory) {
  Kiosk k;
  auto& alone = k.start();
  EXPECT_FALSE(alone.linked());
  // An unlinked kiosk reports a null mode.
  EXPECT_EQ(alone.linkStatus().at("mode"), nullptr);

  EXPECT_EQ(k.orderForCounter().displayNumber, 100);
  // Each number is written at once, under the kiosk-1 prefix that an unlinked kiosk uses.
  EXPECT_EQ(k.disk("kiosk:kiosk-1:lastDisplayNumber"), "100");
  EXPECT_EQ(k.orderForCounter().displayNumber, 101);
  EXPECT_EQ(k.disk("kiosk:kiosk-1:lastDisplayNumber"), "101");

  const auto& entries = alone.outbox().entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_FALSE(k.disk("kiosk:kiosk-1:outbox:1")) << "alone, the outbox is never written";
  // The device sequence of the last outbox event is persisted even though the outbox itself is
  // not.
  const auto lastSeq = entries.back().event.envelope().deviceSeq;
  EXPECT_EQ(k.disk("kiosk:kiosk-1:lastDeviceSeq"), std::to_string(lastSeq));

  // Starting again over the same disk models a restart.
  auto& restarted = k.start();
  EXPECT_EQ(restarted.outbox().pendingCount(), 0u) << "what was in memory is gone";
  EXPECT_EQ(k.orderForCounter().displayNumber, 102) << "the remembered number carries on";
  EXPECT_EQ(restarted.outbox().entries().front().event.envelope().deviceSeq, lastSeq + 1) << "and so does the device sequence";
}

TEST(KioskRuntime, ALinkedKioskThatFallsBackTo905RemembersItAndKeepsItsOutboxOnDisk) {
  const std::string keys = std::string("kiosk:") + kLinkedId + ":";
  // 904 is stored in advance, so the next number shows counting resumes from disk.
  Kiosk k({{keys + "lastDisplayNumber", "904"}});
  auto& linked = k.start(Kiosk::linkedEnv());
  ASSERT_TRUE(linked.linked());
  EXPECT_EQ(linked.hubUrl(), "http://127.0.0.1:9");

  EXPECT_EQ(k.orderForCounter().displayNumber, 905) << "no hub number: the linked range 900-919";
  EXPECT_EQ(k.disk(keys + "lastDisplayNumber"), "905");
  EXPECT_TRUE(k.disk(keys + "outbox:1")) << "linked, the outbox is on disk";
}

TEST(KioskRuntime, AKioskWithUnreadableKeyDoesNotStart) {
  Kiosk k;
  auto env = Kiosk::linkedEnv();
  // With this text in place of the generated key, start() throws RuntimeStartError instead of
  // producing a runtime.
  env.device.deviceKey = "bm90LWEta2V5";
  EXPECT_THROW(k.start(env), RuntimeStartError);
}

TEST(KioskRuntime, TheStandInFiscalDeviceAnswersASale2500MsAfterItCompletes) {
  Kiosk k;
  auto& kiosk = k.start();
  domain::OrderItemInput burger;
  burger.productId = fallback::cheeseburgerId;
  burger.quantity = 1;
  kiosk.session().add(burger);

  std::optional<sync::KioskPayment> paid;
  kiosk.session().payByCard(PaymentType::CASH, std::nullopt, [&](sync::KioskPayment p) { paid = std::move(p); });
  k.host.settle();
  // At 2499 ms of simulated time there is still no answer. The next millisecond completes the 2500
  // ms wait, so settle() alone never answers.
  k.time.advance(2499ms);
  k.host.settle();
  EXPECT_FALSE(paid) << "the guest still waits";
  k.time.advance(1ms);
  k.host.settle();
  ASSERT_TRUE(paid);
  EXPECT_TRUE(paid->outcome.ok) << paid->outcome.message;
  EXPECT_EQ(paid->displayNumber, 100);

  // With no register behind it, the stand-in takes no card.
  kiosk.session().add(burger);
  std::optional<sync::KioskPayment> card;
  // A CARD request is refused right after settle(), with no wait.
  kiosk.session().payByCard(PaymentType::CARD, std::nullopt, [&](sync::KioskPayment p) { card = std::move(p); });
  k.host.settle();
  ASSERT_TRUE(card);
  EXPECT_FALSE(card->outcome.ok);
  EXPECT_EQ(card->outcome.message, fiscal::kNoRegisterForCards);
}

} // namespace
