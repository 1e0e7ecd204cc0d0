// Runs of many small files, several in flight at once, ended by SIGINT or SIGTERM at seeded
// points: no temporary output of any file in flight is left, no directory holds anything but
// whole outputs, and each output holds its old content or its complete new one.
#include "fault_support.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using namespace fault;

namespace {
const char* kOld = "the output of an earlier run\n";

struct ManyFilesInterruption : ::testing::Test {
  TempDir dir;
  std::string tmp = dir.file("tmp");
  std::map<std::string, std::string> expected; // output below output/ -> content of a whole run
  std::vector<std::string> olds;               // outputs there before the run
  std::mt19937 random{20261213};

  void SetUp() override {
    fs::create_directories(tmp);
    for (int i = 0; i < 600; ++i) {
      const std::string name = "d" + std::to_string(i % 3) + "/f" + std::to_string(1000 + i) + ".csv";
      dir.write("in/" + name,
                CsvLines(200 + static_cast<std::size_t>(random() % 3000), static_cast<unsigned>(i)));
    }
    olds = {"d0/f1000.csv", "d1/f1301.csv", "d2/f1599.csv"};
    ChildResult r = RunChild(job({}));
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& entry : fs::recursive_directory_iterator(dir.file("output")))
      if (entry.is_regular_file())
        expected[fs::relative(entry.path(), dir.file("output")).string()] =
            TempDir::read(entry.path().string());
    ASSERT_EQ(expected.size(), 600u);
    reset();
  }

  ChildSpec job(std::vector<std::string> before) {
    std::vector<std::string> argv = before;
    for (const std::string& a :
         Trellion({"-d", ",", "-k", "1AI", "--parallel", "4", "--overwrite", "-q", "-r", "in/*.csv"}))
      argv.push_back(a);
    return ChildSpec{argv, dir.path(), {"TMPDIR=" + tmp}};
  }

  void reset() {
    fs::remove_all(dir.file("output"));
    for (const std::string& o : olds)
      dir.write("output/" + o, kOld);
  }

  // Every file below output/ is an output, old or whole; nothing else is there.
  void expectOnlyWholeOutputs() {
    for (const auto& entry : fs::recursive_directory_iterator(dir.file("output"))) {
      if (entry.is_directory())
        continue;
      const std::string rel = fs::relative(entry.path(), dir.file("output")).string();
      auto it = expected.find(rel);
      ASSERT_NE(it, expected.end()) << "left behind: " << rel;
      const std::string now = TempDir::read(entry.path().string());
      const bool old = std::find(olds.begin(), olds.end(), rel) != olds.end() && now == kOld;
      EXPECT_TRUE(old || now == it->second) << rel << " partial: " << now.size() << " bytes";
    }
    EXPECT_EQ(Entries(tmp), std::vector<std::string>{}) << "run files left";
  }
};
} // namespace

TEST_F(ManyFilesInterruption, InterruptAndTerminateLeaveNoFileInFlightBehind) {
  // Calls that only the thread that runs the job makes: it alone creates, renames and removes.
  std::map<std::string, int> calls;
  if (StraceWorks()) {
    std::string log = dir.file("count.log");
    ChildResult r = RunChild(job({"strace", "-f", "-o", log, "-e", "trace=renameat2,fchmod,mkdir"}));
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* s : {"renameat2", "fchmod"})
      calls[s] = FirstThreadCalls(log, s);
    reset();
  }
  auto clean = std::chrono::steady_clock::now();
  ASSERT_EQ(RunChild(job({})).status, 0);
  const auto cleanUs =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - clean).count();
  reset();

  for (int signalNumber : {SIGINT, SIGTERM}) {
    for (int i = 0; i < 8; ++i) {
      ChildResult r;
      std::string point;
      if (i % 2 == 0 && !calls.empty()) {
        auto it = std::next(calls.begin(), static_cast<long>(random() % calls.size()));
        const int n = 1 + static_cast<int>(random() % std::max(1, it->second));
        point = it->first + " #" + std::to_string(n);
        const std::string inject =
            "inject=" + it->first + ":signal=" + sigabbrev_np(signalNumber) + ":when=" + std::to_string(n);
        r = RunChild(job({"strace", "-f", "-o", "/dev/null", "-e", "trace=" + it->first, "-e", inject}));
      } else {
        const auto delay = std::chrono::microseconds(random() % std::max<long long>(1, cleanUs));
        point = "after " + std::to_string(delay.count()) + " us";
        Child child(job({}));
        std::this_thread::sleep_for(delay);
        child.signal(signalNumber);
        r = child.wait();
      }
      SCOPED_TRACE(std::string(sigabbrev_np(signalNumber)) + " " + point);
      EXPECT_TRUE(r.status == 128 + signalNumber || (point[0] == 'a' && r.status == 0)) << r.status << r.err;
      expectOnlyWholeOutputs();
      if (HasFailure())
        return;
      reset();
    }
  }
}
