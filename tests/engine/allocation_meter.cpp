/*
 * Routes every global new and delete through malloc and free and, while an AllocationMeter is
 * alive, keeps a running count of bytes held and the highest value it has reached. The constructor
 * clears both counts before switching metering on, so peak measures from that moment, and the
 * destructor switches it off. A block allocated before the meter started and freed while it runs
 * is still subtracted, so the held count can go below zero.
 */
#include "allocation_meter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {
std::atomic<bool> metering{false};
std::atomic<long long> held{0}; // bytes held now, counted from the meter's start
std::atomic<long long> most{0};

void* allocate(std::size_t n) {
  // malloc(0) may return null, so asking for at least one byte means bad_alloc is thrown only when
  // memory really runs out.
  void* p = std::malloc(n ? n : 1);
  if (!p)
    throw std::bad_alloc();
  if (metering.load(std::memory_order_relaxed)) {
    // The usable size is counted, not n, because unsized delete gets no size and must subtract
    // exactly what was added.
    const long long now = held += static_cast<long long>(malloc_usable_size(p));
    long long seen = most.load();
    // Retries until the peak is at least this total, or another thread has already raised it past
    // this total.
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
  }
  return p;
}

void release(void* p) noexcept {
  if (p && metering.load(std::memory_order_relaxed))
    held -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
} // namespace

void* operator new(std::size_t n) {
  return allocate(n);
}
void* operator new[](std::size_t n) {
  return allocate(n);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}

AllocationMeter::AllocationMeter() {
  held = 0;
  most = 0;
  metering = true;
}

AllocationMeter::~AllocationMeter() {
  metering = false;
}

std::size_t AllocationMeter::peak() const {
  return static_cast<std::size_t>(std::max(0LL, most.load()));
}
