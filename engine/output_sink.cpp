/*
 * Implements the sinks. ReplacingSink makes its ReplacingOutput on first open() and, at commit,
 * replaces the target, consulting mayReplace only when a file already stands there. MemorySink
 * closes its in-memory file and marks itself committed. StreamSink only flushes the file it was
 * given.
 */
#include "engine/output_sink.h"

#include "engine/fileio.h"

#include <utility>

namespace trellion {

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
  // Opening here means a sink that was never written to still commits an empty output.
  open();
  // When commitIfAbsent fails, a file is already at the path, so mayReplace decides whether to
  // overwrite it or to discard the new output.
  if (mayReplace_ && !output_->commitIfAbsent(false)) {
    if (!mayReplace_()) {
      output_->discard();
      throw OutputNotReplaced{};
    }
    output_->commit(false);
  } else if (!mayReplace_) {
    output_->commit(false);
  }
  // The file is in place now, whatever the directory's sync says.
  folderSyncError_ = SyncDirectory(output_->directory());
}

std::string ReplacingSink::directory() const {
  return output_ ? output_->directory() : std::string();
}

MemorySink::MemorySink(std::string& bytes, std::string name, std::size_t limit)
    : file_(std::make_unique<OutputFile>(bytes, std::move(name), limit)) {}
MemorySink::~MemorySink() = default;

OutputFile& MemorySink::open() {
  return *file_;
}

void MemorySink::commit() {
  file_->close();
  committed_ = true;
}

void StreamSink::commit() {
  file_.flush();
}

} // namespace trellion
