// The job of a headless run: a script, then the options over it, then the defaults the command
// line adds (the file specification of FILES, the output format when none is given).
#pragma once

#include "app/options.h"
#include "engine/job.h"

#include <string>
#include <string_view>
#include <vector>

namespace trellion {

// What BuildJob made of the options.
struct JobBuild {
  std::string error;                 // a usage error (without "trellion: "); empty when fine
  std::vector<std::string> warnings; // things worth saying that do not stop the run
  bool filter = false;               // the only input is "-": standard input to standard output
  bool ok() const { return error.empty(); }
};

// Loads options.script into `job` (when given), then lets every given option override its field.
// FILES become the file specification (FileSpecOfInputs); a specification without any '/' is
// taken relative to the current directory ("./" put before it).
JobBuild BuildJob(const RunnerOptions& options, JobFields& job);

// The file specification that FILES stand for: a single directory means every file in it
// ("dir/*.*"); otherwise the arguments must share one directory and their names become one ';'
// list below it ("data/a.csv;b.csv"). Sets `error` and returns empty when they do not.
std::string FileSpecOfInputs(const std::vector<std::string>& inputs, std::string& error);

// The output format that leaves lines as they are: "<<1>>" when there is no delimiter, otherwise
// the columns of the widest line of `sample` (the first bytes of an input, skipped lines already
// removed) joined by the delimiter, "<<1>>,<<2>>,<<3>>". `sampleIsWhole` says that the sample
// holds the whole input, so that its last line counts even without a line end.
std::string DefaultOutputFormat(std::string_view sample, char delimiter, bool sampleIsWhole);

// The bytes DefaultOutputFormat looks at: up to kSampleSize bytes of the file with descriptor
// `fd` from `offset`, after `skipLines` lines. `whole` tells whether the file ended inside them.
std::string ReadFormatSample(int fd, long long offset, int skipLines, bool& whole);
inline constexpr std::size_t kSampleSize = 65536;

} // namespace trellion
