#include "engine/temp_registry.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <unistd.h>

namespace trellion {

namespace {
enum SlotState : int { Free, Busy, Live };

// A large file sorted with a small buffer keeps one run file per chunk until the merge: there may
// be thousands at a time. The table is a chain of blocks that grows as needed and never shrinks,
// so the signal handler can walk it without locks while another thread adds to it.
constexpr int kSlotsPerBlock = 64;

// A slot's path buffer grows by doubling from this size, so a few steps cover any path.
constexpr std::size_t kFirstCapacity = 256;
constexpr int kMaxRetired = 8; // up to 64 KiB paths

struct Slot {
  std::atomic<int> state{Free};
  // Owned by the slot; replaced by a larger one when a longer path comes, the old one kept (a
  // handler on another thread may still be reading it) in `retired`, never freed.
  char* path = nullptr;
  std::size_t capacity = 0;
  char* retired[kMaxRetired] = {};
  int retiredCount = 0;
};

struct Block {
  Slot slots[kSlotsPerBlock];
  std::atomic<Block*> next{nullptr};
};

Block first;

// Tracking and forgetting take turns: forgetting compares the names of live slots, which another
// thread must not be writing meanwhile. The signal handler never takes it: it only reads slots
// while they are live, and a slot's name is written only while it is busy.
std::mutex changing;

// The block after `block`, made when there is none; null when memory is exhausted.
Block* nextBlock(Block* block) {
  Block* next = block->next.load();
  if (next)
    return next;
  auto* fresh = new (std::nothrow) Block;
  if (!fresh)
    return nullptr;
  if (block->next.compare_exchange_strong(next, fresh))
    return fresh;
  delete fresh; // another thread linked one first
  return next;
}

bool fill(Slot& slot, const char* path, std::size_t length) {
  if (slot.capacity < length + 1) {
    if (slot.path && slot.retiredCount == kMaxRetired)
      return false;
    std::size_t capacity = slot.capacity ? 2 * slot.capacity : kFirstCapacity;
    while (capacity < length + 1)
      capacity *= 2;
    auto* bigger = new (std::nothrow) char[capacity];
    if (!bigger)
      return false;
    if (slot.path)
      slot.retired[slot.retiredCount++] = slot.path;
    slot.path = bigger;
    slot.capacity = capacity;
  }
  std::memcpy(slot.path, path, length + 1);
  return true;
}
} // namespace

bool TrackTemporaryFile(const char* path) noexcept {
  std::size_t length = std::strlen(path);
  std::lock_guard<std::mutex> lock(changing);
  for (Block* block = &first; block; block = nextBlock(block)) {
    for (Slot& slot : block->slots) {
      int expected = Free;
      if (!slot.state.compare_exchange_strong(expected, Busy))
        continue;
      if (!fill(slot, path, length)) {
        slot.state.store(Free);
        return false;
      }
      slot.state.store(Live);
      return true;
    }
  }
  return false;
}

void UntrackTemporaryFile(const char* path) noexcept {
  std::lock_guard<std::mutex> lock(changing);
  for (Block* block = &first; block; block = block->next.load()) {
    for (Slot& slot : block->slots) {
      int expected = Live;
      if (slot.state.load() != Live || std::strcmp(slot.path, path) != 0)
        continue;
      if (slot.state.compare_exchange_strong(expected, Busy)) {
        slot.path[0] = '\0';
        slot.state.store(Free);
        return;
      }
    }
  }
}

void RemoveTrackedTemporaryFiles() noexcept {
  for (Block* block = &first; block; block = block->next.load())
    for (Slot& slot : block->slots)
      if (slot.state.load() == Live)
        ::unlink(slot.path);
}

} // namespace trellion
