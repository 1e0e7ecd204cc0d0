// The /C and /F command line: a script to load and a file specification to process.
//
// The command line is one text. A switch is '/' and a letter, with its value directly after the
// letter (no blank between): "/C" or "/c" names the script, "/F" or "/f" the file specification.
// A value that starts with a double quote runs to the next double quote not preceded by '\';
// otherwise it runs to the next blank. Inside a value "\"" stands for '"'; other backslashes are
// kept as they are. Text outside switches is ignored, a later switch replaces an earlier value of
// the same letter, and a '/' with any other letter is skipped together with its value.
//
// Linux hands main an argv rather than one text; JoinCommandLine builds the text from it so that
// every "/C<path>" and "/F<spec>" argument parses back to exactly its value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trellion {

struct CommandLineArgs {
  // Parses one command-line text.
  explicit CommandLineArgs(std::string_view commandLine);

  std::string m_scriptPath; // the value of /C; empty when absent
  std::string m_fileSpec;   // the value of /F; empty when absent
};

// The command-line text made from a list of arguments.
struct JoinedCommandLine {
  std::string text;            // the arguments separated by one blank
  std::string unrepresentable; // the first switch argument whose value cannot be written, or empty
  bool ok() const { return unrepresentable.empty(); }
};

// Joins `args` (argv without the program name) into one command-line text. An argument "/X..."
// is written as "/X" followed by its value; a value or other argument that holds a blank, a tab
// or a double quote is wrapped in double quotes with each '"' written as "\"". A switch value that
// needs the quotes but ends in '\' cannot be written (its closing quote would read as escaped):
// the result then names that argument and its text must not be used.
JoinedCommandLine JoinCommandLine(const std::vector<std::string>& args);

} // namespace trellion
