/*
 * Tests Projection, which applies feed items in store-sequence order from a cursor. An item past
 * the next expected position is held back, and the missing run is reported as a gap until it
 * arrives. A skip item moves the cursor without applying anything, and an item at or below the
 * cursor is dropped, so a copy is never applied twice. Listeners added with onChange receive the
 * ids of the checks changed by each receive or reset. A Feed builds CHECK_OPENED items that differ
 * only in store sequence and check id.
 */
#include "sync/projection.h"

#include "events/event_factory.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

using namespace kuvel;
using namespace kuvel::sync;

namespace {

const char* kOpen = R"({"businessDate":"2026-12-12","displayNumber":7,"channel":"POS","serviceType":"TAKEAWAY","paymentTiming":"POSTPAY","currencyCode":"TRY","catalogVersion":3})";

struct Feed {
  SimulatedTime time;
  // Every item comes from one factory sharing one simulated clock; open gives an event item with
  // no third value, while a skip item has no event and carries where its skipped run starts as its
  // third value.
  events::EventFactory factory{{"t", "s", "pos-1"}, 0, time};
  FeedItem open(std::int64_t storeSeq, const std::string& checkId) {
    return {storeSeq, factory.create(checkId, "CHECK_OPENED", boost::json::parse(kOpen).as_object()), std::nullopt};
  }
};

struct Told {
  std::vector<std::vector<std::string>> batches;
  // Each notification is kept as one batch, so the tests can check both which ids were reported
  // and how they were grouped.
  Projection::Listener listener() {
    return [this](const std::vector<std::string>& ids) { batches.push_back(ids); };
  }
};

} // namespace

TEST(Projection, AppliesInStoreOrderHoldingBackEarlyEvents) {
  Feed feed;
  Projection projection;
  Told told;
  projection.onChange(told.listener());
  ASSERT_TRUE(projection.restore(5, {}));

  // The cursor starts at 5. Item 6 applies at once, but 8 must wait because 7 is missing, which
  // gives the single gap {7, 7}.
  projection.receive({feed.open(8, "c1"), feed.open(6, "c2")});
  EXPECT_EQ(projection.cursor(), 6);
  EXPECT_EQ(projection.gaps(), (std::vector<Projection::Gap>{{7, 7}}));
  EXPECT_NE(projection.get("c2"), nullptr);
  EXPECT_EQ(projection.get("c1"), nullptr) << "8 waits for 7";

  // Filling the gap lets 7 apply and then the held 8 apply in the same call, so the cursor jumps
  // from 6 to 8.
  projection.receive({feed.open(7, "c1")});
  EXPECT_EQ(projection.cursor(), 8);
  EXPECT_TRUE(projection.gaps().empty());
  // 7 opened c1 and 8, applied after it, tried to open it again.
  EXPECT_EQ(projection.errors(), (std::vector<Projection::Error>{{8, "CHECK_ALREADY_OPENED"}}));
  // One notification comes per receive that changed checks, so c1 is reported once even though two
  // items in that call touched it.
  EXPECT_EQ(told.batches, (std::vector<std::vector<std::string>>{{"c2"}, {"c1"}}));
}

TEST(Projection, SkipsAndDuplicatesMoveTheCursorWithoutApplyingTwice) {
  Feed feed;
  Projection projection;
  ASSERT_TRUE(projection.restore(6, {}));
  // A skip starting at 7 follows the cursor of 6 directly, so it covers 7 through 10 and moves the
  // cursor to 10 with no check created.
  projection.receive({{10, std::nullopt, 7}});
  EXPECT_EQ(projection.cursor(), 10);
  EXPECT_TRUE(projection.all().empty());

  const auto item = feed.open(11, "c1");
  // Copies within one batch and across batches land at or below the cursor once 11 applies, so
  // they are dropped rather than refused.
  projection.receive({item, item});
  projection.receive({item});
  EXPECT_EQ(projection.cursor(), 11);
  EXPECT_TRUE(projection.errors().empty()) << "a second copy would have been refused as a second opening";
}

TEST(Projection, LongSkipsMoveTheCursorAtOnceAndAnItemFarBeyondItIsRefused) {
  Feed feed;
  Projection projection;
  // A skip reaching 5,000,000,000 is refused outright, leaving both the cursor and the gap list
  // unchanged.
  projection.receive({{5'000'000'000, std::nullopt, 1}});
  EXPECT_EQ(projection.cursor(), 0) << "refused, not walked position by position";
  EXPECT_TRUE(projection.gaps().empty()) << "and not waited for";

  // A skip over a store's busy week, with runs arriving out of order around it.
  projection.receive({feed.open(2'000'002, "c2"), {2'000'000, std::nullopt, 2}, {2'000'001, std::nullopt, 2'000'001}});
  // All three runs wait behind the missing position 1, and they are reported as the one gap {1, 1}
  // rather than position by position.
  EXPECT_EQ(projection.cursor(), 0);
  EXPECT_EQ(projection.gaps(), (std::vector<Projection::Gap>{{1, 1}}));
  projection.receive({feed.open(1, "c1")});
  EXPECT_EQ(projection.cursor(), 2'000'002);
  EXPECT_NE(projection.get("c1"), nullptr);
  EXPECT_NE(projection.get("c2"), nullptr);
}

TEST(Projection, RestoreOnlyIntoAnEmptyProjectionAndResetEmptiesIt) {
  Feed feed;
  Projection projection;
  Told told;
  projection.receive({feed.open(1, "c1")});
  EXPECT_FALSE(projection.restore(40, {}));
  EXPECT_EQ(projection.cursor(), 1);
  projection.receive({feed.open(2, "c1")});
  ASSERT_EQ(projection.errors().size(), 1u) << "a check opened twice";

  const auto remove = projection.onChange(told.listener());
  // Reset reports the check it drops, here c1, to every listener, and it empties the error list
  // along with the cursor.
  projection.reset();
  EXPECT_EQ(projection.cursor(), 0);
  EXPECT_TRUE(projection.all().empty());
  EXPECT_TRUE(projection.errors().empty()) << "refusals of the replaced order go with it";
  EXPECT_EQ(told.batches, (std::vector<std::vector<std::string>>{{"c1"}}));
  remove();
  projection.receive({feed.open(1, "c9")});
  EXPECT_EQ(told.batches.size(), 1u) << "a removed listener hears nothing";
}
