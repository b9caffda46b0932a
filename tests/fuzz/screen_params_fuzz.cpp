// Every method of the screen API with whatever params a screen might send: the first byte picks the
// method, the rest is the params text. The answer is a result, BAD_PARAMS or BAD_MESSAGE, never
// INTERNAL, and never a crash. One booted counter serves every input, so state carries over as it
// would on a device.
#include "api/counter_fixture.h"
#include "api/screen_methods.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Device {
  kuvel::test::Counter counter;
  std::vector<std::string> methods;
  Device() {
    kuvel::api::addScreenMethods(counter.api, {counter.boot, counter.host, counter.shell, counter.store, {"0.2.0", "/tmp/kuvel"}, "https://bulut.example"});
    methods = counter.api.methodNames();
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Device device;
  if (size == 0) return 0;
  const auto& method = device.methods[data[0] % device.methods.size()];
  const std::string params(reinterpret_cast<const char*>(data + 1), size - 1);
  auto& counter = device.counter;
  counter.sent.clear();
  counter.api.receive(1, R"({"id":1,"method":")" + method + R"(","params":)" + (params.empty() ? std::string("{}") : params) + "}");
  for (int step = 0; step < 5 && counter.sent.empty(); ++step) {
    counter.host.settle();
    counter.io.restart();
    counter.io.poll();
    counter.time.advance(std::chrono::milliseconds(100));
  }
  for (const auto& text : counter.sent) {
    if (text.find(R"("code":"INTERNAL")") != std::string::npos) {
      std::fprintf(stderr, "%s answered INTERNAL to %s\n", method.c_str(), params.c_str());
      std::abort();
    }
  }
  return 0;
}
