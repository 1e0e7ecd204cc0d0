// A run of many files with several threads against the same run one file at a time: the same
// calls to the host in the same order (file starts, messages, questions, file errors, bar
// positions), the same summary and the same files on disk, whatever the files do.
#include "base/file_error.h"
#include "base/recording_host.h"
#include "engine/parallel.h"
#include "engine/sort_job.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace trellion;
namespace fs = std::filesystem;

namespace {
// Records file starts and whole file-error texts too; presses Cancel once the run has made
// `cancelAfter` progress calls (never when negative).
class TranscriptHost : public RecordingHost {
public:
  void fileBegins(std::string_view path) override { events.push_back({"fileBegins", std::string(path)}); }
  void fileError(const FileError& error) override { events.push_back({"fileError", error.text()}); }
  void message(std::string_view text) override {
    RecordingHost::message(text);
    if (onMessage)
      onMessage(text);
  }
  bool cancelRequested() const override {
    return cancelAfter >= 0 && static_cast<long long>(positions.size()) >= cancelAfter;
  }
  long long cancelAfter = -1;
  std::function<void(std::string_view)> onMessage;
};

std::string csv(std::mt19937& rng, int lines) {
  std::string s;
  for (int i = 0; i < lines; ++i)
    s += std::to_string(rng() % 50) + "," + static_cast<char>('a' + rng() % 26) + "," + std::to_string(i) +
         "\n";
  return s;
}

// What a run did: the host's calls, its summary, and every file below the output directory.
struct RunRecord {
  std::vector<RecordingHost::Event> events;
  std::vector<int> positions;
  RunSummary summary;
  std::map<std::string, std::string> tree; // relative path -> content ("<dir>" for a directory)
};

std::string describe(const RunRecord& r) {
  std::string s = "written " + std::to_string(r.summary.written) + " skipped " +
                  std::to_string(r.summary.skipped) + " failed " + std::to_string(r.summary.failed) +
                  (r.summary.cancelled ? " cancelled" : "") + "\n";
  for (const auto& e : r.events)
    s += e.kind + ": " + e.text + "\n";
  return s;
}

std::map<std::string, std::string> treeOf(const std::string& root) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(root))
    return tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(entry.path(), root).string();
    tree[rel] = entry.is_directory() ? "<dir>" : TempDir::read(entry.path().string());
  }
  return tree;
}

// The input tree: many small files in three directories, with a few that go their own way.
struct ManyFiles : ::testing::Test {
  TempDir dir;
  ScratchTmp tmp;

  void SetUp() override {
    std::mt19937 rng(7);
    for (int i = 0; i < 90; ++i) {
      const std::string name = "in/d" + std::to_string(i % 3) + "/f" + std::to_string(100 + i) + ".csv";
      dir.write(name, csv(rng, 1 + static_cast<int>(rng() % 40)));
    }
    dir.write("in/d0/f105.csv", std::string("1,b\n2,\x01\n", 8)); // binary, after the first line
    dir.write("in/d1/f140.csv", std::string("\x02zz\n", 4));      // binary from the first byte
    dir.write("in/d1/f150.csv", "");                              // empty
    dir.write("in/d1/f151.csv", "h1\nh2\n");                      // nothing after the skipped line but one
    dir.write("in/d2/f120.csv", csv(rng, 2000));                  // larger than its share: alone
    dir.write("in/d0/f160.csv", csv(rng, 9000));                  // larger than the buffer: in runs
    dir.write("in/d2/f131.csv", "3,c\r\n1,a\r\n2,b");             // CR LF, no last line end
  }

  SortJob job() const {
    SortJob j;
    j.m_fileSpec = dir.file("in/*.csv");
    j.m_searchSubdirs = 1;
    j.m_delimiter = ",";
    j.m_sortFormat = "1AI;2DS;";
    j.m_outputFormat = "<<2>>:<<1>>";
    j.m_deleteDuplicates = 1;
    j.m_bufferSize = 64000;
    j.m_skipLines = 1;
    return j;
  }

  // Prepares the output directory as `before` says, runs the job with `threads` and records it.
  RunRecord run(unsigned threads, TranscriptHost& host, const std::function<void()>& before = {}) {
    fs::remove_all(dir.file("output"));
    if (before)
      before();
    SortJob j = job();
    RunRecord r;
    r.summary = j.Run(host, RunThreads{threads});
    r.events = host.events;
    r.positions = host.positions;
    r.tree = treeOf(dir.file("output"));
    return r;
  }

  void expectSame(const RunRecord& alone, const RunRecord& many, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(describe(alone), describe(many));
    EXPECT_EQ(alone.positions, many.positions);
    EXPECT_EQ(alone.summary.cancelled, many.summary.cancelled);
    EXPECT_EQ(alone.tree, many.tree);
    EXPECT_EQ(tmp.dir.entries(), 0u) << "run files left";
  }
};
} // namespace

TEST_F(ManyFiles, SameCallsAndFilesWithOneThreadOrMany) {
  struct Case {
    const char* what;
    std::function<void()> before;
    std::deque<Host::Answer> answers;
  };
  using A = Host::Answer;
  const Case cases[] = {
      {"fresh output directory", {}, {}},
      {"some outputs exist: kept, replaced, kept",
       [&] {
         dir.write("output/d0/f103.csv", "old\n");
         dir.write("output/d1/f131.csv", "old\n");
         dir.write("output/d2/f170.csv", "old\n");
       },
       {A::No, A::Yes, A::No}},
      {"an output directory cannot be made",
       [&] { dir.write("output/d1", "a file where a directory goes\n"); },
       {}},
      {"Cancel at an overwrite question",
       [&] {
         dir.write("output/d1/f112.csv", "old\n");
         dir.write("output/d1/f130.csv", "old\n");
       },
       {A::Yes, A::Cancel}},
  };
  for (const Case& c : cases) {
    TranscriptHost one;
    one.answers = c.answers;
    RunRecord alone = run(1, one, c.before);
    ASSERT_GT(alone.summary.written, 0) << c.what;
    for (unsigned threads : {2u, 4u}) {
      TranscriptHost many;
      many.answers = c.answers;
      expectSame(alone, run(threads, many, c.before),
                 std::string(c.what) + ", threads " + std::to_string(threads));
    }
  }
}

// Another program writes outputs of later files while the run goes on: each is asked about at its
// turn, as when it was there from the start.
TEST_F(ManyFiles, OutputsThatAppearDuringTheRunAreAskedAboutInTheirTurn) {
  using A = Host::Answer;
  for (unsigned threads : {1u, 2u, 4u}) {
    TranscriptHost host;
    host.answers = {A::No, A::Yes, A::No};
    host.onMessage = [&](std::string_view text) {
      if (text.find("output/d0/f103.csv") != std::string_view::npos) {
        dir.write("output/d0/f112.csv", "written meanwhile\n");
        dir.write("output/d0/f115.csv", "written meanwhile\n");
        dir.write("output/d1/f100x.csv", "not an output of the run\n");
      }
      if (text.find("output/d1/f104.csv") != std::string_view::npos)
        dir.write("output/d1/f110.csv", "written meanwhile\n");
    };
    RunRecord r = run(threads, host);
    static RunRecord alone;
    if (threads == 1) {
      alone = r;
      EXPECT_EQ(host.texts("ask").size(), 3u);
      continue;
    }
    expectSame(alone, r, "threads " + std::to_string(threads));
  }
}

TEST_F(ManyFiles, FilesThatCannotBeOpenedAreReportedInTheirPlace) {
  // Root opens any file: a file that is gone by the time it is read stands for an unreadable one.
  const std::string gone = dir.file("in/d1/f119.csv");
  const std::string content = TempDir::read(gone);
  auto runWith = [&](unsigned threads) {
    TranscriptHost host;
    fs::remove_all(dir.file("output"));
    SortJob j = job();
    std::string base;
    j.PrepareFileSet(base, nullptr);
    fs::remove(gone);
    if (::geteuid() != 0)
      ::chmod(dir.file("in/d2/f101.csv").c_str(), 0);
    RunRecord r;
    r.summary = j.Run(host, RunThreads{threads});
    r.events = host.events;
    r.positions = host.positions;
    r.tree = treeOf(dir.file("output"));
    dir.write("in/d1/f119.csv", content);
    return r;
  };
  RunRecord alone = runWith(1);
  EXPECT_GE(alone.summary.failed, 1);
  expectSame(alone, runWith(4), "threads 4");
}

// Cancel wherever it comes leaves what a run one file at a time leaves: the files before written,
// nothing of the file in progress or of any later one (no temporary output, no directory made
// for them alone).
TEST_F(ManyFiles, CancelAnywhereLeavesTheSameAsOneFileAtATime) {
  TranscriptHost probe;
  RunRecord whole = run(1, probe);
  const long long calls = static_cast<long long>(whole.positions.size());
  ASSERT_GT(calls, 50);
  // Every point: a cancel just before a directory's first file is the one that shows a directory
  // made too early.
  for (long long after = 0; after < calls && !HasFailure(); ++after) {
    TranscriptHost one;
    one.cancelAfter = after;
    RunRecord alone = run(1, one);
    EXPECT_TRUE(alone.summary.cancelled);
    for (unsigned threads : {after % 2 ? 2u : 4u}) {
      TranscriptHost many;
      many.cancelAfter = after;
      expectSame(alone, run(threads, many),
                 "cancel after " + std::to_string(after) + " progress calls, threads " +
                     std::to_string(threads));
    }
  }
}
