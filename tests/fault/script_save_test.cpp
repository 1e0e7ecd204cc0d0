// Saving a script leaves nothing behind when interrupted, and takes any name the file system does.
#include "fault_support.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string.h>

using namespace fault;

TEST(ScriptSave, AnInterruptedSaveLeavesNoTemporaryFile) {
  if (!StraceWorks())
    GTEST_SKIP() << "strace cannot trace here";
  TempDir dir;
  dir.write("s/old.tsc", "[Action]\r\nOutput format=<<1>>\r\n");
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    for (const char* name : {"s/new.tsc", "s/old.tsc"}) {
      // The signal comes as the complete script is synced, just before it is put in place.
      std::vector<std::string> argv = {
          "strace", "-f",
          "-o",     "/dev/null",
          "-e",     "trace=fsync",
          "-e",     std::string("inject=fsync:signal=") + sigabbrev_np(signalNumber) + ":when=1"};
      for (const std::string& arg :
           Trellion({"-k", "1", "-F", "<<1>>", "--overwrite", "--save-script", name, "--files", "x.csv"}))
        argv.push_back(arg);
      ChildResult r = RunChild({argv, dir.path(), {}});
      EXPECT_EQ(r.status, 128 + signalNumber) << name << "\n" << r.err;
      EXPECT_EQ(Entries(dir.file("s")), (std::vector<std::string>{"old.tsc"})) << name;
      EXPECT_EQ(TempDir::read(dir.file("s/old.tsc")), "[Action]\r\nOutput format=<<1>>\r\n");
    }
  }
}

TEST(ScriptSave, AScriptNameOfTheLongestLengthIsSaved) {
  TempDir dir;
  std::string name = std::string(251, 's') + ".tsc"; // 255 bytes, the longest name there is
  ChildResult r = RunChild(
      {Trellion({"-k", "1", "-F", "<<1>>", "--save-script", name, "--files", "x.csv"}), dir.path(), {}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{name});
  EXPECT_NE(TempDir::read(dir.file(name)).find("Output format=<<1>>\r\n"), std::string::npos);
}
