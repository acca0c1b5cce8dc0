#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace vn {

// Large blocks are placed on huge-page boundaries and the system asked to back them with huge
// pages, as NumPy does for its arrays: a fresh block is paid for a page fault at a time, and a
// huge page takes the faults of 512 small ones. Smaller blocks are left to the usual allocator.
inline constexpr std::size_t kHugePage = std::size_t{1} << 21;
inline constexpr std::size_t kLargeBlock = std::size_t{1} << 22;  // NumPy's threshold too
void* allocate_large(std::size_t bytes);
void free_large(void* block);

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
    if (n * sizeof(T) < kLargeBlock) return std::allocator<T>::allocate(n);
    return static_cast<T*>(allocate_large(n * sizeof(T)));
  }
  void deallocate(T* block, std::size_t n) {
    if (n * sizeof(T) < kLargeBlock) return std::allocator<T>::deallocate(block, n);
    free_large(block);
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
