// Reading a profile file and loading it as a job script; a script saved from the job loads back
// to the same job. Input: the file's bytes.
#include "engine/keys.h"
#include "fuzz/fuzz_input.h"
#include "script/job_script.h"
#include "script/profile_file.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace trellion;

// One scratch directory per fuzzing process, in memory when the machine has /dev/shm.
static const std::string& scratchDir() {
  static const std::string dir = [] {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string templ = base + "/trellion-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(templ.data()) != nullptr);
    return templ;
  }();
  return dir;
}

static void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(write(fd, data, size) == static_cast<ssize_t>(size));
  close(fd);
}

// A script writes a sort format with numeric or quote-less keys in its own letter order, so the
// same keys may come back as another text.
static bool sameKeys(const std::string& a, const std::string& b) {
  if (a == b)
    return true;
  std::vector<SortKey> x, y;
  ParseSortFormat(x, a);
  ParseSortFormat(y, b);
  return GetSortFormat(x) == GetSortFormat(y);
}

static bool sameJob(const JobFields& a, const JobFields& b) {
  return a.m_fileSpec == b.m_fileSpec && a.m_searchSubdirs == b.m_searchSubdirs &&
         a.m_skipLines == b.m_skipLines && a.m_delimiterText == b.m_delimiterText &&
         a.m_delimiter == b.m_delimiter && sameKeys(a.m_sortFormat, b.m_sortFormat) &&
         a.m_outputFormat == b.m_outputFormat && a.m_deleteDuplicates == b.m_deleteDuplicates;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = scratchDir() + "/input.tsc";
  const std::string saved = scratchDir() + "/saved.tsc";
  writeFile(input, data, size);

  ProfileFile profile;
  if (profile.Read(input)) {
    for (const auto& section : profile.sections()) {
      std::string value;
      int number = 0;
      section->GetString("Output format", value);
      section->GetInt("Skip Lines", number);
    }
    profile.FindSection("Action", false);
  }

  JobFields job;
  ScriptLoadResult loaded = LoadScript(job, input);
  loaded.message();
  if (!loaded.ok())
    return 0;
  ScriptSaveResult save = SaveScript(job, saved);
  save.message();
  if (!save.ok())
    return 0;
  JobFields reloaded;
  FUZZ_CHECK(LoadScript(reloaded, saved).ok());
  FUZZ_CHECK(sameJob(job, reloaded));
  return 0;
}
