#include "engine/big_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace trellion {

static std::size_t pageSize() {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

// `n` rounded up to a multiple of `unit` (a power of two); 0 when that overflows.
static std::size_t roundUp(std::size_t n, std::size_t unit) {
  return n > SIZE_MAX - (unit - 1) ? 0 : (n + unit - 1) & ~(unit - 1);
}

static bool isMapped(std::size_t n) {
  return n >= kBigBlock;
}

// The length of the mapping of a block of `n` bytes; throws when it cannot be had.
static std::size_t mappedLength(std::size_t n) {
  const std::size_t length = roundUp(n, pageSize());
  if (length == 0)
    throw std::bad_alloc();
  return length;
}

static void* mapAnonymous(std::size_t length) {
  void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

// A mapping of `length` bytes that starts on a huge-page boundary, so that every whole huge page of
// it can be backed by one. Unaligned when the room for aligning is refused (an address-space limit).
static void* mapAligned(std::size_t length) {
  const std::size_t slack = kHugePage - pageSize();
  if (length <= SIZE_MAX - slack) {
    if (void* raw = mapAnonymous(length + slack)) {
      const auto at = reinterpret_cast<std::uintptr_t>(raw);
      const std::uintptr_t start = (at + kHugePage - 1) & ~static_cast<std::uintptr_t>(kHugePage - 1);
      const std::size_t head = start - at, tail = slack - head;
      if (head > 0)
        ::munmap(raw, head);
      if (tail > 0)
        ::munmap(reinterpret_cast<void*>(start + length), tail);
      return reinterpret_cast<void*>(start);
    }
  }
  return mapAnonymous(length);
}

// Asks for huge pages; only a hint (refused where the system has none, ignored under "never").
static void offerHugePages(void* p, std::size_t length) {
#ifdef MADV_HUGEPAGE
  ::madvise(p, length, MADV_HUGEPAGE);
#else
  (void)p;
  (void)length;
#endif
}

void* AllocateBig(std::size_t n) {
  if (!isMapped(n)) {
    void* p = std::malloc(n ? n : 1);
    if (!p)
      throw std::bad_alloc();
    return p;
  }
  const std::size_t length = mappedLength(n);
  void* p = mapAligned(length);
  if (!p)
    throw std::bad_alloc();
  offerHugePages(p, length);
  return p;
}

void* ResizeBig(void* p, std::size_t old, std::size_t n) {
  if (!p)
    return AllocateBig(n);
  if (!isMapped(old) && !isMapped(n)) {
    void* q = std::realloc(p, n ? n : 1);
    if (!q)
      throw std::bad_alloc();
    return q;
  }
  if (isMapped(old) && isMapped(n)) {
    const std::size_t from = mappedLength(old), to = mappedLength(n);
    if (from == to)
      return p;
    // Grows in place when the addresses after it are free, otherwise moves the pages (their huge
    // page advice goes with them); shrinking gives back the pages beyond the new end.
    void* q = ::mremap(p, from, to, MREMAP_MAYMOVE);
    if (q == MAP_FAILED)
      throw std::bad_alloc();
    return q;
  }
  // Across the threshold: one side is small, so copying is cheap.
  void* q = AllocateBig(n);
  std::memcpy(q, p, old < n ? old : n);
  FreeBig(p, old);
  return q;
}

void FreeBig(void* p, std::size_t n) noexcept {
  if (!p)
    return;
  if (isMapped(n))
    ::munmap(p, roundUp(n, pageSize()));
  else
    std::free(p);
}

BigBlock& BigBlock::operator=(BigBlock&& other) noexcept {
  if (this != &other) {
    reset();
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

void BigBlock::resize(std::size_t n) {
  data_ = static_cast<char*>(ResizeBig(data_, size_, n));
  size_ = n;
}

void BigBlock::reset() noexcept {
  FreeBig(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

} // namespace trellion
