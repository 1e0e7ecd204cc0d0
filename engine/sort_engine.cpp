#include "engine/sort_engine.h"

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
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace trellion {

namespace {
constexpr std::size_t kRunBlock = 256 << 10;     // read block of run files (shared by a merge's runs)
constexpr std::size_t kRunWriteBlock = 64 << 10; // write block of run files
constexpr std::size_t kMinMergeBlock = 16 << 10; // smallest read block of one merged run

// Writes plain records (a run file) through a buffered file.
void writeRun(OutputFile& out, const SortedBuffer& sorted, char delimiter) {
  std::string line;
  sorted.forEach([&](std::string_view text) {
    line.clear();
    WriteRecordLine(line, text, kQuote, delimiter, "\n");
    out.write(line);
  });
}

// One run being merged: its reader, its current line and that line's key texts.
struct RunCursor {
  std::unique_ptr<LineReader> reader;
  std::string_view line;
  std::vector<std::string_view> keys;
  std::vector<KeySpan> spans;
  std::uint64_t prefix = 0; // KeyPrefix of the first key
  bool live = false;

  bool advance(char delimiter, const std::vector<SortKey>& sortKeys) {
    live = reader->next(line);
    if (live && !sortKeys.empty()) {
      FindKeys(line, delimiter, sortKeys, spans.data());
      for (std::size_t j = 0; j < sortKeys.size(); ++j)
        keys[j] = line.substr(spans[j].offset, spans[j].length);
      prefix = KeyPrefix(keys[0], sortKeys[0].caseSensitive != 0);
    }
    return live;
  }
};

// Merges the runs, oldest first in `paths`, calling emit(line) in merged order. Equal keys: the
// newer run first; no usable keys: the runs one after the other.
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
    for (RunCursor& r : runs)
      while (r.advance(delimiter, keys))
        emit(r.line);
    return;
  }
  // A heap of run indices whose top is the line to write next.
  const bool ascending = keys[0].ascending != 0;
  auto after = [&](std::size_t a, std::size_t b) {
    const RunCursor& x = runs[a];
    const RunCursor& y = runs[b];
    if (x.prefix != y.prefix)
      return (x.prefix > y.prefix) == ascending;
    int c = order.compare(x.keys.data(), y.keys.data());
    return c != 0 ? c > 0 : a < b;
  };
  std::vector<std::size_t> heap;
  for (std::size_t i = 0; i < runs.size(); ++i)
    if (runs[i].advance(delimiter, keys))
      heap.push_back(i);
  std::make_heap(heap.begin(), heap.end(), after);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), after);
    std::size_t top = heap.back();
    emit(runs[top].line);
    if (runs[top].advance(delimiter, keys))
      std::push_heap(heap.begin(), heap.end(), after);
    else
      heap.pop_back();
  }
}

std::vector<std::string> pathsOf(const std::vector<TempFile>& runs) {
  std::vector<std::string> paths;
  for (const TempFile& t : runs)
    paths.push_back(t.path());
  return paths;
}

// A sink that writes a run file that already exists (a TempFile's path).
class RunSink : public OutputSink {
public:
  explicit RunSink(const std::string& path) : path_(path) {}
  OutputFile& open() override {
    if (!open_) {
      int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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

std::size_t FindChunkCut(const char* chunk, std::size_t length) {
  for (std::size_t i = length; i-- > 1;)
    if (chunk[i] == '\n' || chunk[i] == '\r')
      return i + 1;
  return 0;
}

CSortEngine::CSortEngine(Host& host, const JobFields& job, int skipLines) : host_(host) {
  m_deleteDuplicates = job.m_deleteDuplicates;
  m_skipLines = skipLines;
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
  try {
    m_memoryBudget = bufferSize;
    std::size_t n = bufferSize;
    if (input.isRegular() && input.size() < n)
      n = static_cast<std::size_t>(input.size());
    // Not value-initialised: the buffer can be tens of megabytes, and every byte used is read first.
    std::unique_ptr<char[]> buffer(new char[n + 1]);
    std::size_t got = input.read(buffer.get(), n);
    std::size_t pos = 0;
    for (int i = 0; i < m_skipLines; ++i) {
      const char* end = buffer.get() + got;
      const char* p = buffer.get() + pos;
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
      const char* nul = lf ? static_cast<const char*>(std::memchr(p, '\0', lf - p)) : nullptr;
      if (!lf || nul)
        return FileResult::Skipped;
      pos = static_cast<std::size_t>(lf - buffer.get()) + 1;
    }
    const bool fits = input.isRegular() ? input.size() <= n : got < n;
    if (!fits) {
      if (progress)
        progress->step(pos);
      return sortLargeFile(sink, input, buffer, n + 1, pos, got, format, progress);
    }
    if (progress)
      progress->step((got - pos) / 2);
    return SortBuffer(sink, buffer.get() + pos, got - pos, m_deleteDuplicates, &format) ? FileResult::Written
                                                                                        : FileResult::Failed;
  } catch (const FileError& e) {
    host_.fileError(e);
    return FileResult::Failed;
  }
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

int CSortEngine::SortBuffer(OutputSink& sink, const char* buffer, std::size_t length, int deleteDuplicates,
                            const std::string* format) {
  SortedBuffer sorted(m_keys, m_delimiter, &host_);
  if (sorted.build(buffer, length) != SplitStatus::Lines) {
    host_.message(LoadString(IDS_BINARY_FILE));
    return 0;
  }
  OutputFile& out = sink.open();
  if (!format) {
    writeRun(out, sorted, m_delimiter);
    sink.commit();
    return 1;
  }
  m_lineEnd = sorted.lineEnd();
  ParseOutputFormat(m_outputItems, *format);
  OutputWriter writer(outputSettings(deleteDuplicates != 0), out);
  sorted.forEach([&](std::string_view line) { writer.add(line); });
  writer.finish();
  sink.commit();
  return 1;
}

FileResult CSortEngine::sortLargeFile(OutputSink& sink, InputFile& input, std::unique_ptr<char[]>& buffer,
                                      std::size_t capacity, std::size_t start, std::size_t have,
                                      const std::string& format, Progress* progress) {
  const std::size_t chunkLength = have - start;
  std::vector<TempFile> runs;
  SortedBuffer sorted(m_keys, m_delimiter, &host_);
  bool eof = false, first = true, anyLine = false;
  std::uint64_t deferred = 0;
  while (have > start) {
    std::size_t length = have - start;
    std::size_t kept = length;
    if (!eof && length >= chunkLength) {
      kept = FindChunkCut(buffer.get() + start, length);
      // A line longer than the chunk: read on until it ends, so the file is processed whole.
      while (kept == 0 && !eof) {
        std::size_t old = have;
        std::size_t grown = std::max(capacity * 2, have + chunkLength + 1);
        std::unique_ptr<char[]> larger(new char[grown]);
        std::memcpy(larger.get(), buffer.get(), have);
        buffer = std::move(larger);
        capacity = grown;
        have += input.read(buffer.get() + have, capacity - 1 - have);
        eof = have < capacity - 1;
        for (std::size_t i = std::max(old, start + 1); i < have && kept == 0; ++i)
          if (buffer[i] == '\n' || buffer[i] == '\r')
            kept = i + 1 - start;
        if (kept == 0 && eof)
          kept = have - start;
      }
    }
    if (start + kept > UINT32_MAX)
      throw FileError(input.path(), EFBIG, "read"); // a line of 4 GiB or more
    // The output's line end is the first chunk's first one: a first line longer than the buffer
    // has its end only once the chunk was read on (one byte past the cut tells CR from CR LF).
    if (first)
      m_lineEnd = DetectLineEnd(buffer.get() + start, std::min(kept + 1, have - start));
    SplitStatus status = sorted.build(buffer.get() + start, kept);
    if (status == SplitStatus::Binary) {
      host_.message(LoadString(IDS_BINARY_FILE));
      return FileResult::Failed;
    }
    if (progress)
      progress->step(first ? kept / 2 : kept / 3);
    if (status == SplitStatus::Lines) {
      anyLine = true;
      runs.emplace_back();
      RunSink run(runs.back().path());
      writeRun(run.open(), sorted, m_delimiter);
      run.commit();
    }
    if (progress)
      progress->step(first ? kept / 2 : kept / 3);
    if (!first)
      deferred += kept / 3;
    first = false;
    // The bytes after the cut begin the next chunk.
    std::size_t tail = have - (start + kept);
    std::memmove(buffer.get(), buffer.get() + start + kept, tail);
    start = 0;
    have = tail;
    if (!eof && have < chunkLength) {
      std::size_t want = chunkLength - have;
      std::size_t got = input.read(buffer.get() + have, want);
      have += got;
      eof = got < want;
    }
  }
  buffer.reset();
  if (!anyLine) {
    host_.message(LoadString(IDS_BINARY_FILE));
    return FileResult::Failed;
  }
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

void CSortEngine::mergeToOutput(std::vector<TempFile>& runs, OutputSink& sink, const std::string& format,
                                Progress* progress, std::uint64_t deferred) {
  RecordOrder order(m_keys, &host_);
  const std::size_t fanIn = std::max<std::size_t>(2, m_mergeFanIn);
  m_mergePasses = 1;
  while (runs.size() > fanIn) {
    std::vector<TempFile> merged;
    for (std::size_t i = 0; i < runs.size(); i += fanIn) {
      std::size_t end = std::min(runs.size(), i + fanIn);
      std::vector<std::string> group;
      for (std::size_t j = i; j < end; ++j)
        group.push_back(runs[j].path());
      merged.emplace_back();
      RunSink out(merged.back().path());
      OutputFile& file = out.open();
      std::size_t block = std::max(kMinMergeBlock, kRunBlock / group.size());
      mergeFiles(group, order, m_delimiter, m_keys, block, [&](std::string_view line) {
        file.write(line);
        file.write("\n");
      });
      out.commit();
      for (std::size_t j = i; j < end; ++j)
        runs[j].remove();
    }
    runs = std::move(merged);
    ++m_mergePasses;
  }

  ParseOutputFormat(m_outputItems, format);
  OutputFile& out = sink.open();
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
  std::vector<std::string> paths = pathsOf(runs);
  std::size_t block = std::max(kMinMergeBlock, kRunBlock / std::max<std::size_t>(1, paths.size()));
  mergeFiles(paths, order, m_delimiter, m_keys, block, [&](std::string_view line) {
    writer.add(line);
    if (progress && deferred > 0) {
      consumed += line.size() + 1;
      std::uint64_t target =
          totalBytes ? std::min<std::uint64_t>(deferred, static_cast<unsigned __int128>(deferred) * consumed /
                                                             totalBytes)
                     : 0;
      if (target - stepped >= perIncrement) {
        progress->step(target - stepped);
        stepped = target;
      }
    }
  });
  writer.finish();
  sink.commit();
  if (progress && deferred > stepped)
    progress->step(deferred - stepped);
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
