#include "engine/temp_registry.h"

#include <atomic>
#include <cstring>
#include <unistd.h>

namespace trellion {

namespace {
enum SlotState : int { Free, Busy, Live };

// A run keeps a handful of files at a time (the output being written, two run files and a
// scratch file); the table leaves room for many more.
constexpr int kSlots = 64;
constexpr std::size_t kPathMax = 4096;

struct Slot {
  std::atomic<int> state{Free};
  char path[kPathMax];
};

Slot slots[kSlots];
} // namespace

bool TrackTemporaryFile(const char* path) noexcept {
  std::size_t length = std::strlen(path);
  if (length >= kPathMax)
    return false;
  for (Slot& slot : slots) {
    int expected = Free;
    if (!slot.state.compare_exchange_strong(expected, Busy))
      continue;
    std::memcpy(slot.path, path, length + 1);
    slot.state.store(Live);
    return true;
  }
  return false;
}

void UntrackTemporaryFile(const char* path) noexcept {
  for (Slot& slot : slots) {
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

void RemoveTrackedTemporaryFiles() noexcept {
  for (Slot& slot : slots) {
    if (slot.state.load() == Live)
      ::unlink(slot.path);
  }
}

} // namespace trellion
