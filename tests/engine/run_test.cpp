/*
 * Runs SortJob::Run end to end on files in a temporary directory, with a RecordingHost standing in
 * for the user. The host records messages, questions, progress calls and positions, and it replays
 * queued answers. makeJob gives each test the same comma-delimited job that outputs column 1. A
 * test then sets fields, runs, and checks the RunSummary counts, the output files and the host's
 * recorded texts. Separate cases cover how PrepareFileSet splits a specification, refusing a run
 * started during another, and writing through a symbolic link.
 */
#include "base/recording_host.h"
#include "engine/sort_job.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace trellion;
namespace fs = std::filesystem;

namespace {
// m_outputPath is left unset, so the run picks its default output directory.
SortJob makeJob(const TempDir& dir, const std::string& spec) {
  SortJob job;
  job.m_fileSpec = dir.file(spec);
  job.m_delimiter = ",";
  job.m_sortFormat = "1AI;";
  job.m_outputFormat = "<<1>>";
  return job;
}

// The exact message text the host receives for each file written.
std::string written(const std::string& path) {
  return std::string("Sorted file was written to :\n") + path;
}
} // namespace

// Per the expectations, data/in maps to a sibling data/output and the subdirectory sub is mirrored
// beneath it. skip.log does not match *.txt. Progress opens once with "Processing" and is closed
// by the end.
TEST(Run, MirrorsSubdirectoriesBelowTheDefaultOutputDirectory) {
  TempDir dir;
  dir.write("data/in/b.txt", "b\na\n");
  dir.write("data/in/sub/a.txt", "z\ny\n");
  dir.write("data/in/skip.log", "x\n");
  SortJob job = makeJob(dir, "data/in/*.txt");
  job.m_searchSubdirs = 1;
  RecordingHost host;
  RunSummary s = job.Run(host);
  EXPECT_EQ(s.written, 2);
  EXPECT_EQ(job.m_outputPath, dir.file("data/output/"));
  EXPECT_EQ(TempDir::read(dir.file("data/output/b.txt")), "a\nb\n");
  EXPECT_EQ(TempDir::read(dir.file("data/output/sub/a.txt")), "y\nz\n");
  EXPECT_EQ(host.texts("message"), (std::vector<std::string>{written(dir.file("data/output/b.txt")),
                                                             written(dir.file("data/output/sub/a.txt"))}));
  EXPECT_EQ(host.texts("progressOpen"), std::vector<std::string>{"Processing"});
  EXPECT_FALSE(host.progressOpenNow);
}

// The path lacks a trailing slash, yet the outputs still land inside that directory.
TEST(Run, OutputPathWithoutTrailingSlash) {
  TempDir dir;
  dir.write("in/a.txt", "2\n10\n1\n");
  SortJob job = makeJob(dir, "in/*.txt");
  job.m_outputPath = dir.file("out");
  RecordingHost host;
  job.Run(host);
  EXPECT_EQ(TempDir::read(dir.file("out/a.txt")), "1\n2\n10\n");
}

TEST(Run, OverwriteAnswers) {
  TempDir dir;
  for (const char* name : {"a.txt", "b.txt", "c.txt"})
    dir.write(std::string("in/") + name, "2\n1\n");
  for (const char* name : {"a.txt", "b.txt", "c.txt"})
    dir.write(std::string("output/") + name, "old\n");
  struct Case {
    std::deque<Host::Answer> answers;
    std::vector<std::string> contents;
    int written, skipped;
    bool cancelled;
  };
  using A = Host::Answer;
  // Queued answers are used one per existing output in name order. Yes, No, Yes overwrites a and c
  // and skips b. No then Cancel skips a and stops the run, so b and c keep "old" and only one skip
  // is counted.
  const Case cases[] = {
      {{A::Yes, A::No, A::Yes}, {"1\n2\n", "old\n", "1\n2\n"}, 2, 1, false},
      {{A::No, A::Cancel}, {"old\n", "old\n", "old\n"}, 0, 1, true},
  };
  for (const Case& c : cases) {
    // Each case starts from "old" outputs again, since the previous case overwrote some of them.
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
      dir.write(std::string("output/") + name, "old\n");
    SortJob job = makeJob(dir, "in/*.txt");
    RecordingHost host;
    host.answers = c.answers;
    RunSummary s = job.Run(host);
    EXPECT_EQ(s.written, c.written);
    EXPECT_EQ(s.skipped, c.skipped);
    EXPECT_EQ(s.cancelled, c.cancelled);
    EXPECT_EQ(host.texts("ask")[0],
              "File " + dir.file("output/a.txt") + " exists\nWould you like to overwrite it?");
    EXPECT_EQ(host.texts("message").size(), static_cast<std::size_t>(c.written));
    std::vector<std::string> contents;
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
      contents.push_back(TempDir::read(dir.file(std::string("output/") + name)));
    EXPECT_EQ(contents, c.contents);
  }
}

TEST(Run, SkipLinesAndDuplicatesPerFile) {
  TempDir dir;
  std::string big;
  for (int i = 0; i < 3000; ++i)
    big += "k" + std::to_string(i % 50) + "\n";
  dir.write("in/a.txt", "header\n" + big);
  dir.write("in/b.txt", "header\nk0\nk1\n");
  dir.write("in/c.txt", "only one line, no line end");
  SortJob job = makeJob(dir, "in/*.txt");
  job.m_deleteDuplicates = 1;
  job.m_bufferSize = 1000; // a.txt is many times the buffer
  RecordingHost host;
  // The skip applies to every file. c.txt is left with nothing, yet it still counts as written.
  job.m_skipLines = 1;
  RunSummary s = job.Run(host);
  EXPECT_EQ(s.written, 3);
  EXPECT_EQ(s.skipped, 0); // c.txt: nothing left after the skipped line, an empty output
  std::string expectA;
  std::vector<std::string> keys;
  for (int i = 0; i < 50; ++i)
    keys.push_back("k" + std::to_string(i));
  std::sort(keys.begin(), keys.end()); // a leading letter makes the comparison plain: k10 before k2
  for (const auto& k : keys)
    expectA += k + "\n";
  EXPECT_EQ(TempDir::read(dir.file("output/a.txt")), expectA);
  // The first line of b is kept although it equals the last line of a: files never compare.
  EXPECT_EQ(TempDir::read(dir.file("output/b.txt")), "k0\nk1\n");
  EXPECT_EQ(TempDir::read(dir.file("output/c.txt")), "");
  EXPECT_EQ(host.texts("message").size(), 3u);
}

// The empty file gives an empty output. The NUL byte fails b.txt with a message and no output
// file, and the run goes on to c.txt, so the messages come in file order.
TEST(Run, EmptyFilesGiveEmptyOutputsBinaryOnesAreReported) {
  TempDir dir;
  dir.write("in/a.txt", "");
  dir.write("in/b.txt", std::string("x\0y\n", 4));
  dir.write("in/c.txt", "2\n1\n");
  SortJob job = makeJob(dir, "in/*.txt");
  RecordingHost host;
  RunSummary s = job.Run(host);
  EXPECT_EQ(s.written, 2);
  EXPECT_EQ(s.failed, 1);
  EXPECT_EQ(host.texts("message"),
            (std::vector<std::string>{written(dir.file("output/a.txt")), "Cannot process binary files",
                                      written(dir.file("output/c.txt"))}));
  EXPECT_EQ(TempDir::read(dir.file("output/a.txt")), "");
  EXPECT_FALSE(fs::exists(dir.file("output/b.txt")));
}

// The output directory is the input directory, so the result lands on the input's own name. The
// host is asked once, and the file ends up sorted.
TEST(Run, InputReplacedByItsOwnResultOnlyWhenComplete) {
  TempDir dir;
  std::string input = dir.write("in/a.txt", "c\nb\na\n");
  SortJob job = makeJob(dir, "in/a.txt");
  job.m_outputPath = dir.file("in/");
  RecordingHost host;
  RunSummary s = job.Run(host);
  EXPECT_EQ(s.written, 1);
  EXPECT_EQ(TempDir::read(input), "a\nb\nc\n");
  EXPECT_EQ(host.texts("ask").size(), 1u);
}

// The host acts as if the user closed the progress window after one pump. Both files are still
// written, progressClose is never called, and only one position is recorded.
TEST(Run, ClosingTheProgressWindowDoesNotStopTheRun) {
  TempDir dir;
  dir.write("in/a.txt", "2\n1\n");
  dir.write("in/b.txt", "4\n3\n");
  SortJob job = makeJob(dir, "in/*.txt");
  RecordingHost host;
  host.countPumps = true;
  host.closeProgressAfterPumps = 1;
  RunSummary s = job.Run(host);
  EXPECT_EQ(s.written, 2);
  EXPECT_EQ(host.texts("userClosedProgress").size(), 1u);
  EXPECT_TRUE(host.texts("progressClose").empty());
  EXPECT_EQ(host.positions.size(), 1u); // no progress call after the window went away
}

TEST(Run, NoFilesMatchedWritesNothing) {
  TempDir dir;
  SortJob job = makeJob(dir, "in/*.txt");
  RecordingHost host;
  RunSummary s = job.Run(host);
  EXPECT_EQ(s.written + s.failed + s.skipped, 0);
  // With no match, not even the output directory is created.
  EXPECT_FALSE(fs::exists(dir.file("output")));
}

TEST(PrepareFileSet, SplitsTheSpecification) {
  struct Case {
    const char* spec;
    const char* base;
    const char* output;
  };
  // Per these cases, the base is the first entry's directory with a trailing slash ("./" when
  // there is none). The default output is "output/" beside that directory.
  const Case cases[] = {
      {"/data/in/*.txt", "/data/in/", "/data/output/"},
      {"/data/in/a.txt;*.csv", "/data/in/", "/data/output/"},
      {"*.txt;/b/*.csv", "*.txt/", "output/"},
      {"/a.txt", "/", "/output/"},
      {"a.csv", "./", "output/"},
  };
  for (const Case& c : cases) {
    SortJob job;
    job.m_fileSpec = c.spec;
    std::string base;
    job.PrepareFileSet(base, nullptr);
    EXPECT_EQ(base, c.base) << c.spec;
    EXPECT_EQ(job.m_outputPath, c.output) << c.spec;
  }
}

TEST(Run, ASecondRunDoesNotStartWhileOneIsInProgress) {
  TempDir dir;
  dir.write("in/a.txt", "2\n1\n");
  // A host that tries to start another run from inside the first (as a second click could).
  struct ReentrantHost : RecordingHost {
    SortJob* other = nullptr;
    RunSummary inner;
    void message(std::string_view text) override {
      RecordingHost::message(text);
      if (other) {
        RecordingHost quiet;
        inner = other->Run(quiet);
        other = nullptr;
      }
    }
  };
  SortJob first = makeJob(dir, "in/*.txt");
  SortJob second = makeJob(dir, "in/*.txt");
  second.m_outputPath = dir.file("second/");
  ReentrantHost host;
  host.other = &second;
  EXPECT_EQ(first.Run(host).written, 1);
  EXPECT_TRUE(host.inner.refused);
  EXPECT_FALSE(fs::exists(dir.file("second")));
  RecordingHost later;
  EXPECT_EQ(second.Run(later).written, 1) << "once the first run is over, a run may start";
}

// The sorted text goes into the link's target, and the link itself stays a link.
TEST(Run, AnOutputThatIsASymbolicLinkIsReplacedThroughTheLink) {
  TempDir dir;
  dir.write("in/a.txt", "2\n1\n");
  std::string real = dir.write("elsewhere/a.txt", "old\n");
  fs::create_directories(dir.file("output"));
  fs::create_symlink(real, dir.file("output/a.txt"));
  SortJob job = makeJob(dir, "in/*.txt");
  RecordingHost host;
  EXPECT_EQ(job.Run(host).written, 1);
  EXPECT_TRUE(fs::is_symlink(dir.file("output/a.txt")));
  EXPECT_EQ(TempDir::read(real), "1\n2\n");
}
