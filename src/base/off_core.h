#pragma once
// Work that would hold the core thread up (key stretching, for one) runs elsewhere: `work` on a
// worker thread, then `done` back on the core thread. Without a runner both run at once on the
// caller's thread. `work` must touch only what it owns.
#include <functional>

namespace kuvel {

using OffCore = std::function<void(std::function<void()> work, std::function<void()> done)>;

inline void runOffCore(const OffCore& offCore, std::function<void()> work, std::function<void()> done) {
  if (!offCore) {
    work();
    done();
    return;
  }
  offCore(std::move(work), std::move(done));
}

} // namespace kuvel
