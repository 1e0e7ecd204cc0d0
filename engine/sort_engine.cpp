#include "engine/sort_engine.h"

#include "base/file_error.h"
#include "base/host.h"
#include "engine/cancel.h"
#include "engine/chunk_reader.h"
#include "engine/fileio.h"
#include "engine/lines.h"
#include "engine/output_dirs.h"
#include "engine/output_writer.h"
#include "engine/progress.h"
#include "engine/record_order.h"
#include "engine/run_merge.h"
#include "engine/run_status.h"
#include "engine/run_writer.h"
#include "engine/sorted_buffer.h"
#include "engine/task_group.h"
#include "res/strings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace trellion {

CSortEngine::CSortEngine(Host& host, const RunSettings& settings)
    : host_(host), settings_(settings), threads_(std::max(1u, settings.threads)) {
  ParseOutputFormat(outputItems_, settings_.outputFormat);
  encoding_ = ChoiceOf(settings_.encoding);
  if (encoding_ == EncodingChoice::CodePage)
    codePage_ = CodePage::Open(KnownEncodingName(settings_.encoding));
}

CSortEngine::~CSortEngine() = default;

FileResult CSortEngine::Process(const std::string& input, const std::string& output, Progress* progress,
                                std::vector<std::string>* madeDirs) {
  if (std::optional<FileError> failed = CreateOutputDirectories(output, madeDirs)) {
    // Said of the directory: the output file's own error would only be "No such file or directory".
    host_.fileError(*failed);
    return FileResult::Failed;
  }
  // No file there now: one that appears before the output is complete (another run writing the
  // same path) is only replaced when the user or the overwrite policy says so.
  longestLine_ = {};
  struct stat st {};
  bool existed = ::lstat(output.c_str(), &st) == 0;
  auto mayReplace = [this, &output] { return AskReplace(host_, output) == Host::Answer::Yes; };
  auto attempt = [&]() -> FileResult {
    try {
      InputFile in(input);
      ReplacingSink sink(output, existed ? std::function<bool()>() : mayReplace);
      FileResult result = ProcessStream(in, sink, progress);
      // The output replaced its target; a directory that would not sync is said of the directory.
      if (result == FileResult::Written && sink.folderSyncError() != 0)
        host_.fileError(FileError(sink.directory(), sink.folderSyncError(), "fsync"));
      return result;
    } catch (const FileError& e) {
      host_.fileError(e);
      return FileResult::Failed;
    } catch (const std::bad_alloc&) {
      noMemory(); // the input's or the output's own buffers
      return FileResult::Failed;
    } catch (const std::length_error&) {
      noMemory();
      return FileResult::Failed;
    } catch (const OutputNotReplaced&) {
      return FileResult::Skipped; // the host has said so
    } catch (const RunCancelled&) {
      return FileResult::Cancelled;
    }
  };
  // Every thread takes memory of its own (its stack, its allocator's arena): a file that finds too
  // little beside them is sorted again on this thread alone, so that whether it can be sorted does
  // not depend on the thread count. The bytes are the same either way.
  deferNoMemory_ = threads_ > 1;
  noMemoryDeferred_ = false;
  FileResult result = attempt();
  if (noMemoryDeferred_) {
    deferNoMemory_ = false;
    noMemoryDeferred_ = false;
    threads_ = 1;
    result = attempt();
    threads_ = std::max(1u, settings_.threads);
  }
  deferNoMemory_ = false;
  return result;
}

void CSortEngine::noMemory() {
  if (deferNoMemory_)
    noMemoryDeferred_ = true;
  else
    reportNoMemory();
}

namespace {
// Thrown when a file sorted in memory turns out larger than the buffer.
struct LargerThanBuffer {};
} // namespace

bool CSortEngine::ProcessInMemory(const std::string& input, std::string& bytes, std::uint64_t largest,
                                  Progress* progress, FileResult& result) {
  inMemoryOnly_ = true;
  longestLine_ = {};
  try {
    std::optional<InputFile> opened;
    try {
      opened.emplace(input);
    } catch (const FileError& e) {
      // No descriptor free while other files are in flight: this one goes alone, with them all.
      if (e.error == EMFILE || e.error == ENFILE)
        return false;
      throw;
    }
    InputFile& in = *opened;
    if (!in.isRegular() || in.size() > largest)
      return false;
    // Its output waits in memory for its turn: no more of it than its share of the buffer, so
    // that the files in flight together stay within the buffer whatever the format makes of them.
    MemorySink sink(bytes, input, largest);
    result = ProcessStream(in, sink, progress);
  } catch (const FileError& e) {
    host_.fileError(e);
    result = FileResult::Failed;
  } catch (const std::bad_alloc&) {
    reportNoMemory();
    result = FileResult::Failed;
  } catch (const std::length_error&) {
    reportNoMemory();
    result = FileResult::Failed;
  } catch (const OutputOverLimit&) {
    bytes.clear();
    bytes.shrink_to_fit();
    return false;
  } catch (const LargerThanBuffer&) {
    bytes.clear();
    return false;
  }
  if (result != FileResult::Written)
    bytes.clear();
  return true;
}

FileResult CSortEngine::ProcessStream(InputFile& input, OutputSink& sink, Progress* progress) {
  header_.clear();
  fileLineEnd_.clear();
  fileForm_ = TextForm::Bytes;
  fileMark_.clear();
  longestLine_ = {};
  readTally_ = {};
  writeTally_ = {};
  const auto start = std::chrono::steady_clock::now();
  // What was read and written so far, whatever way the file ends.
  auto counted = [&](FileResult result) {
    if (settings_.countLines) {
      counts_.linesRead = readTally_.lines();
      counts_.linesWritten = writeTally_.lines();
      counts_.bytesIn = input.bytesRead();
      counts_.bytesOut = writeTally_.bytes;
      counts_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return result;
  };
  counts_ = {};
  // Whatever fails ends this file only: buffers, run files and the unfinished output are released
  // on the way out, and the run goes on with the next file.
  try {
    return counted(processStream(input, sink, progress));
  } catch (const FileError& e) {
    host_.fileError(aboutThisInput(e, input.path()));
  } catch (const std::bad_alloc&) {
    noMemory();
  } catch (const std::length_error&) {
    noMemory();
  } catch (const RunCancelled&) {
    return FileResult::Cancelled;
  }
  return counted(FileResult::Failed);
}

FileError CSortEngine::aboutThisInput(const FileError& error, const std::string& input) {
  // A scratch file or the scratch folder means nothing without the file whose sort it stopped.
  const std::string scratch = TemporaryFileIn(TemporaryDirectory());
  if (error.path.compare(0, scratch.size(), scratch) != 0 && error.path != TemporaryDirectory())
    return error;
  if (!error.reasonText.empty())
    return FileError(input + ": " + error.path, error.operation, error.reasonText);
  return FileError(input + ": " + error.path, error.error, error.operation);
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

FileResult CSortEngine::processStream(InputFile& input, OutputSink& sink, Progress* progress) {
  ChunkReader reader(input, settings_.bufferSize, &longestLine_, encoding_);
  if (settings_.countLines)
    reader.countLinesInto(&readTally_);
  if (!reader.passLeadingLines(settings_.skipLines, settings_.headerLines, header_)) {
    host_.message(LoadString(IDS_BINARY_FILE));
    return FileResult::Failed;
  }
  // Chunks are the buffer size however long the leading lines were.
  const bool fits = reader.fillUp();
  fileLineEnd_ = reader.leadingLineEnd();
  fileForm_ = reader.form();
  fileMark_ = reader.mark();
  if (!fits && inMemoryOnly_)
    throw LargerThanBuffer{};
  if (!fits) {
    if (progress)
      progress->step(reader.passed());
    return sortLargeFile(sink, reader, progress);
  }
  // The bar counts the leading lines and half the rest once read, the other half once written, so
  // that a file sorted in memory adds up to its bytes as a larger one does.
  const std::string_view rest = reader.held();
  const std::uint64_t restBytes = progress ? reader.fileBytes(rest) : 0;
  if (progress)
    progress->step(reader.passed() + restBytes / 2);
  ThrowIfCancelled(host_);
  if (!SortBuffer(sink, rest.data(), rest.size()))
    return FileResult::Failed;
  if (progress)
    progress->step(restBytes - restBytes / 2);
  // As after every step: a cancel seen here abandons the file before its output takes its place.
  ThrowIfCancelled(host_);
  sink.commit();
  return FileResult::Written;
}

OutputSettings CSortEngine::outputSettings(bool deleteDuplicates) {
  OutputSettings settings;
  settings.items = &outputItems_;
  settings.quote = settings_.quote;
  settings.delimiter = settings_.delimiter;
  settings.lineEnd = lineEnd_;
  settings.wholeLines = settings_.wholeLines;
  settings.deleteDuplicates = deleteDuplicates;
  settings.threads = threads_;
  settings.pool = pool();
  settings.form = fileForm_;
  settings.codePage = codePage_.get();
  // Batches in proportion to the buffer, so that a small buffer keeps the whole run small.
  settings.batchBytes = OutputBatchBytes(settings_.bufferSize, threads_);
  return settings;
}

void CSortEngine::writeHeader(OutputFile& out) {
  out.write(fileMark_);
  // Formatted like the records, but never sorted and never dropped as duplicates.
  LineRecord record;
  std::string text, converted;
  const std::size_t columns = ColumnsNeeded(outputItems_);
  for (const std::string& line : header_) {
    text.clear();
    if (settings_.wholeLines && outputItems_.empty()) {
      text.append(line);
      text.append(lineEnd_);
    } else {
      FormatInCodePage(codePage_.get(), line, text, [&](std::string_view utf8, std::string& formatted) {
        SplitColumns(utf8, settings_.quote, settings_.delimiter, record, columns);
        FormatLine(formatted, outputItems_, record, lineEnd_);
      });
    }
    WriteInForm(out, fileForm_, text, converted);
  }
}

int CSortEngine::SortBuffer(OutputSink& sink, const char* buffer, std::size_t length) {
  SortedBuffer sorted(settings_.keys, settings_.delimiter, &host_, threads_, pool());
  if (sorted.build(buffer, length) == SplitStatus::Binary) {
    host_.message(LoadString(IDS_BINARY_FILE));
    return 0;
  }
  lineEnd_ = fileLineEnd_.empty() ? DetectLineEnd(buffer, length) : fileLineEnd_;
  writeSorted(sink, sorted, length, true);
  return 1;
}

void CSortEngine::writeSorted(OutputSink& sink, const SortedBuffer& sorted, std::size_t length,
                              bool shareRanges) {
  OutputFile& out = sink.open();
  if (settings_.countLines)
    out.countInto(&writeTally_);
  writeHeader(out);
  OutputWriter writer(outputSettings(settings_.deleteDuplicates), out);
  if (shareRanges && writer.sharesSources() && sorted.rangesUsable()) {
    // The merge is cut into ranges of about a batch each, merged and formatted side by side and
    // written in order. A group of equal keys stays in one range, so that each range can keep the
    // first line of its groups by itself.
    const std::size_t records = sorted.size();
    const std::size_t perRange =
        length > 0 ? OutputBatchBytes(settings_.bufferSize, threads_) * records / length : records;
    const bool wholeGroups = settings_.deleteDuplicateKeys;
    sorted.cutRanges(perRange, wholeGroups, [&](const SortedBuffer::Range& range) {
      writer.addSource([this, &sorted, range, wholeGroups](const OutputWriter::Emit& emit) {
        KeyGroupFilter groups(settings_.keys, settings_.delimiter);
        sorted.forEachIn(range, [&](std::string_view line) {
          if (!wholeGroups || groups.keep(line))
            emit(line);
        });
      });
    });
  } else {
    KeyGroupFilter groups(settings_.keys, settings_.delimiter);
    sorted.forEach([&](std::string_view line) {
      if (!settings_.deleteDuplicateKeys || groups.keep(line))
        writer.add(line);
    });
  }
  writer.finish();
}

FileResult CSortEngine::sortLargeFile(OutputSink& sink, ChunkReader& reader, Progress* progress) {
  // The output is written with the busy cursor shown, however writing ends.
  auto whileBusy = [this](auto&& write) {
    host_.setBusy(true);
    try {
      write();
    } catch (...) {
      host_.setBusy(false);
      throw;
    }
    host_.setBusy(false);
  };
  std::vector<TempFile> runs; // before the writer: its thread ends before the files are removed
  std::uint64_t deferred = 0;
  {
    SortedBuffer sorted(settings_.keys, settings_.delimiter, &host_, threads_, pool());
    RunWriter runWriter(pool(), threads_);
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
        lineEnd_ = !fileLineEnd_.empty() ? fileLineEnd_
                                         : DetectLineEnd(chunk.data(), chunk.size() + lookahead.size());
      SplitStatus status = sorted.build(chunk.data(), chunk.size());
      if (status == SplitStatus::Binary) {
        host_.message(LoadString(IDS_BINARY_FILE));
        return FileResult::Failed;
      }
      // The bar counts the file's bytes, which a converted file has more of than its chunks.
      const std::uint64_t kept = progress ? reader.fileBytes(chunk) : 0;
      if (progress)
        progress->step(first ? kept / 2 : kept / 3);
      if (first && lookahead.empty() && status == SplitStatus::Lines) {
        // The first chunk is the file's rest (a line longer than the buffer took it to the end):
        // it goes straight to the output, with no run file to write and read back. Its lines are
        // written in order, so that a long one is written from the buffer without a copy.
        ThrowIfCancelled(host_);
        whileBusy([&] { writeSorted(sink, sorted, chunk.size(), false); });
        if (progress)
          progress->step(kept - kept / 2);
        // As after every step: a cancel seen here abandons the file before its output takes its place.
        ThrowIfCancelled(host_);
        sink.commit();
        return FileResult::Written;
      }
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
  whileBusy([&] { mergeToOutput(runs, sink, progress, deferred); });
  return FileResult::Written;
}

void CSortEngine::mergeToOutput(std::vector<TempFile>& runs, OutputSink& sink, Progress* progress,
                                std::uint64_t deferred) {
  // Every descriptor counts: the runs of every thread's group in a pass and their outputs, the
  // output of the last merge, and what the program holds open already (a desktop program holds
  // several).
  const std::size_t wanted = std::max<std::size_t>(2, settings_.mergeFanIn);
  const unsigned passThreads = std::min(threads_, kMaxParallel);
  const MergePlan plan = planMerge(
      runs.size(), wanted,
      descriptorsFree(std::max(wanted + 1, passThreads * (kPassGroup + 1)) + kSpareDescriptors), passThreads);
  if (runs.size() > 1 && plan.fanIn < 2)
    throw FileError(TemporaryFileIn(TemporaryDirectory()), EMFILE, "open");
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
  // Passes before the last merge groups of a few dozen runs, one group per thread at a time, until
  // the last can take all that are left.
  std::uint64_t moved = 0;
  while (runs.size() > plan.fanIn) {
    mergePass(runs, plan.group, plan.threads, pool(), settings_.keys, settings_.delimiter, host_, meter,
              moved);
    moved += totalBytes;
  }

  RecordOrder order(settings_.keys, &host_);
  OutputFile& out = sink.open();
  if (settings_.countLines)
    out.countInto(&writeTally_);
  writeHeader(out);
  OutputWriter writer(outputSettings(settings_.deleteDuplicates), out);
  std::vector<std::string> paths = pathsOf(runs);
  KeyGroupFilter groups(settings_.keys, settings_.delimiter);
  mergeFiles(paths, order, settings_.delimiter, settings_.keys, mergeBlock(paths.size()),
             [&](std::string_view line) {
               if (!settings_.deleteDuplicateKeys || groups.keep(line))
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
  TaskGroup removal(pool());
  if (threads_ >= 2)
    removal.run(removeRuns);
  sink.commit();
  meter.finish();
  if (threads_ >= 2)
    removal.wait();
  else
    removeRuns();
}

} // namespace trellion
