// Merging sorted run files: how many at once and through which read blocks, within the files the
// process may still open, and the k-way merge itself.
//
// Runs are merged through a tree of losers over one cursor per run. The last merge writes the
// output; when there are more runs than it can take, passes before it merge groups of runs into
// one run each, as many groups at a time as the engine may use threads and the open-file limit
// allows. Run files are TempFiles: created, tracked and removed on the calling thread only.
#pragma once

#include "engine/fileio.h"
#include "engine/keys.h"
#include "engine/lines.h"
#include "engine/loser_tree.h"
#include "engine/record_order.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trellion {

class Host;
class MergeProgress;
class WorkPool;

constexpr std::size_t kRunBlock = 256 << 10; // read block of run files (shared by a merge's runs)
constexpr std::size_t kPassGroup = 64;       // runs merged into one by a pass before the last

// Descriptors kept free beside the merge's own: for the host (a desktop program may open files
// while it handles events) and for the output directory's sync.
constexpr std::size_t kSpareDescriptors = 8;

// The read block of each of `runs` runs merged at once by one thread of `threads`: a few runs share
// kRunBlock, a few dozen take kMinMergeBlock each, and hundreds share kMergeMemory.
std::size_t mergeBlock(std::size_t runs, std::size_t threads = 1);

// How many more files this process may open now, with the soft limit raised towards the hard one
// when fewer than `wanted` are left. SIZE_MAX without a limit.
std::size_t descriptorsFree(std::size_t wanted);

// How the runs are merged within the files this process may still open.
struct MergePlan {
  std::size_t fanIn = 0; // runs of the last merge (it also writes the output)
  std::size_t group = 0; // runs of each merge of a pass before the last
  unsigned threads = 1;  // groups a pass merges at once, each with its own output
};

// The plan for merging into one output at most `fanIn` runs at a time (`runs` of them) with up to
// `threads` threads, when `free` more files may be opened: every thread's group and its output
// fit. fanIn is below 2 when not even two runs can be merged.
MergePlan planMerge(std::size_t runs, std::size_t fanIn, std::size_t free, unsigned threads);

// Merges the runs in groups of `group`, each into one run that takes their place in `runs`, on this
// thread and up to `threads` - 1 tasks of `pool`. The calling thread gives `host` its turns and reports to
// `meter`; `movedBefore` is what the earlier passes moved. Throws FileError and RunCancelled, with
// the other threads ended.
void mergePass(std::vector<TempFile>& runs, std::size_t group, unsigned threads, WorkPool* pool,
               const std::vector<SortKey>& keys, char delimiter, Host& host, MergeProgress& meter,
               std::uint64_t movedBefore);

// The paths of the run files, in order.
std::vector<std::string> pathsOf(const std::vector<TempFile>& runs);

// One run being merged: its reader, its current line and that line's key texts.
struct RunCursor {
  std::unique_ptr<LineReader> reader;
  std::string_view line;
  std::vector<std::string_view> keys;
  std::vector<KeySpan> spans;
  std::vector<std::uint64_t> numbers; // the NumberKey of each N key (other places unused)
  std::uint64_t prefix = 0;           // SortKeyPrefix of the first key
  std::uint64_t head = 0;             // LineHead of the line
  bool shortKey = false;              // a first key that its prefix holds whole: equal prefixes, equal keys
  bool live = false;

  // Reads the run's next line and its keys; false at the run's end.
  bool advance(char delimiter, const std::vector<SortKey>& sortKeys);
};

// Merges the runs, oldest first in `paths`, calling emit(line) in merged order: by the keys, then
// by the line bytes, then the newer run first; no usable keys: the runs one after the other.
template <class Emit>
void mergeFiles(const std::vector<std::string>& paths, const RecordOrder& order, char delimiter,
                const std::vector<SortKey>& keys, std::size_t block, Emit&& emit) {
  std::vector<RunCursor> runs(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    runs[i].reader = std::make_unique<LineReader>(paths[i], block);
    runs[i].keys.resize(keys.size());
    runs[i].spans.resize(keys.size());
    runs[i].numbers.resize(keys.size());
  }
  if (!order.usable()) {
    std::uint32_t lines = 0;
    for (RunCursor& r : runs)
      while (r.advance(delimiter, keys)) {
        if ((lines++ & 4095) == 0)
          order.pump();
        emit(r.line);
      }
    return;
  }
  // True when run a's line comes before run b's; a run at its end comes after every other.
  const bool ascending = keys[0].ascending != 0;
  auto before = [&](std::size_t a, std::size_t b) {
    const RunCursor& x = runs[a];
    const RunCursor& y = runs[b];
    if (!x.live || !y.live)
      return x.live;
    if (x.prefix != y.prefix)
      return (x.prefix < y.prefix) == ascending;
    int c = x.shortKey && y.shortKey
                ? 0
                : order.compare(x.keys.data(), y.keys.data(), x.numbers.data(), y.numbers.data());
    if (c == 0)
      c = x.head != y.head ? (x.head < y.head ? -1 : 1) : CompareLineBytes(x.line, y.line);
    return c != 0 ? c < 0 : a > b;
  };
  // A tree of losers over the runs' current lines.
  if (runs.empty())
    return;
  for (RunCursor& r : runs)
    r.advance(delimiter, keys);
  LoserTree tree(runs.size(), before);
  // Comparisons settled by the cached prefixes and heads never reach the order's own pump, so a
  // desktop host is given its turn every few thousand lines as well.
  for (std::uint32_t lines = 0;; ++lines) {
    const std::size_t s = tree.winner();
    if (!runs[s].live)
      return;
    if ((lines & 4095) == 0)
      order.pump();
    emit(runs[s].line);
    runs[s].advance(delimiter, keys);
    tree.replay(before);
  }
}

} // namespace trellion
