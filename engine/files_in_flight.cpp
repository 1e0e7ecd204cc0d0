#include "engine/files_in_flight.h"

#include "base/file_error.h"
#include "base/host.h"
#include "engine/fileio.h"
#include "engine/output_dirs.h"
#include "engine/progress.h"
#include "engine/run_status.h"
#include "engine/sort_engine.h"
#include "engine/work_pool.h"
#include "res/strings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <new>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace trellion {

namespace {
// Outputs committed between two syncs of their directories.
constexpr std::size_t kCommitsPerFolderSync = 64;
// How often the calling thread, waiting, gives the host its turn.
constexpr std::chrono::milliseconds kWaitTurn{15};
// The write buffer of a temporary output: its bytes are all there, and go out in one write.
constexpr std::size_t kOutputBuffer = 4 << 10;

// One thing a file's engine told its host, one progress step, or turns given to the host, in the
// order they came.
struct Said {
  enum class Kind { Message, FileError, Busy, Step, Pumps };
  explicit Said(Kind k) : kind(k) {}
  Kind kind;
  std::string text;               // Message
  std::optional<FileError> error; // FileError
  bool busy = false;              // Busy
  std::uint64_t bytes = 0;        // Step: the bytes; Pumps: how many in a row
};
} // namespace

// A file in flight. The task that sorts it fills the first part; the calling thread reads it once
// `sorted` is set (under the lock), and alone uses the rest.
struct FilesInFlight::Slot {
  std::string input, output;
  // Set by the sort.
  bool fits = true; // false: sort it again on the calling thread (it grew past the buffer)
  FileResult result = FileResult::Failed;
  std::string bytes; // the output when Written
  FileCounts counts;
  std::vector<Said> said;
  std::exception_ptr failure;
  // The calling thread's.
  bool prepared = false;
  std::vector<std::string> madeDirs;
  std::optional<FileError> mkdirError;
  std::optional<FileError> writeError;
  std::unique_ptr<ReplacingOutput> out;
  // Under the lock.
  bool sorted = false;
  bool synced = false;
};

// The host of an engine at work on a file in flight: notes what the engine says, and the turns it
// gives the host, for the calling thread to pass on when the file's turn comes.
class FilesInFlight::DeferredHost : public Host {
public:
  DeferredHost(const std::atomic<bool>& abandon, bool pumps) : abandon_(abandon), pumps_(pumps) {}

  void message(std::string_view text) override { said.emplace_back(Said::Kind::Message).text = text; }
  // Only an output written in place asks (a file that appeared meanwhile), and this engine writes
  // to memory: should it ask all the same, the file is sorted again on the calling thread.
  Answer askYesNoCancel(std::string_view) override {
    asked = true;
    return Answer::No;
  }
  void fileError(const FileError& error) override {
    said.emplace_back(Said::Kind::FileError).error.emplace(error);
  }
  void setBusy(bool busy) override { said.emplace_back(Said::Kind::Busy).busy = busy; }
  void pump() override {
    if (said.empty() || said.back().kind != Said::Kind::Pumps)
      said.emplace_back(Said::Kind::Pumps);
    ++said.back().bytes;
  }
  bool pumpsEvents() const override { return pumps_; }
  bool cancelRequested() const override { return abandon_.load(std::memory_order_relaxed); }
  void step(std::uint64_t bytes) { said.emplace_back(Said::Kind::Step).bytes = bytes; }

  std::vector<Said> said;
  bool asked = false;

private:
  const std::atomic<bool>& abandon_;
  const bool pumps_;
};

std::size_t FilesInFlight::CapacityFor(unsigned threads) {
  return std::clamp<std::size_t>(4 * static_cast<std::size_t>(threads), 8, 64);
}

FilesInFlight::FilesInFlight(Host& host, const RunSettings& settings, Progress& progress,
                             std::vector<std::string>& madeDirs)
    : host_(host), settings_(settings), progress_(progress), madeDirs_(madeDirs),
      hostPumps_(host.pumpsEvents()) {}

FilesInFlight::~FilesInFlight() {
  abandon_ = true;
  dropAll();
  syncFolders(false);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  work_.notify_all();
  for (WorkPool::Handle& t : workers_)
    t.join();
}

bool FilesInFlight::start() {
  threads_ = settings_.threads;
  // Each worker sorts its file on its own thread, with the run's settings otherwise.
  single_ = settings_;
  single_.threads = 1;
  single_.pool = nullptr;
  capacity_ = CapacityFor(threads_);
  share_ = settings_.bufferSize / capacity_;
  startWorkers();
  return !workers_.empty();
}

void FilesInFlight::startWorkers() {
  // Room for every worker first: a started thread is never dropped joinable by a failed push_back.
  workers_.reserve(threads_);
  for (unsigned i = 0; i < threads_; ++i) {
    WorkPool::Handle worker = StartTask(settings_.pool.get(), [this] { workerLoop(); });
    if (!worker.joinable())
      break;
    workers_.push_back(std::move(worker));
  }
}

void FilesInFlight::endWorkers() {
  {
    // The syncs queued go first: their files close, and give their descriptors back.
    std::unique_lock<std::mutex> lock(mutex_);
    holdSorts_ = true;
    work_.notify_all();
    done_.wait(lock, [this] { return running_ == 0 && (toSync_.empty() || workers_.empty()); });
    ending_ = true;
  }
  work_.notify_all();
  for (WorkPool::Handle& t : workers_)
    t.join();
  workers_.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  ending_ = false;
  holdSorts_ = false;
}

void FilesInFlight::pauseWorkers() {
  // The file alone has the run's threads and descriptors: the workers end until it is done, and no
  // file in flight holds an open output meanwhile.
  endWorkers();
}

void FilesInFlight::resumeWorkers() {
  startWorkers();
  if (workers_.empty()) {
    // No thread to be had any more: what is left in flight is sorted here, one file at a time.
    std::lock_guard<std::mutex> lock(mutex_);
    for (Slot* slot : toSort_) {
      slot->fits = false;
      slot->sorted = true;
    }
    toSort_.clear();
  }
}

bool FilesInFlight::accepts(const std::string&, const std::string& output) const {
  // The size is the worker's to check: a file larger than its share goes alone at its turn.
  struct stat st {};
  return ::lstat(output.c_str(), &st) != 0;
}

void FilesInFlight::add(const std::string& input, const std::string& output) {
  auto slot = std::make_unique<Slot>();
  slot->input = input;
  slot->output = output;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    window_.push_back(std::move(slot));
    try {
      toSort_.push_back(window_.back().get());
    } catch (...) {
      window_.pop_back(); // never sorted: nothing of it exists yet
      throw;
    }
  }
  work_.notify_one();
}

void FilesInFlight::cancel() {
  if (!stopped_)
    stop();
}

std::optional<FilesInFlight::Turn> FilesInFlight::next(std::size_t keep) {
  // After the run has noted the files handed back so far.
  if (commitsSinceSync_ >= kCommitsPerFolderSync)
    syncFolders(true);
  for (;;) {
    if (stopped_)
      return std::nullopt;
    // A task that finishes from here on ends the wait below.
    std::uint64_t seen;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seen = finished_;
    }
    prepareSorted();
    bool frontReady;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      frontReady =
          !window_.empty() && window_.front()->prepared && (!window_.front()->out || window_.front()->synced);
    }
    if (frontReady)
      return commitFront();
    if (window_.size() <= keep)
      return std::nullopt;
    // Nothing to do here yet: wait for a task to finish. The tasks stay with the workers, so that
    // what this thread does (its system calls too) does not depend on how fast they are.
    std::unique_lock<std::mutex> lock(mutex_);
    if (!done_.wait_for(lock, kWaitTurn, [&] { return finished_ != seen; })) {
      lock.unlock();
      host_.pump();
    }
    if (lock.owns_lock())
      lock.unlock();
    if (host_.cancelRequested()) {
      stop();
      return std::nullopt;
    }
  }
}

void FilesInFlight::prepareSorted() {
  for (const std::unique_ptr<Slot>& slot : window_) {
    if (slot->prepared)
      continue;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!slot->sorted)
        return;
    }
    prepare(*slot);
  }
}

void FilesInFlight::prepare(Slot& slot) {
  slot.prepared = true;
  if (!slot.fits || slot.failure)
    return;
  // A want of memory here is the file's own, reported at its turn; what was made is dropped then.
  try {
    prepareOutput(slot);
  } catch (const std::bad_alloc&) {
    slot.out.reset();
    slot.failure = std::current_exception();
  } catch (const std::length_error&) {
    slot.out.reset();
    slot.failure = std::current_exception();
  }
}

void FilesInFlight::prepareOutput(Slot& slot) {
  slot.mkdirError = CreateOutputDirectories(slot.output, &slot.madeDirs);
  if (slot.mkdirError)
    return;
  if (slot.result != FileResult::Written)
    return;
  try {
    auto out = std::make_unique<ReplacingOutput>(slot.output, kOutputBuffer);
    out->file().write(slot.bytes);
    out->finishBytes();
    slot.out = std::move(out);
  } catch (const FileError& e) {
    if (e.error == EMFILE || e.error == ENFILE) {
      // No descriptor while others are in flight: the file goes alone at its turn, with them all.
      slot.fits = false;
      std::string().swap(slot.bytes);
      return;
    }
    slot.writeError.emplace(e);
    return;
  }
  std::string().swap(slot.bytes);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    toSync_.push_back(&slot);
  }
  work_.notify_one();
}

std::optional<FilesInFlight::Turn> FilesInFlight::commitFront() {
  // The run's own check before each file.
  if (host_.cancelRequested()) {
    stop();
    return std::nullopt;
  }
  std::unique_ptr<Slot> slot = std::move(window_.front());
  window_.pop_front();
  // However the commit ends, the directories made for the file are the run's from here on.
  struct HandOver {
    FilesInFlight& files;
    Slot& slot;
    ~HandOver() { files.handOverDirs(slot); }
  } handOver{*this, *slot};
  // A file that grew past the buffer, or whose output appeared since it was taken: it goes the way
  // of a run of one file at a time, question included.
  Turn turn{slot->input, slot->output};
  struct stat st {};
  if (!slot->fits || (!slot->failure && ::lstat(slot->output.c_str(), &st) == 0)) {
    slot->out.reset();
    turn.alone = true;
    return turn;
  }
  turn.counts = slot->counts;
  host_.fileBegins(slot->input);
  if (slot->mkdirError) {
    host_.fileError(*slot->mkdirError);
    host_.fileBegins({});
    turn.result = FileResult::Failed;
    return turn;
  }
  for (const Said& s : slot->said) {
    switch (s.kind) {
    case Said::Kind::Message:
      host_.message(s.text);
      break;
    case Said::Kind::FileError:
      host_.fileError(*s.error);
      break;
    case Said::Kind::Busy:
      host_.setBusy(s.busy);
      break;
    case Said::Kind::Step:
      progress_.step(s.bytes);
      break;
    case Said::Kind::Pumps:
      for (std::uint64_t i = 0; i < s.bytes; ++i) {
        host_.pump();
        if (host_.cancelRequested())
          break;
      }
      break;
    }
    // The file's engine stops at a step or a turn once the user has asked the run to stop.
    if ((s.kind == Said::Kind::Step || s.kind == Said::Kind::Pumps) && host_.cancelRequested()) {
      host_.fileBegins({});
      stop();
      return std::nullopt;
    }
  }
  FileResult result = slot->result;
  if (slot->failure) {
    // What went wrong away from this thread becomes this file's error; anything else is the run's.
    result = FileResult::Failed;
    try {
      std::rethrow_exception(slot->failure);
    } catch (const FileError& e) {
      host_.fileError(e);
    } catch (const std::bad_alloc&) {
      host_.message(LoadString(IDS_NO_MEMORY));
    } catch (const std::length_error&) {
      host_.message(LoadString(IDS_NO_MEMORY));
    }
  }
  if (result == FileResult::Written && slot->writeError) {
    host_.fileError(*slot->writeError);
    result = FileResult::Failed;
  } else if (result == FileResult::Written) {
    try {
      if (!slot->out->commitIfAbsent(false)) {
        // Another run wrote the same output meanwhile: replaced only when the user says so.
        if (AskReplace(host_, slot->output) == Host::Answer::Yes) {
          slot->out->commit(false);
        } else {
          slot->out->discard();
          result = FileResult::Skipped;
        }
      }
      if (result == FileResult::Written) {
        try {
          folders_.insert(slot->out->directory());
        } catch (const std::bad_alloc&) {
          // No memory to note the folder for the batch's sync: it is synced now, and said of the
          // folder when it fails, as the batch's would be.
          const std::string folder = slot->out->directory();
          if (int e = SyncDirectory(folder); e != 0)
            host_.fileError(FileError(folder, e, "fsync"));
        }
      }
    } catch (const FileError& e) {
      host_.fileError(e);
      result = FileResult::Failed;
    }
  }
  host_.fileBegins({});
  if (result == FileResult::Written)
    ++commitsSinceSync_;
  turn.result = result;
  return turn;
}

void FilesInFlight::handOverDirs(Slot& slot) {
  // Those left empty go at the run's end; without memory to note them, now (a folder that took
  // the output holds it, and stays).
  try {
    madeDirs_.insert(madeDirs_.end(), slot.madeDirs.begin(), slot.madeDirs.end());
  } catch (const std::bad_alloc&) {
    RemoveMadeDirectories(slot.madeDirs);
  }
  slot.madeDirs.clear();
}

bool FilesInFlight::runTask(std::unique_lock<std::mutex>& lock) {
  Slot* slot = nullptr;
  bool sync = !toSync_.empty();
  if (sync) {
    slot = toSync_.front();
    toSync_.pop_front();
  } else if (!toSort_.empty() && !holdSorts_) {
    slot = toSort_.front();
    toSort_.pop_front();
  } else {
    return false;
  }
  ++running_;
  lock.unlock();
  if (sync)
    slot->out->syncWritten(); // its error is kept for the commit
  else
    sortFile(*slot);
  lock.lock();
  --running_;
  ++finished_;
  (sync ? slot->synced : slot->sorted) = true;
  done_.notify_all();
  return true;
}

void FilesInFlight::sortFile(Slot& slot) {
  DeferredHost deferred(abandon_, hostPumps_);
  Progress steps([&deferred](std::uint64_t bytes) { deferred.step(bytes); });
  try {
    CSortEngine engine(deferred, single_);
    slot.fits = engine.ProcessInMemory(slot.input, slot.bytes, share_, &steps, slot.result);
    slot.counts = engine.counts();
  } catch (...) {
    slot.failure = std::current_exception();
  }
  slot.said = std::move(deferred.said);
  if (deferred.asked)
    slot.fits = false;
}

void FilesInFlight::workerLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return ending_ || !toSync_.empty() || (!holdSorts_ && !toSort_.empty()); });
    if (ending_)
      return;
    runTask(lock);
  }
}

void FilesInFlight::stop() {
  stopped_ = true;
  abandon_ = true;
  dropAll();
  syncFolders(true);
}

void FilesInFlight::dropAll() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    toSort_.clear();
    toSync_.clear();
    done_.wait(lock, [this] { return running_ == 0; });
  }
  // Latest first, so that a directory made for a later file is empty when its turn comes.
  while (!window_.empty()) {
    std::unique_ptr<Slot> slot = std::move(window_.back());
    window_.pop_back();
    slot->out.reset();
    RemoveMadeDirectories(slot->madeDirs);
  }
}

void FilesInFlight::syncFolders(bool report) {
  // The outputs are in place and counted as written; a folder that would not sync is said of the
  // folder, as for a file written alone.
  for (const std::string& folder : folders_)
    if (int e = SyncDirectory(folder); e != 0 && report)
      host_.fileError(FileError(folder, e, "fsync"));
  folders_.clear();
  commitsSinceSync_ = 0;
}

} // namespace trellion
