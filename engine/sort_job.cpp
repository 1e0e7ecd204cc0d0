#include "engine/sort_job.h"

#include "base/file_error.h"
#include "base/host.h"
#include "engine/fileio.h"
#include "engine/files_in_flight.h"
#include "engine/output_dirs.h"
#include "engine/parallel.h"
#include "engine/progress.h"
#include "engine/run_status.h"
#include "engine/sort_engine.h"
#include "res/strings.h"

#include <atomic>
#include <exception>
#include <memory>
#include <new>
#include <sys/stat.h>

namespace trellion {

namespace {
std::atomic<bool> runInProgress{false};

// Holds the one-run-at-a-time flag for the lifetime of a run.
class RunGuard {
public:
  RunGuard() : owner_(!runInProgress.exchange(true)) {}
  ~RunGuard() {
    if (owner_)
      runInProgress = false;
  }
  bool owner() const { return owner_; }

private:
  bool owner_;
};

bool pathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}
} // namespace

int SortJob::PrepareFileSet(std::string& base, Host* host) {
  base = m_fileSpec;
  std::string pattern;
  auto cut = base.rfind('/');
  auto semicolon = base.find(';');
  if (semicolon != std::string::npos && (cut == std::string::npos || semicolon < cut))
    cut = cut == std::string::npos ? std::string::npos : semicolon;
  if (cut != std::string::npos) {
    pattern = base.substr(cut + 1);
    base = cut == 0 && m_fileSpec[0] == '/' ? std::string("/") : base.substr(0, cut);
    if (m_outputPath.empty()) {
      std::string beside = base.substr(0, base.rfind('/') == std::string::npos ? 0 : base.rfind('/') + 1);
      if (base == "/")
        beside = "/";
      if (!beside.empty() && beside.back() != '/')
        beside += '/';
      m_outputPath = beside + "output/";
    }
    if (!base.empty() && base.back() != '/')
      base += '/';
  } else {
    // A name or mask without a directory: the current directory.
    pattern = base;
    base = "./";
    if (m_outputPath.empty())
      m_outputPath = "output/";
  }
  // Outputs are never read back as inputs, however deep the walk goes.
  m_fileSet.excludeDirectory(m_outputPath);
  if (m_fileSet.fileCount() == 0)
    m_fileSet.find(base.empty() ? "./" : base, pattern, m_searchSubdirs != 0, host);
  return m_fileSet.fileCount();
}

std::string SortJob::OutputPathOf(const std::string& input, const std::string& base) const {
  std::string output = m_outputPath;
  if (!output.empty() && output.back() != '/')
    output += '/';
  return output + input.substr(std::min(base.size(), input.size()));
}

// Keeping one line per key needs keys that give an order: says so when they do not.
static bool duplicateKeysPossible(const RunSettings& settings, Host& host) {
  if (!settings.deleteDuplicateKeys || KeysUsable(settings.keys))
    return true;
  host.message(std::string(LoadString(IDS_DUPLICATE_KEYS_NEED_KEYS)));
  return false;
}

RunSummary SortJob::Run(Host& host, RunThreads threads) {
  RunSummary summary;
  RunGuard guard;
  if (!guard.owner()) {
    summary.refused = true;
    return summary;
  }
  const RunSettings settings(*this, ThreadsFor(threads.asked));
  if (!duplicateKeysPossible(settings, host)) {
    summary.failed = 1;
    return summary;
  }
  // A failure that no file's own handling took (memory for the run's own lists, say) ends the run
  // with an error, after every file in the making has been dropped on the way out; the file in
  // progress, if any, is named.
  std::vector<std::string> madeDirs;
  try {
    runFiles(host, settings, summary, madeDirs);
  } catch (const FileError& e) {
    host.fileError(e);
    ++summary.failed;
  } catch (const std::bad_alloc&) {
    host.message(LoadString(IDS_NO_MEMORY));
    ++summary.failed;
  } catch (const std::exception& e) {
    host.message(e.what());
    ++summary.failed;
  }
  host.fileBegins({});
  RemoveMadeDirectories(madeDirs);
  return summary;
}

void SortJob::runFiles(Host& host, const RunSettings& settings, RunSummary& summary,
                       std::vector<std::string>& madeDirs) {
  CSortEngine engine(host, settings);
  std::string base;
  host.runBegins(PrepareFileSet(base, &host));
  Progress progress(host, static_cast<std::int64_t>(m_fileSet.totalSize()), &engine.m_progressClosed,
                    std::string(LoadString(IDS_PROCESSING)).c_str());
  // One file on its own, with every thread: asked about first when its output exists. False when
  // the run stops.
  auto runAlone = [&](const std::string& input, const std::string& output) {
    if (pathExists(output)) {
      Host::Answer answer = AskReplace(host, output);
      if (answer == Host::Answer::No) {
        ++summary.skipped;
        host.fileDone({input, output, FileOutcome::Status::Skipped, {}});
        return true;
      }
      if (answer == Host::Answer::Cancel) {
        summary.cancelled = true;
        return false;
      }
    }
    host.fileBegins(input);
    FileResult result = engine.Process(input, output, &progress, &madeDirs);
    host.fileBegins({});
    return NoteFileResult(summary, host, result, input, output, engine.counts());
  };
  // Small files go several at a time when the run may use more than one thread.
  std::unique_ptr<FilesInFlight> inFlight;
  if (settings.threads > 1 && m_fileSet.fileCount() > 1) {
    inFlight = std::make_unique<FilesInFlight>(host, settings, progress, summary, madeDirs, runAlone);
    if (!inFlight->start())
      inFlight.reset();
  }
  m_fileSet.rewind();
  bool going = true;
  for (std::string input = m_fileSet.nextFile(); going && !input.empty(); input = m_fileSet.nextFile()) {
    if (host.cancelRequested()) {
      if (inFlight)
        inFlight->cancel();
      break;
    }
    std::string output = OutputPathOf(input, base);
    if (inFlight && inFlight->accepts(input, output)) {
      going = inFlight->add(input, output);
      continue;
    }
    // The files before it are done first: what a file does may depend on them.
    going = inFlight ? inFlight->runAlone(input, output) : runAlone(input, output);
  }
  if (inFlight && going)
    inFlight->drain();
  inFlight.reset();
  // Cancel pressed while the files were listed, or while the last file was finished, still makes
  // a cancelled run.
  NoteLateCancel(summary, host);
  progress.close();
}

bool SortJob::RunFilter(Host& host, InputFile& in, OutputFile& out, RunThreads threads, FileCounts* counts) {
  RunGuard guard;
  const RunSettings settings(*this, ThreadsFor(threads.asked));
  if (!guard.owner() || !duplicateKeysPossible(settings, host))
    return false;
  CSortEngine engine(host, settings);
  StreamSink sink(out);
  host.fileBegins(in.path());
  FileResult result = engine.ProcessStream(in, sink, nullptr);
  out.countInto(nullptr); // the engine's count ends with it
  host.fileBegins({});
  if (counts)
    *counts = engine.counts();
  return result == FileResult::Written;
}

} // namespace trellion
