// The run report (--report): JSON Lines that a JSON parser reads, one record per input in input
// order and one with the totals.
#include "run_trellion.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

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
  // A named file that is missing is reported while the inputs are listed, before the others run.
  EXPECT_EQ(read.out, "in/gone.csv||failed|0|0|0|0|True|True\n"
                      "in/a.csv|out/a.csv|written|3|2|9|6|True|False\n"
                      "in/b.bin|out/b.bin|failed|0|0|4|0|True|True\n"
                      "in/c.csv|out/c.csv|skipped|0|0|3|0|True|True\n"
                      "in/say \"hi\".csv|out/say \"hi\".csv|written|1|1|2|2|True|False\n"
                      "total|5|2|1|2|4|3|18|8|1|True\n")
      << r.out;
}
