#include "engine/progress.h"

#include "engine/host.h"

#include <climits>

namespace trellion {

Progress::Progress(Host& host, std::int64_t total, int* closedFlag, const char* text)
    : host_(host), total_(total), closedFlag_(closedFlag) {
  *closedFlag_ = 0;
  host_.progressOpen(text, closedFlag_);
}

Progress::~Progress() {
  close();
}

int Progress::increment(std::uint64_t bytes, std::int64_t total) {
  if (total <= 0)
    return 0;
  // bytes never exceeds a few gigabytes, so bytes * 200 stays far inside 64 bits.
  std::int64_t inc = static_cast<std::int64_t>(bytes) * kSteps / total;
  return inc > INT_MAX ? INT_MAX : static_cast<int>(inc);
}

void Progress::step(std::uint64_t bytes) {
  if (!exists())
    return;
  int inc = increment(bytes, total_);
  position_ = position_ > INT_MAX - inc ? INT_MAX : position_ + inc;
  host_.progressSetPosition(position_);
  host_.pump();
}

void Progress::close() {
  if (!exists())
    return;
  host_.progressClose();
  *closedFlag_ = 1;
}

} // namespace trellion
