#include "engine/progress.h"

#include "base/host.h"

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

int Progress::positionFor(std::uint64_t bytes, std::int64_t total) {
  if (total <= 0)
    return 0;
  // Even petabytes times 200 stay far inside 64 bits.
  std::int64_t at = static_cast<std::int64_t>(bytes) * kSteps / total;
  return at > INT_MAX ? INT_MAX : static_cast<int>(at);
}

void Progress::step(std::uint64_t bytes) {
  if (!exists())
    return;
  // The bar shows the share of all bytes counted so far: rounding each step on its own would lose
  // every step under half a percent, and a large file read in 1 MB chunks would leave it at 0.
  counted_ += bytes;
  position_ = positionFor(counted_, total_);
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
