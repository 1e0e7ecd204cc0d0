#include "engine/sort_engine.h"

#include "engine/chunk_reader.h"
#include "engine/file_error.h"
#include "engine/fileio.h"
#include "engine/host.h"
#include "engine/lines.h"
#include "engine/output_writer.h"
#include "engine/progress.h"
#include "engine/record_order.h"
#include "engine/sort_job.h"
#include "engine/sorted_buffer.h"
#include "res/strings.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstring>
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
constexpr std::size_t kRunWriteBlock = 64 << 10; // write block of run files
constexpr std::size_t kMinMergeBlock = 16 << 10; // read block of one run among a few dozen
constexpr std::size_t kMergeMemory = 1 << 20;    // read blocks of one merge of many runs, together
constexpr std::size_t kSmallestBlock = 4 << 10;  // read block of one run among hundreds
constexpr std::size_t kPassGroup = 64;           // runs merged into one by a pass before the last

// The read block of each of `runs` runs merged at once by one thread of `threads`: a few runs share
// kRunBlock, a few dozen take kMinMergeBlock each, and hundreds share kMergeMemory.
std::size_t mergeBlock(std::size_t runs, std::size_t threads = 1) {
  runs = std::max<std::size_t>(1, runs);
  const std::size_t many = kMergeMemory / threads / runs;
  return std::max({kSmallestBlock, std::min(kMinMergeBlock, many), kRunBlock / threads / runs});
}

// How many runs may be open at once: `wanted`, or fewer when the descriptor limit is lower than
// that (the soft limit is raised towards the hard one first). Leaves room for the other files.
std::size_t runsOpenAtOnce(std::size_t wanted) {
  constexpr rlim_t kSpare = 64;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
    return wanted;
  const rlim_t need = static_cast<rlim_t>(wanted) + kSpare;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < need) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? need : std::min(need, limit.rlim_max);
    if (raised.rlim_cur > limit.rlim_cur && ::setrlimit(RLIMIT_NOFILE, &raised) == 0)
      limit = raised;
  }
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= need)
    return wanted;
  return limit.rlim_cur > kSpare + 2 ? static_cast<std::size_t>(limit.rlim_cur - kSpare) : 2;
}

// Starts `body` on a new thread with every signal blocked, so that signals (and their cleanup) are
// handled on the calling thread alone. An empty thread when none is to be had (process limits, or
// no memory for it): the caller then does the work itself.
template <class Body> std::thread StartQuietThread(Body&& body) {
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  std::thread thread;
  try {
    thread = std::thread(std::forward<Body>(body));
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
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

// Writes plain records (a run file) through a buffered file: each line exactly as read, then LF.
void writeRun(OutputFile& out, const SortedBuffer& sorted) {
  sorted.forEach([&](std::string_view text) {
    out.write(text);
    out.write("\n");
  });
}

// Writes run files on a second thread: the calling thread fills blocks and hands them over, the
// second thread writes them in order, so that reading and sorting the next chunk overlaps writing
// this one. Without a second thread the calling thread writes each block as it fills. The first
// error is thrown by the next call that hands over or waits; the blocks after it are dropped.
class RunWriter {
public:
  RunWriter() {
    if (std::thread::hardware_concurrency() >= 2)
      worker_ = StartQuietThread([this] { loop(); });
  }
  ~RunWriter() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
      worker_.join();
  }
  RunWriter(const RunWriter&) = delete;
  RunWriter& operator=(const RunWriter&) = delete;

  // Starts writing the run file at `path` (an existing TempFile), from its beginning.
  void begin(const std::string& path) {
    Block& block = blocks_[filling_];
    block.path = path;
    block.opens = true;
  }
  void write(std::string_view bytes) {
    while (!bytes.empty()) {
      Block& block = blocks_[filling_];
      if (!block.data)
        block.data.reset(new char[kBlockSize]);
      const std::size_t n = std::min(bytes.size(), kBlockSize - block.used);
      std::memcpy(block.data.get() + block.used, bytes.data(), n);
      block.used += n;
      bytes.remove_prefix(n);
      if (block.used == kBlockSize)
        handOver(false);
    }
  }
  // Writes a line and LF.
  void writeLine(std::string_view line) {
    Block& block = blocks_[filling_];
    if (block.data && line.size() < kBlockSize - block.used) {
      std::memcpy(block.data.get() + block.used, line.data(), line.size());
      block.used += line.size();
      block.data[block.used++] = '\n'; // the check above leaves room for it
      return;
    }
    write(line);
    write("\n");
  }
  // Ends the run file: what is left is written and the file closed.
  void end() { handOver(true); }
  // Waits until every run file is written and closed.
  void finish() {
    if (!worker_.joinable())
      return;
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.notify_all();
    done_.wait(lock, [this] { return queued_ == 0 || failure_; });
    if (failure_)
      std::rethrow_exception(failure_);
  }

private:
  static constexpr std::size_t kBlocks = 4, kBlockSize = 32 << 10;
  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t used = 0;
    std::string path;    // the file this block begins, when `opens`
    bool opens = false;  // the first block of a file
    bool closes = false; // the last block of a file
  };

  void handOver(bool closes) {
    Block& block = blocks_[filling_];
    block.closes = closes;
    if (!worker_.joinable()) {
      process(block);
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (failure_)
      std::rethrow_exception(failure_);
    ++queued_;
    // Woken for two blocks at a time (or a file's last): half the wake-ups, as many writes.
    if (queued_ >= 2 || closes)
      wake_.notify_all();
    done_.wait(lock, [this] { return queued_ < kBlocks || failure_; });
    if (failure_)
      std::rethrow_exception(failure_);
    filling_ = (head_ + queued_) % kBlocks;
  }

  // Writes one block on the thread that writes.
  void process(Block& block) {
    if (block.opens) {
      block.opens = false;
      // Never created here: the file exists, and one removed by the interrupt handler in the
      // meantime must stay removed.
      int fd = ::open(block.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (fd < 0)
        throw FileError(block.path, errno, "open");
      file_ = OutputFile(fd, block.path, true, 0); // unbuffered: the blocks are the buffer
    }
    std::size_t used = std::exchange(block.used, 0);
    file_.write(std::string_view(block.data.get(), used));
    if (block.closes)
      file_.close(false);
  }

  void loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || (queued_ > 0 && !failure_); });
      if (stop_)
        return;
      Block& block = blocks_[head_];
      lock.unlock();
      std::exception_ptr failure;
      try {
        process(block);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure)
        failure_ = failure;
      head_ = (head_ + 1) % kBlocks;
      --queued_;
      done_.notify_all();
    }
  }

  Block blocks_[kBlocks];
  std::size_t filling_ = 0; // the block being filled by the calling thread
  OutputFile file_;         // the run file being written, on the thread that writes
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::size_t head_ = 0;   // the oldest block handed over
  std::size_t queued_ = 0; // blocks handed over and not yet written
  std::exception_ptr failure_;
  bool stop_ = false;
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

// A sink that writes a run file, created unless `create` is false. Off the calling thread it must be
// false (the file is a TempFile's): a file that the interrupt handler removed meanwhile must not
// come back.
class RunSink : public OutputSink {
public:
  explicit RunSink(const std::string& path, bool create = true) : path_(path), create_(create) {}
  OutputFile& open() override {
    if (!open_) {
      int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | (create_ ? O_CREAT : 0), 0600);
      if (fd < 0)
        throw FileError(path_, errno, "open");
      file_ = OutputFile(fd, path_, true, kRunWriteBlock);
      open_ = true;
    }
    return file_;
  }
  void commit() override { file_.close(false); }

private:
  std::string path_;
  bool create_;
  OutputFile file_;
  bool open_ = false;
};
} // namespace

OutputSink::~OutputSink() = default;

ReplacingSink::ReplacingSink(std::string path, std::function<bool()> mayReplace)
    : path_(std::move(path)), mayReplace_(std::move(mayReplace)) {}
ReplacingSink::~ReplacingSink() = default;

OutputFile& ReplacingSink::open() {
  if (!output_)
    output_ = std::make_unique<ReplacingOutput>(path_);
  return output_->file();
}

void ReplacingSink::commit() {
  open();
  if (!mayReplace_) {
    output_->commit();
    return;
  }
  if (output_->commitIfAbsent())
    return;
  if (!mayReplace_()) {
    output_->discard();
    throw OutputNotReplaced{};
  }
  output_->commit();
}

void StreamSink::commit() {
  file_.flush();
}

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
      if (!first)
        deferred += kept / 3;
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

void CSortEngine::mergePass(std::vector<TempFile>& runs, std::size_t group) {
  const std::size_t groups = (runs.size() + group - 1) / group;
  // Created here, not on the second thread: the files are tracked for the signal handler.
  std::vector<TempFile> merged(groups);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  auto work = [&](const RecordOrder& order, std::size_t block) {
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
      });
      out.commit();
      // The merged runs go now; their TempFiles forget them on the calling thread afterwards.
      for (const std::string& path : paths)
        ::unlink(path.c_str());
    }
  };
  std::exception_ptr secondFailed;
  RecordOrder quietOrder(m_keys, nullptr); // the second thread never pumps the host
  std::thread second;
  if (groups > 1 && std::thread::hardware_concurrency() >= 2)
    second = StartQuietThread([&] {
      try {
        work(quietOrder, mergeBlock(group, 2));
      } catch (...) {
        secondFailed = std::current_exception();
        stop = true;
      }
    });
  const std::size_t block = mergeBlock(group, second.joinable() ? 2 : 1);
  try {
    RecordOrder order(m_keys, &host_);
    work(order, block);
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
  for (TempFile& t : runs)
    t.remove();
  runs = std::move(merged);
}

void CSortEngine::mergeToOutput(std::vector<TempFile>& runs, OutputSink& sink, const std::string& format,
                                Progress* progress, std::uint64_t deferred) {
  const std::size_t fanIn = runsOpenAtOnce(std::max<std::size_t>(2, m_mergeFanIn));
  m_mergePasses = 1;
  // Passes before the last merge groups of a few dozen runs, two groups at a time, until the last
  // can take all that are left.
  while (runs.size() > fanIn) {
    mergePass(runs, std::min(fanIn, kPassGroup));
    ++m_mergePasses;
  }

  RecordOrder order(m_keys, &host_);
  ParseOutputFormat(m_outputItems, format);
  OutputFile& out = sink.open();
  writeHeader(out);
  OutputWriter writer(outputSettings(m_deleteDuplicates != 0), out);
  std::uint64_t totalBytes = 0;
  for (const TempFile& t : runs) {
    std::error_code ec;
    totalBytes += std::filesystem::file_size(t.path(), ec);
  }
  std::uint64_t consumed = 0, stepped = 0;
  const std::uint64_t perIncrement =
      progress && progress->total() > 0 ? static_cast<std::uint64_t>(progress->total() / Progress::kSteps + 1)
                                        : 0;
  // The bytes consumed at which the target first reaches stepped + perIncrement: the target is
  // worked out there only.
  auto nextCheck = [&]() -> std::uint64_t {
    if (perIncrement == 0)
      return 0;
    const std::uint64_t wanted = stepped + perIncrement;
    if (totalBytes == 0 || wanted > deferred)
      return UINT64_MAX;
    const unsigned __int128 product = static_cast<unsigned __int128>(wanted) * totalBytes;
    return static_cast<std::uint64_t>((product + deferred - 1) / deferred);
  };
  std::uint64_t check = nextCheck();
  std::vector<std::string> paths = pathsOf(runs);
  mergeFiles(paths, order, m_delimiter, m_keys, mergeBlock(paths.size()), [&](std::string_view line) {
    writer.add(line);
    if (progress && deferred > 0) {
      consumed += line.size() + 1;
      if (consumed < check)
        return;
      std::uint64_t target =
          totalBytes ? std::min<std::uint64_t>(deferred, static_cast<unsigned __int128>(deferred) * consumed /
                                                             totalBytes)
                     : 0;
      if (target - stepped >= perIncrement) {
        progress->step(target - stepped);
        stepped = target;
      }
      check = nextCheck();
    }
  });
  writer.finish();
  // Removing a large file takes a while (its cached pages are freed): the runs go on a second
  // thread while the output is made durable, and on this one too once it is. Their TempFiles
  // forget them afterwards.
  std::atomic<std::size_t> nextRemoved{0};
  auto removeRuns = [&paths, &nextRemoved] {
    for (std::size_t i; (i = nextRemoved++) < paths.size();)
      ::unlink(paths[i].c_str());
  };
  std::thread remover;
  if (std::thread::hardware_concurrency() >= 2)
    remover = StartQuietThread(removeRuns);
  JoinOnExit joined(remover);
  sink.commit();
  if (progress && deferred > stepped)
    progress->step(deferred - stepped);
  if (remover.joinable()) {
    removeRuns();
    remover.join();
  }
  for (TempFile& t : runs)
    t.remove();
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
