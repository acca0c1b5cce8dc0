#pragma once

#include <cstddef>
#include <cstdint>

#include "model/error.hpp"

namespace vn {

// Bounds the recursion of tree walkers (rendering, comparison, ...) so that a tree deeper than
// the C stack can hold raises a clean error instead of crashing. It measures the stack that is
// left rather than counting levels: a level costs very different amounts in different walkers
// and builds (sanitizers triple frame sizes), and threads have stacks of different sizes.
class DepthGuard {
 public:
  DepthGuard() : DepthGuard(limit()) {}
  // With the limit read once by a walker that checks every level (the renderer): the lookup of
  // this thread's stack costs as much as the check.
  explicit DepthGuard(uintptr_t limit) {
    if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < limit) {
      fail(ErrorKind::Recursion, "maximum recursion depth exceeded in an expression tree");
    }
  }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

  // The lowest frame address a guarded level may have on this thread.
  static uintptr_t limit() {
    thread_local const uintptr_t lowest = find_limit();
    return lowest;
  }

 private:
  static uintptr_t find_limit();
};

}  // namespace vn
