#include "instance/buffer.hpp"

#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace vn {

void* allocate_large(std::size_t bytes) {
  void* block = ::operator new (bytes, std::align_val_t{kHugePage});
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Advice only: where the system declines, the block works as it is.
  madvise(block, bytes, MADV_HUGEPAGE);
#endif
  return block;
}

void free_large(void* block) { ::operator delete (block, std::align_val_t{kHugePage}); }

}  // namespace vn
