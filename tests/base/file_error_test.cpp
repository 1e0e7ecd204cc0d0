/*
 * Checks how a file error names its path: NameInMessages turns a path shaped like a scratch file
 * directly inside the TMPDIR directory into "temporary file in <dir>" and leaves any other path as
 * it is. FileError carries that same name, and both text() and what() give it followed by the
 * system's text for the errno. Each row sets or unsets TMPDIR before its checks, and the caller's
 * value is put back at the end so later tests see their own environment.
 */
#include "base/file_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

using namespace trellion;

// A scratch file is named by its directory; a path of any other shape, or elsewhere, as it is.
TEST(FileError, ScratchFilesAreNamedAsTemporaryFilesAndOtherPathsAsTheyAre) {
  // Besides the accepted shape, the rows vary one thing at a time: a name one character short or
  // long, a dash, another prefix, a subdirectory, another directory or a relative path; each of
  // these is named as given.
  struct Case {
    const char* tmpdir; // nullptr: TMPDIR unset
    const char* path;
    const char* named;
  };
  const Case cases[] = {
      {"/data/tmp", "/data/tmp/SSab12CD", "temporary file in /data/tmp"},
      {"/data/tmp/", "/data/tmp/SSab12CD", "temporary file in /data/tmp"},
      {nullptr, "/tmp/SSxY9zQ0", "temporary file in /tmp"},
      {"/", "/SSab12CD", "temporary file in /"},
      {"/data/tmp", "/data/tmp/SSab12C", "/data/tmp/SSab12C"},
      {"/data/tmp", "/data/tmp/SSab12CDE", "/data/tmp/SSab12CDE"},
      {"/data/tmp", "/data/tmp/SSab12C-", "/data/tmp/SSab12C-"},
      {"/data/tmp", "/data/tmp/XXab12CD", "/data/tmp/XXab12CD"},
      {"/data/tmp", "/data/tmp/sub/SSab12CD", "/data/tmp/sub/SSab12CD"},
      {"/data/tmp", "/data/other/SSab12CD", "/data/other/SSab12CD"},
      {"/data/tmp", "SSab12CD", "SSab12CD"},
      {"/data/tmp", "output/big.csv", "output/big.csv"},
  };
  // The value is copied to a string because the setenv calls in the loop may overwrite the storage
  // that getenv's pointer refers to.
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.tmpdir)
      ::setenv("TMPDIR", c.tmpdir, 1);
    else
      ::unsetenv("TMPDIR");
    EXPECT_EQ(NameInMessages(c.path), c.named);
    FileError error(c.path, ENOSPC, "write");
    EXPECT_EQ(error.path, c.named);
    EXPECT_EQ(error.text(), std::string(c.named) + ": No space left on device");
    EXPECT_STREQ(error.what(), error.text().c_str());
  }
  if (old)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}
