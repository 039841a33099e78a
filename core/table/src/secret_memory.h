// Buffers for key material and decrypted text: their memory is overwritten
// with zeros before it goes back to the heap, including the old block each
// time a buffer grows. Vectors only: a string's inline buffer would escape
// the allocator.
//
// Stateless allocator; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace vq::table::detail {

// Overwrites `size` bytes with zeros in a way the compiler cannot drop.
void wipe(void* data, std::size_t size);

template <class T>
struct ZeroingAllocator {
  using value_type = T;

  ZeroingAllocator() = default;
  template <class U>
  ZeroingAllocator(const ZeroingAllocator<U>&) noexcept {}

  [[nodiscard]] T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    wipe(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }

  template <class U>
  bool operator==(const ZeroingAllocator<U>&) const noexcept { return true; }
};

using SecretBytes = std::vector<std::uint8_t, ZeroingAllocator<std::uint8_t>>;
using SecretChars = std::vector<char, ZeroingAllocator<char>>;

}  // namespace vq::table::detail
