/*
 * Moves a progress bar by bytes counted, either through the host's window or by passing each
 * step's byte count to a callback. The closed flag is shared with the host: once it reads 1, step
 * and close no longer reach the host. MergeProgress turns the bytes a merge's passes move into
 * steps of a Progress, each step at least a two-hundredth of its total.
 */
#include "engine/progress.h"

#include "base/host.h"
#include "engine/cancel.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace trellion {

Progress::Progress(Host& host, std::int64_t total, int* closedFlag, const char* text)
    : host_(&host), total_(total), closedFlag_(closedFlag) {
  *closedFlag_ = 0;
  host_->progressOpen(text, closedFlag_);
}

// Here the flag is the object's own and stays 0, and host_ stays null, so close() never reaches a
// host.
Progress::Progress(std::function<void(std::uint64_t)> noteStep)
    : noteStep_(std::move(noteStep)), closedFlag_(&ownFlag_) {}

Progress::~Progress() {
  close();
}

int Progress::positionFor(std::uint64_t bytes, std::int64_t total) {
  if (total <= 0)
    return 0;
  // Even petabytes times 200 stay far inside 64 bits.
  std::int64_t at = static_cast<std::int64_t>(bytes) * kSteps / total;
  // 1,000,000 of 4,000,000 bytes stand at 50.
  return at > INT_MAX ? INT_MAX : static_cast<int>(at);
}

void Progress::step(std::uint64_t bytes) {
  if (!exists())
    return;
  if (noteStep_) {
    noteStep_(bytes);
    return;
  }
  // The bar shows the share of all bytes counted so far: rounding each step on its own would lose
  // every step under half a percent, and a large file read in 1 MB chunks would leave it at 0.
  counted_ += bytes;
  position_ = positionFor(counted_, total_);
  host_->progressSetPosition(position_);
  host_->pump();
}

void Progress::close() {
  if (!exists() || !host_)
    return;
  host_->progressClose();
  *closedFlag_ = 1;
}

// allMoves is at least 1, so the division in report never divides by zero. perIncrement_ is the
// bar bytes of one step plus 1; it is 0 without a bar, which makes the report never due.
MergeProgress::MergeProgress(Host& host, Progress* progress, std::uint64_t budget, std::uint64_t allMoves)
    : host_(host), progress_(progress), budget_(budget), allMoves_(std::max<std::uint64_t>(1, allMoves)),
      perIncrement_(progress && progress->total() > 0
                        ? static_cast<std::uint64_t>(progress->total() / Progress::kSteps + 1)
                        : 0),
      due_(dueAfter()) {}

void MergeProgress::report(std::uint64_t moved) {
  if (moved < due_)
    return;
  const std::uint64_t target =
      std::min<std::uint64_t>(budget_, static_cast<unsigned __int128>(budget_) * moved / allMoves_);
  if (target > stepped_) {
    progress_->step(target - stepped_);
    stepped_ = target;
  }
  due_ = dueAfter();
  ThrowIfCancelled(host_);
}

void MergeProgress::finish() {
  if (progress_ && budget_ > stepped_)
    progress_->step(budget_ - stepped_);
  stepped_ = budget_;
}

std::uint64_t MergeProgress::dueAfter() const {
  const std::uint64_t wanted = stepped_ + perIncrement_;
  if (perIncrement_ == 0 || wanted > budget_)
    return UINT64_MAX;
  const unsigned __int128 product = static_cast<unsigned __int128>(wanted) * allMoves_;
  // The fewest moves at which the target reaches `wanted`, rounded up: budget 1000, 4000 moves,
  // wanted 100 gives 400.
  return static_cast<std::uint64_t>((product + budget_ - 1) / budget_);
}

} // namespace trellion
