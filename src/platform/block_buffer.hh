#pragma once
#include <cstddef>
#include <new>
#include <vector>

namespace hapto {

// Memory for blocks read from and written to files, on a 64-byte boundary: the kernel copies
// file data into a buffer several times slower on some processors when the buffer starts off
// such a boundary, and the whole-document scans are mostly that copy.
template <typename T>
struct BlockAllocator {
  using value_type = T;
  static constexpr std::align_val_t kAlign{64};
  BlockAllocator() = default;
  template <typename U>
  BlockAllocator(const BlockAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlign)); }
  void deallocate(T* p, size_t) { ::operator delete(p, kAlign); }
  template <typename U>
  bool operator==(const BlockAllocator<U>&) const {
    return true;
  }
};

using BlockBuffer = std::vector<char, BlockAllocator<char>>;

}  // namespace hapto
