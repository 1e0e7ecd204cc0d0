#include "engine/sort_engine.h"

#include "base/file_error.h"
#include "base/host.h"
#include "engine/cancel.h"
#include "engine/chunk_reader.h"
#include "engine/fileio.h"
#include "engine/lines.h"
#include "engine/output_writer.h"
#include "engine/progress.h"
#include "engine/quiet_thread.h"
#include "engine/record_order.h"
#include "engine/run_writer.h"
#include "engine/sort_job.h"
#include "engine/sorted_buffer.h"
#include "res/strings.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <new>
#include <pthread.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace trellion {

namespace {
constexpr std::size_t kRunBlock = 256 << 10;     // read block of run files (shared by a merge's runs)
constexpr std::size_t kMinMergeBlock = 16 << 10; // read block of one run among a few dozen
constexpr std::size_t kMergeMemory = 1 << 20;    // read blocks of one merge of many runs, together
constexpr std::size_t kSmallestBlock = 4 << 10;  // read block of one run among hundreds
constexpr std::size_t kPassGroup = 64;           // runs merged into one by a pass before the last
constexpr int kWaitTurnMs = 15; // how often a thread waiting for another gives the host its turn

// The read block of each of `runs` runs merged at once by one thread of `threads`: a few runs share
// kRunBlock, a few dozen take kMinMergeBlock each, and hundreds share kMergeMemory.
std::size_t mergeBlock(std::size_t runs, std::size_t threads = 1) {
  runs = std::max<std::size_t>(1, runs);
  const std::size_t many = kMergeMemory / threads / runs;
  return std::max({kSmallestBlock, std::min(kMinMergeBlock, many), kRunBlock / threads / runs});
}

// Descriptors kept free beside the merge's own: for the host (a desktop program may open files
// while it handles events) and for the output directory's sync.
constexpr std::size_t kSpareDescriptors = 8;

// The number of descriptors open in this process, counted below `limit`.
std::size_t descriptorsOpen(rlim_t limit) {
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    std::size_t open = 0;
    while (const dirent* entry = ::readdir(dir))
      open += entry->d_name[0] != '.';
    ::closedir(dir);
    return open > 0 ? open - 1 : 0; // less the directory's own
  }
  std::size_t open = 0;
  for (rlim_t fd = 0; fd < std::min<rlim_t>(limit, 1 << 16); ++fd)
    open += ::fcntl(static_cast<int>(fd), F_GETFD) != -1;
  return open;
}

// How many more files this process may open now, with the soft limit raised towards the hard one
// when fewer than `wanted` are left. SIZE_MAX without a limit.
std::size_t descriptorsFree(std::size_t wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return SIZE_MAX;
  const std::size_t open = descriptorsOpen(limit.rlim_cur);
  const rlim_t need = static_cast<rlim_t>(open + wanted);
  if (limit.rlim_cur < need) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? need : std::min(need, limit.rlim_max);
    if (raised.rlim_cur > limit.rlim_cur && ::setrlimit(RLIMIT_NOFILE, &raised) == 0)
      limit = raised;
  }
  return limit.rlim_cur > open ? static_cast<std::size_t>(limit.rlim_cur - open) : 0;
}

// How the runs are merged within the files this process may still open.
struct MergePlan {
  std::size_t fanIn = 0;   // runs of the last merge (it also writes the output)
  std::size_t group = 0;   // runs of each merge of a pass before the last
  bool twoThreads = false; // passes merge two groups at once, each with its own output
};

// The plan for merging into one output at most `fanIn` runs at a time (`runs` of them), when
// `free` more files may be opened. fanIn is below 2 when not even two runs can be merged.
MergePlan planMerge(std::size_t runs, std::size_t fanIn, std::size_t free) {
  const std::size_t usable = free > kSpareDescriptors ? free - kSpareDescriptors : 0;
  MergePlan plan;
  plan.fanIn = std::min(fanIn, usable > 0 ? usable - 1 : 0);
  const std::size_t perThread = usable / 2 > 0 ? usable / 2 - 1 : 0;
  plan.twoThreads = runs > plan.fanIn && std::thread::hardware_concurrency() >= 2 && perThread >= 2 &&
                    runs > std::min({plan.fanIn, kPassGroup, perThread});
  plan.group = std::min({plan.fanIn, kPassGroup, plan.twoThreads ? perThread : plan.fanIn});
  return plan;
}

// Joins a thread when leaving the scope, however it is left.
class JoinOnExit {
public:
  explicit JoinOnExit(std::thread& thread) : thread_(thread) {}
  ~JoinOnExit() {
    if (thread_.joinable())
      thread_.join();
  }
  JoinOnExit(const JoinOnExit&) = delete;
  JoinOnExit& operator=(const JoinOnExit&) = delete;

private:
  std::thread& thread_;
};

// The first 8 bytes of a line, big-endian, zeros past its end: heads that differ order their lines
// as CompareLineBytes does (no line holds a NUL byte).
std::uint64_t LineHead(std::string_view line) {
  std::uint64_t head = 0;
  const std::size_t n = std::min<std::size_t>(8, line.size());
  for (std::size_t k = 0; k < n; ++k)
    head = head << 8 | static_cast<unsigned char>(line[k]);
  return n == 0 ? 0 : head << (8 * (8 - n));
}

// One run being merged: its reader, its current line and that line's key texts.
struct RunCursor {
  std::unique_ptr<LineReader> reader;
  std::string_view line;
  std::vector<std::string_view> keys;
  std::vector<KeySpan> spans;
  std::uint64_t prefix = 0; // KeyPrefix of the first key
  std::uint64_t head = 0;   // LineHead of the line
  bool shortKey = false;    // a first key that its prefix holds whole: equal prefixes, equal keys
  bool live = false;

  bool advance(char delimiter, const std::vector<SortKey>& sortKeys) {
    live = reader->next(line);
    if (live && !sortKeys.empty()) {
      FindKeys(line, delimiter, sortKeys, spans.data());
      for (std::size_t j = 0; j < sortKeys.size(); ++j)
        keys[j] = line.substr(spans[j].offset, spans[j].length);
      prefix = KeyPrefix(keys[0], sortKeys[0].caseSensitive != 0);
      // As in the in-memory sort: up to 8 bytes that are not the digit-run form.
      shortKey = sortKeys.size() == 1 && keys[0].size() <= 8 && (prefix >> 56) != '0';
      head = LineHead(line);
    }
    return live;
  }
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
    int c = x.shortKey && y.shortKey ? 0 : order.compare(x.keys.data(), y.keys.data());
    if (c == 0)
      c = x.head != y.head ? (x.head < y.head ? -1 : 1) : CompareLineBytes(x.line, y.line);
    return c != 0 ? c < 0 : a > b;
  };
  // A tree of losers: leaf i (run i) is node k + i, node t's children are 2t and 2t + 1; each inner
  // node keeps the loser of the match played there, node 0 the overall winner. A run's new line
  // plays its way up from its leaf, one match per level.
  const std::size_t k = runs.size();
  if (k == 0)
    return;
  std::vector<std::size_t> tree(k, SIZE_MAX);
  for (std::size_t i = 0; i < k; ++i) {
    runs[i].advance(delimiter, keys);
    std::size_t s = i, t = (k + i) / 2;
    for (; t > 0; t /= 2) {
      if (tree[t] == SIZE_MAX) // the first of the node's two players waits there for the other
        break;
      if (before(tree[t], s))
        std::swap(s, tree[t]);
    }
    if (t == 0)
      tree[0] = s;
    else
      tree[t] = s;
  }
  // Comparisons settled by the cached prefixes and heads never reach the order's own pump, so a
  // desktop host is given its turn every few thousand lines as well.
  for (std::uint32_t lines = 0;; ++lines) {
    std::size_t s = tree[0];
    if (!runs[s].live)
      return;
    if ((lines & 4095) == 0)
      order.pump();
    emit(runs[s].line);
    runs[s].advance(delimiter, keys);
    for (std::size_t t = (k + s) / 2; t > 0; t /= 2)
      if (before(tree[t], s))
        std::swap(s, tree[t]);
    tree[0] = s;
  }
}

std::vector<std::string> pathsOf(const std::vector<TempFile>& runs) {
  std::vector<std::string> paths;
  for (const TempFile& t : runs)
    paths.push_back(t.path());
  return paths;
}

} // namespace

// The bar's share of one file's merge: the bytes each pass moves, out of what all the passes move,
// stand for `budget` bytes of the bar. Reports on the calling thread only; each report also gives
// the host its turn and notices the user's cancel.
class MergeProgress {
public:
  MergeProgress(Host& host, Progress* progress, std::uint64_t budget, std::uint64_t allMoves)
      : host_(host), progress_(progress), budget_(budget), allMoves_(std::max<std::uint64_t>(1, allMoves)),
        perIncrement_(progress && progress->total() > 0
                          ? static_cast<std::uint64_t>(progress->total() / Progress::kSteps + 1)
                          : 0),
        due_(dueAfter()) {}

  // True when the bar moves at `moved` bytes moved by all passes so far.
  bool due(std::uint64_t moved) const { return moved >= due_; }
  // Moves the bar to `moved` bytes when due; throws RunCancelled once the user has asked to stop.
  void report(std::uint64_t moved) {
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
  // The rest of the share, once the output is complete.
  void finish() {
    if (progress_ && budget_ > stepped_)
      progress_->step(budget_ - stepped_);
    stepped_ = budget_;
  }

private:
  // The bytes moved at which the bar next moves by a step: worked out there only.
  std::uint64_t dueAfter() const {
    const std::uint64_t wanted = stepped_ + perIncrement_;
    if (perIncrement_ == 0 || wanted > budget_)
      return UINT64_MAX;
    const unsigned __int128 product = static_cast<unsigned __int128>(wanted) * allMoves_;
    return static_cast<std::uint64_t>((product + budget_ - 1) / budget_);
  }

  Host& host_;
  Progress* progress_;
  std::uint64_t budget_, allMoves_, perIncrement_;
  std::uint64_t stepped_ = 0;
  std::uint64_t due_;
};

CSortEngine::CSortEngine(Host& host, const JobFields& job, int skipLines) : host_(host) {
  m_deleteDuplicates = job.m_deleteDuplicates;
  m_skipLines = skipLines;
  m_headerLines = job.m_headerLines;
  m_delimiter = job.m_delimiter.empty() ? '\0' : job.m_delimiter[0];
  m_wholeLines = job.m_wholeLines;
  ParseSortFormat(m_keys, job.m_sortFormat);
}

CSortEngine::~CSortEngine() = default;

int CSortEngine::ProcessFile(const std::string& input, const std::string& output, std::uint32_t bufferSize,
                             const std::string& format, Progress* progress) {
  return Process(input, output, bufferSize, format, progress) == FileResult::Written;
}

FileResult CSortEngine::Process(const std::string& input, const std::string& output, std::uint32_t bufferSize,
                                const std::string& format, Progress* progress) {
  std::string failedDirectory;
  int error = 0;
  if (!CreateOutputDirectories(output, failedDirectory, error)) {
    // Said of the directory: the output file's own error would only be "No such file or directory".
    host_.fileError(FileError(failedDirectory, error, "mkdir"));
    return FileResult::Failed;
  }
  // No file there now: one that appears before the output is complete (another run writing the
  // same path) is only replaced when the user or the overwrite policy says so.
  struct stat st {};
  bool existed = ::lstat(output.c_str(), &st) == 0;
  auto mayReplace = [this, &output] {
    return host_.askYesNoCancel(FormatString(IDS_OVERWRITE_QUESTION, output)) == Host::Answer::Yes;
  };
  try {
    InputFile in(input);
    ReplacingSink sink(output, existed ? std::function<bool()>() : mayReplace);
    return ProcessStream(in, sink, bufferSize, format, progress);
  } catch (const FileError& e) {
    host_.fileError(e);
    return FileResult::Failed;
  } catch (const OutputNotReplaced&) {
    return FileResult::Skipped; // the host has said so
  } catch (const RunCancelled&) {
    return FileResult::Cancelled;
  }
}

FileResult CSortEngine::ProcessStream(InputFile& input, OutputSink& sink, std::uint32_t bufferSize,
                                      const std::string& format, Progress* progress) {
  header_.clear();
  fileLineEnd_.clear();
  longestLine_ = {};
  // Whatever fails ends this file only: buffers, run files and the unfinished output are released
  // on the way out, and the run goes on with the next file.
  try {
    return processStream(input, sink, bufferSize, format, progress);
  } catch (const FileError& e) {
    host_.fileError(e);
  } catch (const std::bad_alloc&) {
    reportNoMemory();
  } catch (const std::length_error&) {
    reportNoMemory();
  } catch (const RunCancelled&) {
    return FileResult::Cancelled;
  }
  return FileResult::Failed;
}

void CSortEngine::reportNoMemory() {
  header_ = {};
  // A line not read to its end is at least as long as what was read of it.
  if (longestLine_.length > 0)
    host_.message(FormatString(longestLine_.whole ? IDS_NO_MEMORY_FOR_LINE : IDS_NO_MEMORY_FOR_LONGER_LINE,
                               static_cast<long long>(longestLine_.length)));
  else
    host_.message(LoadString(IDS_NO_MEMORY));
}

FileResult CSortEngine::processStream(InputFile& input, OutputSink& sink, std::uint32_t bufferSize,
                                      const std::string& format, Progress* progress) {
  m_memoryBudget = bufferSize;
  ChunkReader reader(input, bufferSize, &longestLine_);
  if (!reader.passLeadingLines(m_skipLines, m_headerLines, header_)) {
    host_.message(LoadString(IDS_BINARY_FILE));
    return FileResult::Failed;
  }
  // Chunks are the buffer size however long the leading lines were.
  const bool fits = reader.fillUp();
  fileLineEnd_ = reader.leadingLineEnd();
  if (!fits) {
    if (progress)
      progress->step(reader.passed());
    return sortLargeFile(sink, reader, format, progress);
  }
  const std::string_view rest = reader.held();
  if (progress)
    progress->step(rest.size() / 2);
  ThrowIfCancelled(host_);
  return SortBuffer(sink, rest.data(), rest.size(), m_deleteDuplicates, &format) ? FileResult::Written
                                                                                 : FileResult::Failed;
}

OutputSettings CSortEngine::outputSettings(bool deleteDuplicates) {
  OutputSettings settings;
  settings.items = &m_outputItems;
  settings.quote = m_quote;
  settings.delimiter = m_delimiter;
  settings.lineEnd = m_lineEnd;
  settings.wholeLines = m_wholeLines != 0;
  settings.deleteDuplicates = deleteDuplicates;
  // Batches in proportion to the buffer, so that a small buffer keeps the whole run small.
  settings.batchBytes = std::clamp<std::size_t>(m_memoryBudget / 16, 16 << 10, 1 << 20);
  return settings;
}

void CSortEngine::writeHeader(OutputFile& out) {
  if (header_.empty())
    return;
  // Formatted like the records, but never sorted and never dropped as duplicates.
  OutputWriter writer(outputSettings(false), out);
  for (const std::string& line : header_)
    writer.add(line);
  writer.finish();
}

int CSortEngine::SortBuffer(OutputSink& sink, const char* buffer, std::size_t length, int deleteDuplicates,
                            const std::string* format) {
  SortedBuffer sorted(m_keys, m_delimiter, &host_);
  if (sorted.build(buffer, length) == SplitStatus::Binary) {
    host_.message(LoadString(IDS_BINARY_FILE));
    return 0;
  }
  OutputFile& out = sink.open();
  if (!format) {
    writeRun(out, sorted);
    sink.commit();
    return 1;
  }
  m_lineEnd = fileLineEnd_.empty() ? sorted.lineEnd() : fileLineEnd_;
  ParseOutputFormat(m_outputItems, *format);
  writeHeader(out);
  OutputWriter writer(outputSettings(deleteDuplicates != 0), out);
  sorted.forEach([&](std::string_view line) { writer.add(line); });
  writer.finish();
  sink.commit();
  return 1;
}

FileResult CSortEngine::sortLargeFile(OutputSink& sink, ChunkReader& reader, const std::string& format,
                                      Progress* progress) {
  std::vector<TempFile> runs; // before the writer: its thread ends before the files are removed
  std::uint64_t deferred = 0;
  {
    SortedBuffer sorted(m_keys, m_delimiter, &host_);
    RunWriter runWriter;
    bool first = true;
    std::string_view chunk, lookahead;
    for (ChunkReader::Next got; (got = reader.next(chunk, lookahead)) != ChunkReader::Next::End;) {
      if (got == ChunkReader::Next::Binary) {
        host_.message(LoadString(IDS_BINARY_FILE));
        return FileResult::Failed;
      }
      if (chunk.size() > UINT32_MAX)
        throw FileError(reader.path(), EFBIG, "read"); // a line of 4 GiB or more
      // The output's line end is the first chunk's first one; the byte after the chunk tells a CR
      // at its end from CR LF.
      if (first)
        m_lineEnd = !fileLineEnd_.empty() ? fileLineEnd_
                                          : DetectLineEnd(chunk.data(), chunk.size() + lookahead.size());
      const std::size_t kept = chunk.size();
      SplitStatus status = sorted.build(chunk.data(), kept);
      if (status == SplitStatus::Binary) {
        host_.message(LoadString(IDS_BINARY_FILE));
        return FileResult::Failed;
      }
      if (progress)
        progress->step(first ? kept / 2 : kept / 3);
      if (status == SplitStatus::Lines) {
        runs.emplace_back();
        runWriter.begin(runs.back().path());
        sorted.forEach([&](std::string_view text) { runWriter.writeLine(text); });
        runWriter.end();
      }
      if (progress)
        progress->step(first ? kept / 2 : kept / 3);
      ThrowIfCancelled(host_);
      // What the divisions leave over goes to the merge, so that the file's steps add up to its bytes.
      deferred += first ? kept % 2 : kept - 2 * (kept / 3);
      first = false;
    }
    runWriter.finish();
  }
  reader.release();
  // Without any line (only blank lines) the output is empty, or holds the header alone.
  host_.setBusy(true);
  try {
    mergeToOutput(runs, sink, format, progress, deferred);
  } catch (...) {
    host_.setBusy(false);
    throw;
  }
  host_.setBusy(false);
  return FileResult::Written;
}

void CSortEngine::mergePass(std::vector<TempFile>& runs, std::size_t group, bool twoThreads,
                            MergeProgress& meter, std::uint64_t movedBefore) {
  const std::size_t groups = (runs.size() + group - 1) / group;
  // Created here, not on the second thread: the files are tracked for the signal handler.
  std::vector<TempFile> merged(groups);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> moved{0}; // bytes written by both threads, added in batches
  // The second thread gives up its group as soon as the calling thread stops (an error, or the
  // user's cancel): the calling thread waits for it before it can go on.
  struct Stopped {};
  std::mutex mutex;
  std::condition_variable ended;
  bool secondEnded = false;
  std::vector<std::size_t> doneBySecond; // groups merged by the second thread, inputs not yet removed
  // The merged runs go as soon as their group is done, and their TempFiles forget them at once: a
  // name removed here may soon belong to another program's file, which must not be removed again
  // by name later. All go on the calling thread, one call each, so that its system calls do not
  // depend on which thread merged what.
  auto removeInputs = [&](std::size_t i) {
    for (std::size_t j = i * group, end = std::min(runs.size(), j + group); j < end; ++j)
      runs[j].remove();
  };
  auto removeDoneBySecond = [&] {
    std::vector<std::size_t> done;
    {
      std::lock_guard<std::mutex> lock(mutex);
      done.swap(doneBySecond);
    }
    for (std::size_t i : done)
      removeInputs(i);
  };
  auto work = [&](const RecordOrder& order, std::size_t block, bool callingThread) {
    std::uint64_t pending = 0; // bytes written and not yet added to `moved`
    for (std::size_t i; !stop && (i = next++) < groups;) {
      const std::size_t begin = i * group, end = std::min(runs.size(), begin + group);
      std::vector<std::string> paths;
      for (std::size_t j = begin; j < end; ++j)
        paths.push_back(runs[j].path());
      RunSink out(merged[i].path(), false);
      OutputFile& file = out.open();
      mergeFiles(paths, order, m_delimiter, m_keys, block, [&](std::string_view line) {
        file.write(line);
        file.write("\n");
        pending += line.size() + 1;
        if (callingThread) {
          if (meter.due(movedBefore + moved.load(std::memory_order_relaxed) + pending)) {
            moved += std::exchange(pending, 0);
            meter.report(movedBefore + moved);
          }
          return;
        }
        if (pending >= kRunWriteBlock)
          moved += std::exchange(pending, 0);
        if (stop.load(std::memory_order_relaxed))
          throw Stopped{};
      });
      out.commit();
      moved += std::exchange(pending, 0);
      if (!callingThread) {
        std::lock_guard<std::mutex> lock(mutex);
        doneBySecond.push_back(i);
        continue;
      }
      removeInputs(i);
      removeDoneBySecond();
    }
  };
  std::exception_ptr secondFailed;
  RecordOrder quietOrder(m_keys, nullptr); // the second thread never pumps the host
  std::thread second;
  if (groups > 1 && twoThreads)
    second = StartQuietThread([&] {
      try {
        work(quietOrder, mergeBlock(group, 2), false);
      } catch (...) {
        secondFailed = std::current_exception();
        stop = true;
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        secondEnded = true;
      }
      ended.notify_all();
    });
  const std::size_t block = mergeBlock(group, second.joinable() ? 2 : 1);
  try {
    RecordOrder order(m_keys, &host_);
    work(order, block, true);
    // The second thread may have a whole group left: the host keeps its turns meanwhile, the bar
    // follows that thread's bytes, and a cancel stops it.
    std::unique_lock<std::mutex> lock(mutex);
    while (second.joinable() && !secondEnded) {
      if (ended.wait_for(lock, std::chrono::milliseconds(kWaitTurnMs)) == std::cv_status::no_timeout &&
          secondEnded)
        break;
      lock.unlock();
      removeDoneBySecond();
      meter.report(movedBefore + moved);
      order.pump();
      ThrowIfCancelled(host_);
      lock.lock();
    }
  } catch (...) {
    stop = true;
    if (second.joinable())
      second.join();
    throw;
  }
  if (second.joinable())
    second.join();
  if (secondFailed)
    std::rethrow_exception(secondFailed);
  removeDoneBySecond();
  runs = std::move(merged);
}

void CSortEngine::mergeToOutput(std::vector<TempFile>& runs, OutputSink& sink, const std::string& format,
                                Progress* progress, std::uint64_t deferred) {
  // Every descriptor counts: the runs of both groups of a pass and their outputs, the output of
  // the last merge, and what the program holds open already (a desktop program holds several).
  const std::size_t wanted = std::max<std::size_t>(2, m_mergeFanIn);
  const MergePlan plan = planMerge(
      runs.size(), wanted, descriptorsFree(std::max(wanted + 1, 2 * (kPassGroup + 1)) + kSpareDescriptors));
  if (runs.size() > 1 && plan.fanIn < 2)
    throw FileError(TemporaryDirectory(), EMFILE, "open");
  // Every pass moves every byte of the runs once: the bar's share of the merge goes to the passes
  // in equal parts.
  std::uint64_t totalBytes = 0;
  for (const TempFile& t : runs) {
    std::error_code ec;
    totalBytes += std::filesystem::file_size(t.path(), ec);
  }
  std::uint64_t passes = 1;
  for (std::size_t n = runs.size(); n > plan.fanIn; n = (n + plan.group - 1) / plan.group)
    ++passes;
  MergeProgress meter(host_, progress, deferred, passes * totalBytes);
  // Passes before the last merge groups of a few dozen runs, two groups at a time, until the last
  // can take all that are left.
  std::uint64_t moved = 0;
  while (runs.size() > plan.fanIn) {
    mergePass(runs, plan.group, plan.twoThreads, meter, moved);
    moved += totalBytes;
  }

  RecordOrder order(m_keys, &host_);
  ParseOutputFormat(m_outputItems, format);
  OutputFile& out = sink.open();
  writeHeader(out);
  OutputWriter writer(outputSettings(m_deleteDuplicates != 0), out);
  std::vector<std::string> paths = pathsOf(runs);
  mergeFiles(paths, order, m_delimiter, m_keys, mergeBlock(paths.size()), [&](std::string_view line) {
    writer.add(line);
    moved += line.size() + 1;
    if (meter.due(moved))
      meter.report(moved);
  });
  writer.finish();
  // Removing a large file takes a while (its cached pages are freed): the runs go on a second
  // thread while the output is made durable. Each TempFile forgets its name as it is removed.
  auto removeRuns = [&runs] {
    for (TempFile& t : runs)
      t.remove();
  };
  std::thread remover;
  if (std::thread::hardware_concurrency() >= 2)
    remover = StartQuietThread(removeRuns);
  JoinOnExit joined(remover);
  sink.commit();
  meter.finish();
  if (remover.joinable())
    remover.join();
  else
    removeRuns();
}

int CSortEngine::MergeRuns(const std::string& a, const std::string& b) {
  RecordOrder order(m_keys, &host_);
  std::string scratch = a + ".tmp";
  {
    RunSink out(scratch);
    OutputFile& file = out.open();
    // Newer lines (B) win ties: B is passed as the newer run.
    mergeFiles({a, b}, order, m_delimiter, m_keys, kRunBlock, [&](std::string_view line) {
      file.write(line);
      file.write("\n");
    });
    out.commit();
  }
  ::unlink(b.c_str());
  if (::rename(scratch.c_str(), a.c_str()) != 0)
    throw FileError(a, errno, "rename");
  return 1;
}

int CSortEngine::WriteOutput(const std::string& run, OutputSink& sink, const std::string& format,
                             int deleteDuplicates) {
  ParseOutputFormat(m_outputItems, format);
  OutputFile& out = sink.open();
  OutputWriter writer(outputSettings(deleteDuplicates != 0), out);
  LineReader reader(run, kRunBlock);
  std::string_view line;
  while (reader.next(line))
    writer.add(line);
  writer.finish();
  sink.commit();
  ::unlink(run.c_str());
  return 1;
}

} // namespace trellion
