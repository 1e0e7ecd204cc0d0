#include "engine/fileio.h"
#include "engine/temp_registry.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace trellion;

// What the interrupt handler removes: the files a run has in the making, and only those.
TEST(TemporaryFiles, TrackedWhileTheyExistAndRemovedOnRequest) {
  TempDir dir;
  ::setenv("TMPDIR", dir.path().c_str(), 1);
  TempFile kept;
  TempFile dropped;
  dropped.remove();
  std::string target = dir.write("target.txt", "old\n");
  {
    ReplacingOutput committed(target);
    committed.file().write("new\n");
    committed.commit();
  }
  ReplacingOutput pending(dir.file("other.txt"));
  pending.file().write("partial");
  pending.file().flush();
  ASSERT_EQ(dir.entries(), 3u); // kept, target.txt, the pending temporary

  RemoveTrackedTemporaryFiles();
  EXPECT_EQ(dir.entries(), 1u);
  EXPECT_EQ(TempDir::read(target), "new\n") << "a committed output is the user's file now";
  ::unsetenv("TMPDIR");
}

// A large sort with a small buffer keeps hundreds of run files at once: every one is removed.
TEST(TemporaryFiles, AsManyAsALargeSortKeepsAreRemoved) {
  TempDir dir;
  ::setenv("TMPDIR", dir.path().c_str(), 1);
  std::vector<TempFile> runs(300);
  ASSERT_EQ(dir.entries(), 300u);
  RemoveTrackedTemporaryFiles();
  EXPECT_EQ(dir.entries(), 0u);
  ::unsetenv("TMPDIR");
}
