#include "model/depth_guard.hpp"

#include <pthread.h>

#include <algorithm>

namespace vn {

namespace {

// The reserve below the last guarded level serves the work that follows an error (unwinding,
// raising it in Python) and what a level calls without a guard of its own (a Python callback,
// the release of a node). A fixed amount would be too little on one thread and the whole stack
// of another: the main thread has 8 MiB, a server's worker threads may have 256 KiB or less.
// So it is a share of the thread's stack, within bounds that every build has been seen to need
// (sanitizers triple frame sizes) and none to exceed.
constexpr size_t kReserveShare = 4;  // a quarter
constexpr size_t kMinReserve = 16 * 1024;
constexpr size_t kMaxReserve = 256 * 1024;

struct Stack {
  uintptr_t low;  // stacks grow down on every platform we build on
  size_t size;
};

Stack this_thread_stack() {
  pthread_attr_t attributes;
  void* low = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    if (pthread_attr_getstack(&attributes, &low, &size) != 0) low = nullptr;
    pthread_attr_destroy(&attributes);
  }
  if (low) return {reinterpret_cast<uintptr_t>(low), size};
  // Unknown bounds: assume a modest stack below the current frame.
  constexpr size_t kAssumed = 1024 * 1024;
  return {reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - kAssumed, kAssumed};
}

}  // namespace

uintptr_t DepthGuard::find_limit() {
  const Stack stack = this_thread_stack();
  return stack.low + std::clamp(stack.size / kReserveShare, kMinReserve, kMaxReserve);
}

}  // namespace vn
