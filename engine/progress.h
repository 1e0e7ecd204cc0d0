// The progress of a run: 200 steps over the bytes of all files, and the closed-flag protocol.
//
// The host shows the window; this class does the arithmetic. The bar stands at
// (bytes counted so far * 200) / total (integer division), so many small steps add up. When the
// user closes the window the host sets the closed flag, and from then on no further call reaches
// the host: the run goes on without a progress display. MergeProgress spreads one file's share of
// the bar over the passes of its merge.
#pragma once

#include <cstdint>
#include <functional>

namespace trellion {

class Host;

class Progress {
public:
  static constexpr int kSteps = 200;

  // Opens the host's progress window over `total` bytes with the text `text`. `closedFlag` is the
  // run's flag; it is set to 0 here and to 1 when the window goes away.
  Progress(Host& host, std::int64_t total, int* closedFlag, const char* text);
  // A progress without a window, for work done away from the host's thread: every step's byte
  // count goes to `noteStep`, so that the steps can be made later, in order, on the run's progress.
  explicit Progress(std::function<void(std::uint64_t)> noteStep);
  // Closes the window if the user has not.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // True while the window is open.
  bool exists() const { return *closedFlag_ == 0; }
  // Advances the bar by `bytes` and lets the host handle pending events; nothing once closed.
  void step(std::uint64_t bytes);
  // Closes the window from the run's side (no-op when already closed).
  void close();
  // The total the bar stands for, in bytes.
  std::int64_t total() const { return total_; }
  // The bar position: the share of the bytes of all steps so far.
  int position() const { return position_; }
  // The bar position `bytes` stand for out of `total`: 0 when total is 0.
  static int positionFor(std::uint64_t bytes, std::int64_t total);

private:
  Host* host_ = nullptr;
  std::function<void(std::uint64_t)> noteStep_;
  std::int64_t total_ = 0;
  int* closedFlag_;
  int ownFlag_ = 0;
  std::uint64_t counted_ = 0;
  int position_ = 0;
};

// The bar's share of one file's merge: the bytes each pass moves, out of what all the passes move,
// stand for `budget` bytes of the bar. Reports on the calling thread only; each report also gives
// the host its turn and notices the user's cancel.
class MergeProgress {
public:
  // `progress` may be null (no bar); `allMoves` is what all passes move together.
  MergeProgress(Host& host, Progress* progress, std::uint64_t budget, std::uint64_t allMoves);

  // True when the bar moves at `moved` bytes moved by all passes so far.
  bool due(std::uint64_t moved) const { return moved >= due_; }
  // Moves the bar to `moved` bytes when due; throws RunCancelled once the user has asked to stop.
  void report(std::uint64_t moved);
  // The rest of the share, once the output is complete.
  void finish();

private:
  // The bytes moved at which the bar next moves by a step: worked out there only.
  std::uint64_t dueAfter() const;

  Host& host_;
  Progress* progress_;
  std::uint64_t budget_, allMoves_, perIncrement_;
  std::uint64_t stepped_ = 0;
  std::uint64_t due_;
};

} // namespace trellion
