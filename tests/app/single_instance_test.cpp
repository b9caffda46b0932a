#include "app/single_instance.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <future>

using namespace kuvel::app;

TEST(SingleInstance, ASecondStartHandsOverToTheFirst) {
  kuvel::test::TempFolder runtime;
  std::promise<void> handedOver;
  SingleInstance first(runtime.path());
  ASSERT_TRUE(first.acquire([&] { handedOver.set_value(); }));

  SingleInstance second(runtime.path());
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
  SingleInstance next(runtime.path());
  EXPECT_TRUE(next.acquire([] {}));
}
