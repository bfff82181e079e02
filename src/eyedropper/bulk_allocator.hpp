#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace kestrane::eyedropper {

// Allocates large buffers with every page mapped up front, in one call, and leaves
// new elements uninitialised. A frame is tens of megabytes: touching its pages one
// fault at a time costs more than filling them, many times over on a virtual machine.
template <typename T>
struct BulkAllocator {
  using value_type = T;
  static constexpr std::size_t kBulk = std::size_t{1} << 20;

  BulkAllocator() = default;
  template <typename U>
  BulkAllocator(const BulkAllocator<U>&) {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kBulk) return std::allocator<T>().allocate(n);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(p);
  }

  void deallocate(T* p, std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kBulk) return std::allocator<T>().deallocate(p, n);
    munmap(p, bytes);
  }

  // The converter writes every byte, so zeroing first would be a wasted pass.
  template <typename U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  friend bool operator==(const BulkAllocator&, const BulkAllocator&) { return true; }
};

using PixelBuffer = std::vector<std::uint8_t, BulkAllocator<std::uint8_t>>;

}  // namespace kestrane::eyedropper
