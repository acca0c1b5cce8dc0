#include "instance/buffer.hpp"

#include <cstdlib>
#include <new>
#include <string_view>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace vn {

void* allocate_large(std::size_t bytes) {
  void* block = ::operator new (bytes, std::align_val_t{kHugePage});
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Advice only: where the system declines, the block works as it is. Where memory is
  // fragmented, the kernel may compact it at a huge page's first fault: VARNOVA_MADVISE_HUGEPAGE=0
  // turns the advice off, as NUMPY_MADVISE_HUGEPAGE=0 turns off NumPy's.
  static const bool advise = [] {
    const char* setting = std::getenv("VARNOVA_MADVISE_HUGEPAGE");
    return setting == nullptr || std::string_view(setting) != "0";
  }();
  if (advise) madvise(block, bytes, MADV_HUGEPAGE);
#endif
  return block;
}

void free_large(void* block) { ::operator delete (block, std::align_val_t{kHugePage}); }

}  // namespace vn
