// These tests name outside addresses; they refuse to run anywhere but a network namespace whose
// only interface is loopback (loopback_only.sh), so a fault can never send anything out.
#include <gtest/gtest.h>

#include <ifaddrs.h>

#include <cstring>
#include <string>

namespace {

class LoopbackOnly : public ::testing::Environment {
public:
  void SetUp() override {
    ifaddrs* list = nullptr;
    ASSERT_EQ(::getifaddrs(&list), 0);
    std::string others;
    for (const ifaddrs* a = list; a; a = a->ifa_next)
      if (std::strcmp(a->ifa_name, "lo") != 0) others += std::string(" ") + a->ifa_name;
    ::freeifaddrs(list);
    ASSERT_TRUE(others.empty()) << "run these tests through loopback_only.sh; interfaces besides loopback:" << others;
  }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new LoopbackOnly);

} // namespace
