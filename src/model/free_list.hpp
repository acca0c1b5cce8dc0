#pragma once

#include <cstddef>
#include <new>

namespace vn {

// Freed blocks of one size, kept for reuse and linked through their own first bytes. Objects
// built and dropped in turn (an operator's result in a loop, as the previous one is dropped)
// then take no trip through the allocator. At most `kKept` are kept, so a large tree freed at
// once goes back to the allocator. Under AddressSanitizer nothing is kept: it must see every
// block freed to catch a use after free.
template <size_t kKept>
class FreeList {
 public:
  // A kept block, or null when there is none.
  void* pop() {
    if (!head_) return nullptr;
    Block* block = head_;
    head_ = block->next;
    --count_;
    return block;
  }

  // Whether the block was kept; the caller frees it when not.
  bool push([[maybe_unused]] void* memory) {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    if (count_ == kKept) return false;
    head_ = new (memory) Block{head_};
    ++count_;
    return true;
#endif
  }

 private:
  struct Block {
    Block* next;
  };
  Block* head_ = nullptr;
  size_t count_ = 0;
};

}  // namespace vn
