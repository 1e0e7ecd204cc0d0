#include "engine/run_merge.h"

#include "base/file_error.h"
#include "base/host.h"
#include "engine/cancel.h"
#include "engine/progress.h"
#include "engine/run_writer.h"
#include "engine/work_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <utility>

namespace trellion {

namespace {
constexpr std::size_t kMinMergeBlock = 16 << 10; // read block of one run among a few dozen
constexpr std::size_t kMergeMemory = 1 << 20;    // read blocks of one merge of many runs, together
constexpr std::size_t kSmallestBlock = 4 << 10;  // read block of one run among hundreds
constexpr int kWaitTurnMs = 15; // how often a thread waiting for another gives the host its turn
} // namespace

std::size_t mergeBlock(std::size_t runs, std::size_t threads) {
  runs = std::max<std::size_t>(1, runs);
  const std::size_t many = kMergeMemory / threads / runs;
  return std::max({kSmallestBlock, std::min(kMinMergeBlock, many), kRunBlock / threads / runs});
}

// The number of descriptors open in this process, counted below `limit`.
static std::size_t descriptorsOpen(rlim_t limit) {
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

MergePlan planMerge(std::size_t runs, std::size_t fanIn, std::size_t free, unsigned threads) {
  // The spares are kept only where the smallest merge (two runs into one output) fits beside them:
  // below that, every free descriptor goes to the merge, which then takes more passes.
  const std::size_t usable = free >= kSpareDescriptors + 3 ? free - kSpareDescriptors : free;
  MergePlan plan;
  plan.fanIn = std::min(fanIn, usable > 0 ? usable - 1 : 0);
  plan.group = std::min(plan.fanIn, kPassGroup);
  if (runs <= plan.fanIn || plan.group < 2)
    return plan;
  // Each thread holds its group's runs and its output open: fewer threads where that does not fit
  // groups of at least two runs.
  unsigned t = std::max(1u, threads);
  while (t > 1 && usable / t < 3)
    --t;
  if (t > 1)
    plan.group = std::min(plan.group, usable / t - 1);
  const std::size_t groups = (runs + plan.group - 1) / plan.group;
  plan.threads = static_cast<unsigned>(std::min<std::size_t>(t, groups));
  return plan;
}

void mergePass(std::vector<TempFile>& runs, std::size_t group, unsigned threads, WorkPool* pool,
               const std::vector<SortKey>& keys, char delimiter, Host& host, MergeProgress& meter,
               std::uint64_t movedBefore) {
  const std::size_t groups = (runs.size() + group - 1) / group;
  // Created here, not on the other threads: the files are tracked for the signal handler.
  std::vector<TempFile> merged(groups);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> moved{0}; // bytes written by all threads, added in batches
  // The other threads give up their groups as soon as the calling thread stops (an error, or the
  // user's cancel): the calling thread waits for them before it can go on.
  struct Stopped {};
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t helpersRunning = 0;
  std::vector<std::size_t> doneByHelpers; // groups merged by the other threads, inputs not yet removed
  // The merged runs go as soon as their group is done, and their TempFiles forget them at once: a
  // name removed here may soon belong to another program's file, which must not be removed again
  // by name later. All go on the calling thread, one call each, so that its system calls do not
  // depend on which thread merged what.
  auto removeInputs = [&](std::size_t i) {
    for (std::size_t j = i * group, end = std::min(runs.size(), j + group); j < end; ++j)
      runs[j].remove();
  };
  auto removeDoneByHelpers = [&] {
    std::vector<std::size_t> done;
    {
      std::lock_guard<std::mutex> lock(mutex);
      done.swap(doneByHelpers);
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
      mergeFiles(paths, order, delimiter, keys, block, [&](std::string_view line) {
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
        doneByHelpers.push_back(i);
        continue;
      }
      removeInputs(i);
      removeDoneByHelpers();
    }
  };
  // The first failure of a helper; the calling thread's own failures leave by its stack.
  std::exception_ptr helperFailed;
  RecordOrder quietOrder(keys, nullptr); // the other threads never pump the host
  const std::size_t helpersWanted = std::min<std::size_t>(std::max(1u, threads), groups) - 1;
  const std::size_t block = mergeBlock(group, helpersWanted + 1);
  std::vector<WorkPool::Handle> helpers;
  helpers.reserve(helpersWanted); // a started thread is never dropped joinable by a failed push_back
  for (std::size_t h = 0; h < helpersWanted; ++h) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++helpersRunning;
    }
    WorkPool::Handle helper = StartTask(pool, [&] {
      std::exception_ptr failure;
      try {
        work(quietOrder, block, false);
      } catch (const Stopped&) {
      } catch (...) {
        failure = std::current_exception();
        stop = true;
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (failure && !helperFailed)
          helperFailed = failure;
        --helpersRunning;
      }
      ended.notify_all();
    });
    if (!helper.joinable()) {
      std::lock_guard<std::mutex> lock(mutex);
      --helpersRunning;
      break; // the calling thread takes the groups no helper takes
    }
    helpers.push_back(std::move(helper));
  }
  auto joinHelpers = [&] {
    for (WorkPool::Handle& helper : helpers)
      helper.join();
  };
  try {
    RecordOrder order(keys, &host);
    work(order, block, true);
    // The helpers may have whole groups left: the host keeps its turns meanwhile, the bar follows
    // their bytes, and a cancel stops them.
    std::unique_lock<std::mutex> lock(mutex);
    while (helpersRunning > 0) {
      if (ended.wait_for(lock, std::chrono::milliseconds(kWaitTurnMs)) == std::cv_status::no_timeout &&
          helpersRunning == 0)
        break;
      lock.unlock();
      removeDoneByHelpers();
      meter.report(movedBefore + moved);
      order.pump();
      ThrowIfCancelled(host);
      lock.lock();
    }
  } catch (...) {
    stop = true;
    joinHelpers();
    throw;
  }
  joinHelpers();
  if (helperFailed)
    std::rethrow_exception(helperFailed);
  removeDoneByHelpers();
  runs = std::move(merged);
}

std::vector<std::string> pathsOf(const std::vector<TempFile>& runs) {
  std::vector<std::string> paths;
  for (const TempFile& t : runs)
    paths.push_back(t.path());
  return paths;
}

// The first 8 bytes of a line, big-endian, zeros past its end: heads that differ order their lines
// as CompareLineBytes does (no line holds a NUL byte).
static std::uint64_t LineHead(std::string_view line) {
  std::uint64_t head = 0;
  const std::size_t n = std::min<std::size_t>(8, line.size());
  for (std::size_t k = 0; k < n; ++k)
    head = head << 8 | static_cast<unsigned char>(line[k]);
  return n == 0 ? 0 : head << (8 * (8 - n));
}

bool RunCursor::advance(char delimiter, const std::vector<SortKey>& sortKeys) {
  live = reader->next(line);
  if (live && !sortKeys.empty()) {
    FindKeys(line, delimiter, sortKeys, spans.data());
    const bool caseSensitive = sortKeys[0].caseSensitive != 0;
    for (std::size_t j = 0; j < sortKeys.size(); ++j) {
      keys[j] = line.substr(spans[j].offset, spans[j].length);
      if (j > 0 && sortKeys[j].numeric)
        numbers[j] = SortKeyPrefix(keys[j], sortKeys[j], caseSensitive);
    }
    prefix = SortKeyPrefix(keys[0], sortKeys[0], caseSensitive);
    numbers[0] = prefix;
    // As in the in-memory sort: a first key that its prefix holds whole.
    shortKey = sortKeys.size() == 1 && PrefixDecides(prefix, keys[0].size(), keys[0].size(), sortKeys[0]);
    head = LineHead(line);
  }
  return live;
}

} // namespace trellion
