/*
 * Checks the string table and the recording test host: FormatString fills a text's directive,
 * LoadString gives an empty text for an unknown id, and RecordingHost hands out its queued answers
 * in order and then Yes once they run out, while logging each question and each file error under
 * its own kind.
 */
#include "base/file_error.h"
#include "base/recording_host.h"
#include "res/strings.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace trellion;

TEST(Strings, FormattedTexts) {
  EXPECT_EQ(FormatString(IDS_COLUMN_N, 3), "Column 3");
  EXPECT_EQ(FormatString(IDS_OVERWRITE_QUESTION, "/o/a.txt"),
            "File /o/a.txt exists\nWould you like to overwrite it?");
  EXPECT_EQ(LoadString(IDS_APP_NAME), "Trellion");
  EXPECT_TRUE(LoadString(12345).empty());
}

TEST(RecordingHost, RecordsAndAnswers) {
  RecordingHost host;
  host.answers = {Host::Answer::No, Host::Answer::Cancel};
  EXPECT_EQ(host.askYesNoCancel("q1"), Host::Answer::No);
  EXPECT_EQ(host.askYesNoCancel("q2"), Host::Answer::Cancel);
  EXPECT_EQ(host.askYesNoCancel("q3"), Host::Answer::Yes);
  host.fileError(FileError("/x/y", ENOENT, "open"));
  EXPECT_EQ(host.texts("ask"), (std::vector<std::string>{"q1", "q2", "q3"}));
  EXPECT_EQ(host.texts("fileError"), (std::vector<std::string>{"/x/y"}));
  EXPECT_EQ(FileError("/x/y", ENOENT).text(), "/x/y: No such file or directory");
}
