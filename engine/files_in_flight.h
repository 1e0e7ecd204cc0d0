// Many small files of a run sorted at once, with the same outcome as one after the other.
//
// The run's loop hands over, in order, the files that may go ahead of the ones before them: those
// whose output does not exist yet. Worker threads sort each that fits its share of the buffer into
// memory with an engine of its own, whose host only notes what it is told: nothing of a file
// reaches the run's host or the disk yet. A larger file waits for its turn and then runs alone on
// the calling thread, with every thread, as in a run of one file at a time.
//
// Then, on the calling thread and in the order of the files: a sorted file gets its output
// directories and a temporary output beside its target, whose fsync goes to a worker so that the
// syncs of several files overlap. A synced file is committed: the host hears what its engine said
// (the file's start, its messages, file errors and progress steps, with the run's cancel checks
// after each step) and the temporary output replaces the target. The file is then handed back to
// the run (next()), which notes its result; a file that must go alone after all is handed back to
// be run so. The directories of the committed outputs are synced once per batch, after the renames.
//
// So the host sees the calls of a run of one file at a time, in the same order, and the disk gets
// the same files. Only the calling thread talks to the host and creates, renames or removes files
// (the interrupt cleanup runs there); a cancel or an error drops every file not committed yet,
// with its temporary output and the directories made for it alone.
#pragma once

#include "base/host.h"
#include "engine/run_settings.h"
#include "engine/work_pool.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace trellion {

class Host;
class Progress;
enum class FileResult;

class FilesInFlight {
public:
  // A file whose turn has come, handed back to the run in the order the files were added.
  struct Turn {
    std::string input, output;
    // The file could not be sorted away from the calling thread after all (it outgrew its share,
    // its output appeared meanwhile, no descriptor was free): the run processes it there, as a
    // run of one file at a time does, between pauseWorkers() and resumeWorkers().
    bool alone = false;
    FileResult result{}; // otherwise: what became of it, its output committed
    FileCounts counts;
  };

  // Files at most in flight for `threads` workers.
  static std::size_t CapacityFor(unsigned threads);

  // For the run with `settings`, reporting to `host` and `progress` and noting the directories made
  // for outputs in `madeDirs`; all of them outlive this object.
  FilesInFlight(Host& host, const RunSettings& settings, Progress& progress,
                std::vector<std::string>& madeDirs);
  // Drops the files not committed (their temporary outputs and directories) and ends the workers.
  ~FilesInFlight();
  FilesInFlight(const FilesInFlight&) = delete;
  FilesInFlight& operator=(const FilesInFlight&) = delete;

  // Starts up to the run's threads as workers; the calling thread only hands out the files and
  // commits them. False when none could be started: the run then goes one file at a time.
  bool start();
  // True when `input` may go ahead of the files before it: nothing is at `output`. (One that is
  // larger than its share of the buffer, or not a regular file, goes alone when its turn comes.)
  bool accepts(const std::string& input, const std::string& output) const;
  // Adds a file that accepts() took.
  void add(const std::string& input, const std::string& output);
  // Commits the oldest file once its turn has come and hands it back; none while no more than
  // `keep` files are in flight, or once the run has stopped (stopped() says so). Waits meanwhile,
  // giving the host its turns.
  std::optional<Turn> next(std::size_t keep);
  // The most files in flight before next() hands one back.
  std::size_t capacity() const { return capacity_; }
  // Syncs the directories of the outputs committed so far.
  void syncFolders() { syncFolders(true); }
  // Ends the workers, so that a file processed alone has the run's threads and descriptors to
  // itself; resumeWorkers() starts them again.
  void pauseWorkers();
  void resumeWorkers();
  // Stops the run (the user asked, or a file's result ended it): drops every file not committed.
  void cancel();
  // True once the run has stopped: the user asked while a file was committed, or cancel().
  bool stopped() const { return stopped_; }

private:
  struct Slot;
  class DeferredHost;

  // Gives sorted files, in order, their directories and temporary outputs.
  void prepareSorted();
  void prepare(Slot& slot);
  void prepareOutput(Slot& slot);
  // Tells the host what became of the oldest file, and commits its output. None: the run stops.
  std::optional<Turn> commitFront();
  // Makes the directories made for a committed file the run's.
  void handOverDirs(Slot& slot);
  // Runs one task (a sync before a sort), with the lock held around it; false when none is queued.
  bool runTask(std::unique_lock<std::mutex>& lock);
  void sortFile(Slot& slot);
  void startWorkers();
  // Ends the workers once the syncs queued are done (sorts queued stay for the next ones).
  void endWorkers();
  void workerLoop();
  // Stops the run: drops every file not committed.
  void stop();
  void dropAll();
  // Fsyncs the directories that took outputs since the last time.
  void syncFolders(bool report);

  Host& host_;
  const RunSettings& settings_;
  RunSettings single_; // the settings of a file sorted by a worker: one thread, no pool
  Progress& progress_;
  std::vector<std::string>& madeDirs_;
  const bool hostPumps_; // whether engines give the host turns (the pumps are passed on)
  std::size_t capacity_ = 1;
  unsigned threads_ = 1;
  std::uint64_t share_ = 0; // the bytes of the buffer for one file in flight

  std::deque<std::unique_ptr<Slot>> window_; // the files in flight, in order
  std::set<std::string> folders_;            // directories to sync
  std::size_t commitsSinceSync_ = 0;
  bool stopped_ = false;

  std::vector<WorkPool::Handle> workers_; // tasks of the run's pool
  std::mutex mutex_;
  std::condition_variable work_; // for the workers: a task or the end
  std::condition_variable done_; // for the calling thread: a task finished
  std::deque<Slot*> toSort_, toSync_;
  int running_ = 0;            // tasks under way
  std::uint64_t finished_ = 0; // tasks done so far
  bool ending_ = false;
  bool holdSorts_ = false;           // workers take syncs only
  std::atomic<bool> abandon_{false}; // engines at work give up their file
};

} // namespace trellion
