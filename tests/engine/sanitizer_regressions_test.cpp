// Faults found by the sanitized test build, kept as tests of the behaviour they broke.
#include "engine/temp_registry.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace trellion;

// A slot that takes ever longer paths keeps its earlier buffers reachable (a leak before) and
// still removes the file it tracks last.
TEST(SanitizerRegressions, TrackingEverLongerPathsKeepsEveryBufferAndRemovesTheFile) {
  TempDir dir;
  std::string deep = dir.path();
  for (int i = 0; deep.size() < 700; ++i)
    deep += "/" + std::string(60, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  std::string file = dir.write(deep.substr(dir.path().size() + 1) + "/SS1234", "run");

  for (std::size_t length : {10u, 300u, 700u, 2000u, 5000u}) {
    std::string path(length, 'p');
    ASSERT_TRUE(TrackTemporaryFile(path.c_str())) << length;
    UntrackTemporaryFile(path.c_str());
  }
  ASSERT_TRUE(TrackTemporaryFile(file.c_str()));
  RemoveTrackedTemporaryFiles();
  EXPECT_FALSE(std::filesystem::exists(file));
  UntrackTemporaryFile(file.c_str());
}
