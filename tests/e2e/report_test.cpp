// The run report (--report): JSON Lines that a JSON parser reads, one record per input in input
// order and one with the totals.
#include "run_trellion.h"

#include "support/temp_dir.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace {
// Runs a Python program on the report at `path` that prints what the test compares, or says why
// the report is not JSON Lines.
Outcome readReport(const std::string& path, const std::string& program) {
  return RunShell("python3 - '" + path +
                      "' <<'END'\nimport json, sys\n"
                      "records = [json.loads(line) for line in open(sys.argv[1], encoding='utf-8')]\n" +
                      program + "\nEND\n",
                  ".");
}
} // namespace

TEST(Report, EveryInputHasARecordAndTheRunItsTotals) {
  TempDir dir;
  dir.write("in/a.csv", "b\r\na\r\na\r\n");
  dir.write("in/b.bin", std::string("x\n\x01\n", 4));
  dir.write("in/c.csv", "z\ny");
  dir.write("in/say \"hi\".csv", "1\n");
  dir.write("out/c.csv", "kept\n");
  dir.write("list", "in/a.csv\nin/b.bin\nin/c.csv\nin/gone.csv\nin/say \"hi\".csv\n");
  Outcome r =
      RunTrellion({{"-k", "1", "-u", "--no-clobber", "-o", "out", "--files-from", "list", "--report", "-"},
                   dir.path(),
                   {},
                   {}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find("Sorted file was written to"), std::string::npos)
      << "the report takes standard output";
  dir.write("report.jsonl", r.out);
  Outcome read = readReport(dir.file("report.jsonl"), R"(
for r in records:
    if r.get('total'):
        print('total', r['files'], r['written'], r['skipped'], r['failed'], r['lines_read'],
              r['lines_written'], r['bytes_in'], r['bytes_out'], r['exit_status'], r['seconds'] >= 0, sep='|')
    else:
        print(r['input'], r['output'], r['status'], r['lines_read'], r['lines_written'], r['bytes_in'],
              r['bytes_out'], r['seconds'] >= 0, r['message'] != '', sep='|')
)");
  ASSERT_EQ(read.status, 0) << read.err << r.out;
  // A named file that is missing has its record in its place among the others; the counts are
  // what the run read and wrote (a file skipped before it was read read nothing).
  EXPECT_EQ(read.out, "in/a.csv|out/a.csv|written|3|2|9|6|True|False\n"
                      "in/b.bin|out/b.bin|failed|2|0|4|0|True|True\n"
                      "in/c.csv|out/c.csv|skipped|0|0|0|0|True|True\n"
                      "in/gone.csv||failed|0|0|0|0|True|True\n"
                      "in/say \"hi\".csv|out/say \"hi\".csv|written|1|1|2|2|True|False\n"
                      "total|5|2|1|2|6|3|15|8|1|True\n")
      << r.out;
}

// The counts are those of the files themselves, whichever way the run goes: one file at a time or
// several in flight, sorted in memory or through runs, UTF-16 or CR LF, with lines skipped.
TEST(Report, TheCountsAreTheFilesOwnAtEveryThreadCountAndBuffer) {
  TempDir dir;
  std::string big;
  for (int i = 0; i < 30000; ++i)
    big += "k" + std::to_string(i * 7919 % 30011) + ",v" + std::to_string(i) + (i % 3 ? "\r\n" : "\n");
  dir.write("in/big.csv", big + "last,no end");
  for (int i = 0; i < 12; ++i)
    dir.write("in/s" + std::to_string(i) + ".csv", "h\n\nb," + std::to_string(i) + "\r\na,1\r\n\r\nb,1");
  dir.write("in/u16.csv", std::string("\xFF\xFE"
                                      "b\0,\0"
                                      "1\0\r\0\n\0"
                                      "a\0,\0"
                                      "2\0\r\0\n\0",
                                      20));
  const std::string check = R"(
import os
def lines(path):
    data = open(path, 'rb').read()
    if data.startswith(b'\xff\xfe'):
        data = data[2:].decode('utf-16-le').encode()
    return data.replace(b'\r\n', b'\n').replace(b'\r', b'\n').count(b'\n') + (0 if not data or data[-1:] in b'\r\n' else 1)
for r in records:
    if r.get('total'):
        print('total', r['files'], r['lines_read'], r['lines_written'], r['bytes_in'], r['bytes_out'], sep='|')
    else:
        assert r['status'] == 'written', r
        assert r['lines_read'] == lines(r['input']), (r, lines(r['input']))
        assert r['lines_written'] == lines(r['output']), (r, lines(r['output']))
        assert r['bytes_in'] == os.path.getsize(r['input']), r
        assert r['bytes_out'] == os.path.getsize(r['output']), r
        print(r['input'], r['lines_read'], r['lines_written'], sep='|')
)";
  std::string first;
  for (const char* threads : {"1", "2", "8"}) {
    for (const char* buffer : {"32000", "4000000"}) {
      SCOPED_TRACE(std::string("--parallel ") + threads + " -S " + buffer);
      std::filesystem::remove_all(dir.file("out"));
      Outcome r = RunTrellion({{"-d", ",", "-k", "1", "--skip", "1", "--header", "1", "-S", buffer,
                                "--parallel", threads, "-o", "out", "--report", "r.jsonl", "in/*.csv"},
                               dir.path(),
                               {},
                               {}});
      ASSERT_EQ(r.status, 0) << r.err;
      Outcome read = readReport(dir.file("r.jsonl"), "import os\nos.chdir('" + dir.path() + "')\n" + check);
      ASSERT_EQ(read.status, 0) << read.err;
      if (first.empty())
        first = read.out;
      EXPECT_EQ(read.out, first);
    }
  }
}

// Filter mode has its report too, in a file: standard output holds the sorted lines.
TEST(Report, FilterModeReportsItsOneStream) {
  TempDir dir;
  dir.write("in.txt", "b\na\r\nc");
  Outcome r = RunTrellion({{"-k", "1", "--report", "r.jsonl", "-"}, dir.path(), dir.file("in.txt"), {}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "a\nb\nc\n");
  Outcome read = readReport(dir.file("r.jsonl"), R"(
for r in records:
    print(r.get('input'), r.get('output'), r.get('status'), r['lines_read'], r['lines_written'], r['bytes_in'],
          r['bytes_out'], r.get('exit_status'), sep='|')
)");
  EXPECT_EQ(read.out, "-|-|written|3|3|6|6|None\n"
                      "None|None|None|3|3|6|6|0\n")
      << read.err;
  Outcome both = RunTrellion({{"-k", "1", "--report", "-", "-"}, dir.path(), dir.file("in.txt"), {}});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("--report - and '-' both write standard output"), std::string::npos) << both.err;
}

// A run ended by a signal still closes its report: the totals so far, with the signal's status.
TEST(Report, ARunEndedByASignalEndsItsReportWithTheTotalsSoFar) {
  TempDir dir;
  RunningTrellion running({{"-k", "1", "--report", dir.file("r.jsonl"), "-"}, dir.path(), {}, {}});
  running.write("b\na\n");
  while (!std::filesystem::exists(dir.file("r.jsonl")))
    std::this_thread::yield(); // the report is opened once the handlers are in place
  running.signal(SIGTERM);
  Outcome r = running.wait();
  EXPECT_EQ(r.status, 128 + SIGTERM);
  Outcome read = readReport(dir.file("r.jsonl"), R"(
for r in records:
    print(r.get('total'), r['files'], r['exit_status'], r['seconds'] >= 0, sep='|')
)");
  EXPECT_EQ(read.out, "True|0|143|True\n") << read.err;
}

// A file whose output folder cannot be made has its record too, however many files are in flight.
TEST(Report, AFileWhoseOutputFolderCannotBeMadeHasItsRecord) {
  TempDir dir;
  dir.write("in/a.csv", "b\na\n");
  dir.write("in/sub/b.csv", "b\na\n");
  dir.write("in/sub/c.csv", "b\na\n");
  for (const char* threads : {"1", "2"}) {
    SCOPED_TRACE(std::string("--parallel ") + threads);
    std::filesystem::remove_all(dir.file("out"));
    dir.write("out/sub", "a file in the way\n");
    Outcome r =
        RunTrellion({{"-k", "1", "-r", "--parallel", threads, "-o", "out", "--report", "r.jsonl", "in/*.csv"},
                     dir.path(),
                     {},
                     {}});
    EXPECT_EQ(r.status, 1);
    Outcome read = readReport(dir.file("r.jsonl"), R"(
for r in records:
    print(r['files'] if r.get('total') else r['input'], r.get('status'), sep='|')
)");
    EXPECT_EQ(read.out, "in/a.csv|written\nin/sub/b.csv|failed\nin/sub/c.csv|failed\n3|None\n") << read.err;
  }
}
