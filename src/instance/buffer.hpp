#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace vn {

// Asks the system to back a large block with huge pages where it can, as NumPy does for its
// arrays: a fresh block is paid for a page fault at a time, and a huge page takes the faults
// of 512 small ones. A small block, or a system without them, is left as it is.
void advise_huge_pages(void* block, std::size_t bytes);

// A vector whose new entries are left as they are, not zeroed: the columns of a frame and the
// terms of an instance are written in full once made, and zeroing them first would double the
// cost of every pass.
template <class T>
struct Uninitialized : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = Uninitialized<U>;
  };
  Uninitialized() = default;
  template <class U>
  Uninitialized(const Uninitialized<U>&) noexcept {}
  T* allocate(std::size_t n) {
    T* at = std::allocator<T>::allocate(n);
    advise_huge_pages(at, n * sizeof(T));
    return at;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      ::new (static_cast<void*>(at)) U;
    } else {
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
  }
};
template <class T>
using Buffer = std::vector<T, Uninitialized<T>>;

}  // namespace vn
