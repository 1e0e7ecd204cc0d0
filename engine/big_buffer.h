// Memory for the sort's large arrays: the input held in memory and the records of its lines.
//
// Filling fresh memory costs a page fault per page, each giving the process a zeroed page; for a
// buffer of 100 MB that is 25,600 faults of 4 KiB. A block of kBigBlock bytes or more is therefore
// mapped on its own, its start aligned to kHugePage, and offered for transparent huge pages, so
// that where the system gives them (THP "always" or "madvise") a fault brings in 2 MiB at once.
// Where it does not ("never"), the block behaves as any mapped memory. Smaller blocks come from
// malloc.
//
// New memory is never value-initialised: its content is unspecified until written. Growing keeps
// the content and moves a mapped block's pages rather than copying its bytes.
#pragma once

#include <cstddef>
#include <new>

namespace trellion {

// The size of a transparent huge page on x86-64 and most arm64 systems.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Blocks from this size on are mapped on their own.
constexpr std::size_t kBigBlock = kHugePage;

// Memory for `n` bytes (n > 0). Throws std::bad_alloc.
void* AllocateBig(std::size_t n);
// Gives block `p` of `old` bytes room for `n` bytes (n > 0), keeping its first min(old, n) bytes;
// `p` may be null with `old` 0. Returns the block, which may have moved. Throws std::bad_alloc and
// then leaves `p` as it was.
void* ResizeBig(void* p, std::size_t old, std::size_t n);
// Frees block `p` of `n` bytes, the size it was allocated or last resized with (null is fine).
void FreeBig(void* p, std::size_t n) noexcept;

// An owned block of bytes from AllocateBig.
class BigBlock {
public:
  BigBlock() = default;
  ~BigBlock() { reset(); }
  BigBlock(BigBlock&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  BigBlock& operator=(BigBlock&& other) noexcept;
  BigBlock(const BigBlock&) = delete;
  BigBlock& operator=(const BigBlock&) = delete;

  char* data() const { return data_; }
  std::size_t size() const { return size_; }
  // Gives the block `n` bytes (n > 0), keeping the first min(size(), n). Throws std::bad_alloc and
  // then keeps the block as it was.
  void resize(std::size_t n);
  // Frees the block.
  void reset() noexcept;

private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

// A standard allocator on AllocateBig, for arrays that may be large (std::vector<T, BigAllocator<T>>).
template <class T> struct BigAllocator {
  using value_type = T;
  BigAllocator() = default;
  template <class U> BigAllocator(const BigAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T))
      throw std::bad_alloc();
    return static_cast<T*>(AllocateBig(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { FreeBig(p, n * sizeof(T)); }
  template <class U> bool operator==(const BigAllocator<U>&) const noexcept { return true; }
  template <class U> bool operator!=(const BigAllocator<U>&) const noexcept { return false; }
};

} // namespace trellion
