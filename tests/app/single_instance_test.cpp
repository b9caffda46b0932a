/*
 * Tests the single-instance guard. The first acquire of a runtime folder wins, and a later one is
 * refused and hands over to the holder's callback. The claim lapses once the holder is destroyed.
 * privateFolder accepts only a real directory of this user and narrows it to owner_all. An empty
 * path lets every start run, and HandOverSlot keeps a hand-over that arrives before its receiver.
 */
#include "app/single_instance.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include <unistd.h>

using namespace kuvel::app;

TEST(SingleInstance, ASecondStartHandsOverToTheFirst) {
  kuvel::test::TempFolder runtime;
  std::promise<void> handedOver;
  SingleInstance first(runtime.path());
  // The callback is what a later start's hand-over reaches; the promise lets the test wait for it
  // however it is delivered.
  ASSERT_TRUE(first.acquire([&] { handedOver.set_value(); }));

  SingleInstance second(runtime.path());
  // A refused acquire must never call the callback it was given; FAIL inside it would mark the
  // test failed.
  EXPECT_FALSE(second.acquire([] { FAIL() << "the second start must not take over"; }));
  second.handOver();
  EXPECT_EQ(handedOver.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(SingleInstance, TheNextStartTakesOverOnceTheFirstHasEnded) {
  kuvel::test::TempFolder runtime;
  {
    SingleInstance first(runtime.path());
    ASSERT_TRUE(first.acquire([] {}));
  }
  // The scope above destroyed first, so this acquire succeeding shows the claim is released on
  // destruction.
  SingleInstance next(runtime.path());
  EXPECT_TRUE(next.acquire([] {}));
}

TEST(SingleInstance, TheFallbackFolderMustBeAPrivateFolderOfThisUser) {
  kuvel::test::TempFolder tmp;
  const auto fresh = tmp.path() / "fresh";
  ASSERT_EQ(SingleInstance::privateFolder(fresh), fresh);
  EXPECT_EQ(std::filesystem::status(fresh).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);

  const auto loose = tmp.path() / "loose";
  std::filesystem::create_directory(loose);
  // perms::all opens the folder to group and others; privateFolder must narrow it back to
  // owner_all rather than refuse it.
  std::filesystem::permissions(loose, std::filesystem::perms::all);
  ASSERT_EQ(SingleInstance::privateFolder(loose), loose) << "a folder of ours that others may enter is closed";
  EXPECT_EQ(std::filesystem::status(loose).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);

  const auto link = tmp.path() / "link";
  std::filesystem::create_directory_symlink(fresh, link);
  EXPECT_EQ(SingleInstance::privateFolder(link), std::nullopt) << "a link may point anywhere";

  const auto file = tmp.path() / "file";
  std::ofstream(file) << "x";
  EXPECT_EQ(SingleInstance::privateFolder(file), std::nullopt);

  if (::geteuid() == 0) { // only root can hand a folder to someone else
    const auto foreign = tmp.path() / "foreign";
    std::filesystem::create_directory(foreign);
    std::filesystem::permissions(foreign, std::filesystem::perms::owner_all);
    ASSERT_EQ(::chown(foreign.c_str(), 4242, 4242), 0);
    EXPECT_EQ(SingleInstance::privateFolder(foreign), std::nullopt) << "another user's folder";
  }
}

TEST(SingleInstance, WithoutAPrivateFolderEveryStartRuns) {
  // An empty path leaves no folder to claim, so neither start is refused.
  SingleInstance first({});
  SingleInstance second({});
  EXPECT_TRUE(first.acquire([] {}));
  EXPECT_TRUE(second.acquire([] {}));
}

TEST(HandOverSlot, AHandOverBeforeTheWindowIsReadyWaitsForItAndNoneComesAfterTheReceiverLeft) {
  HandOverSlot slot;
  int shown = 0;
  slot.arrived();
  EXPECT_EQ(shown, 0);
  slot.receiveWith([&] { ++shown; });
  EXPECT_EQ(shown, 1) << "the early hand-over is delivered";
  slot.arrived();
  EXPECT_EQ(shown, 2);
  // An empty receiver detaches it, so the arrival after it is not counted.
  slot.receiveWith({});
  slot.arrived();
  EXPECT_EQ(shown, 2);
}
