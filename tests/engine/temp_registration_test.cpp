// A temporary file that cannot be noted for the interrupt cleanup is never used: it would outlive
// an interrupt. The note's memory is taken with new (std::nothrow); this test binary's own
// replacement of that operator fails it on request.
#include "base/file_error.h"
#include "base/recording_host.h"
#include "engine/fileio.h"
#include "engine/sort_engine.h"
#include "engine/temp_registry.h"
#include "support/engine_settings.h"
#include "support/temp_dir.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace {
std::atomic<bool> failMayFailAllocations{false};
} // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (failMayFailAllocations)
    return nullptr;
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (failMayFailAllocations)
    return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

using namespace trellion;

namespace {
// While it lives, noting a new temporary file fails for want of memory: the slots that need no
// allocation are taken by placeholders first.
class RegistryExhausted {
public:
  RegistryExhausted() {
    failMayFailAllocations = true;
    for (int i = 0; i < 1 << 20; ++i) {
      std::string name = "placeholder-" + std::to_string(i);
      if (!TrackTemporaryFile(name.c_str()))
        break;
      placeholders_.push_back(name);
    }
  }
  ~RegistryExhausted() {
    failMayFailAllocations = false;
    for (const std::string& name : placeholders_)
      UntrackTemporaryFile(name.c_str());
  }

private:
  std::vector<std::string> placeholders_;
};

} // namespace

TEST(TemporaryFileRegistration, AFileThatCannotBeNotedIsRemovedAndReported) {
  TempDir out; // made before TMPDIR is pointed elsewhere
  ScratchTmp tmp;
  const std::string target = out.write("target.csv", "old\n");
  RegistryExhausted exhausted;
  try {
    TempFile run;
    ADD_FAILURE() << "a run file was made that an interrupt would leave behind: " << run.path();
  } catch (const FileError& e) {
    EXPECT_EQ(e.error, ENOMEM);
  }
  try {
    ReplacingOutput output(target);
    ADD_FAILURE() << "a temporary output was made that an interrupt would leave behind";
  } catch (const FileError& e) {
    EXPECT_EQ(e.path, target);
    EXPECT_EQ(e.error, ENOMEM);
  }
  EXPECT_EQ(tmp.dir.entries(), 0u);
  EXPECT_EQ(out.entries(), 1u);
  EXPECT_EQ(TempDir::read(target), "old\n");
}

// In a run: the file fails with one message, the old output stays and nothing is left behind,
// whether the output (in memory) or a run file (a file larger than the buffer) cannot be noted.
TEST(TemporaryFileRegistration, TheFileFailsAndItsOldOutputStays) {
  std::string lines;
  for (int i = 0; i < 20000; ++i)
    lines += std::to_string((i * 7919) % 20000) + ",x\n";
  for (std::uint32_t buffer : {1000000u, 32000u}) {
    SCOPED_TRACE(buffer);
    TempDir dir; // made before TMPDIR is pointed elsewhere
    ScratchTmp tmp;
    const std::string input = dir.write("in.csv", lines);
    const std::string output = dir.write("out/in.csv", "old\n");
    JobFields job;
    job.m_sortFormat = "1AI;";
    job.m_delimiter = ",";
    job.m_wholeLines = true;
    RecordingHost host;
    CSortEngine engine(host, EngineSettings(job, buffer));
    FileResult result;
    {
      RegistryExhausted exhausted;
      result = engine.Process(input, output, nullptr);
    }
    EXPECT_EQ(result, FileResult::Failed);
    EXPECT_EQ(host.texts("fileError").size() + host.texts("message").size(), 1u);
    EXPECT_EQ(tmp.dir.entries(), 0u) << "run files left";
    EXPECT_EQ(TempDir::read(output), "old\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("out")), {}), 1)
        << "temporary output left";
  }
}
