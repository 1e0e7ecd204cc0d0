// make_completions: writes trellion's completion script for bash, zsh or fish from the program's
// own option table, so that a new or renamed option reaches every shell with the next build.
//
//   make_completions bash|zsh|fish OUTPUT
//
// What an option's value completes to follows from its value name: FILE, SPEC, PATH and LIST complete
// file names (only those of a "(*.ext)" pattern in the description, when it has one, falling back
// to every file), DIR directory names, anything else (KEYS, FORMAT, N, ...) nothing. The /C and
// /F switches of the job command line complete a script (by the open dialog's filter) and files.
#include "app/options.h"
#include "res/strings.h"

#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using trellion::OptionSpec;

// The three ways an option's value is completed; each shell writer turns a kind into that shell's
// own completion command.
enum class ValueKind { None, Files, Directories };

// The value name is compared exactly and case-sensitively, so a table entry whose value name is
// "file" or "FILES" completes nothing.
ValueKind kindOf(const OptionSpec& option) {
  if (option.valueName == "FILE" || option.valueName == "SPEC" || option.valueName == "PATH" ||
      option.valueName == "LIST")
    return ValueKind::Files;
  if (option.valueName == "DIR")
    return ValueKind::Directories;
  return ValueKind::None;
}

// The extension of a "(*.ext)" in the description, or empty: the files this option wants.
std::string extensionOf(const OptionSpec& option) {
  std::smatch match;
  static const std::regex pattern(R"(\(\*\.(\w+)\))");
  // Only the first "(*.ext)" counts, and \w stops at letters, digits and '_', so "(*.tar.gz)"
  // matches nowhere and gives an empty extension, which means every file.
  return std::regex_search(option.description, match, pattern) ? match[1].str() : std::string();
}

// The script extension of the open dialog's filter ("Script Files|*.tsc|...").
std::string scriptExtension() {
  // Takes the text from after the first "*." up to the next '|': in "Script Files|*.tsc|..." the
  // star is at 13 and the '|' at 18, so substr(15, 3) gives "tsc". With no '|' after it, substr
  // runs to the end.
  std::string filter(trellion::LoadString(trellion::IDS_SCRIPT_FILTER));
  std::size_t star = filter.find("*.");
  return filter.substr(star + 2, filter.find('|', star) - star - 2);
}

// Short names get one dash and long names two, short ones first; bash uses the list both as words
// to offer and as case patterns, zsh as the exclusion list.
std::vector<std::string> spellings(const OptionSpec& option) {
  std::vector<std::string> names;
  for (const std::string& name : option.shortNames)
    names.push_back("-" + name);
  for (const std::string& name : option.longNames)
    names.push_back("--" + name);
  return names;
}

// The separator is added only once `out` is non-empty, so it never leads the result.
std::string join(const std::vector<std::string>& items, const std::string& separator) {
  std::string out;
  for (const std::string& item : items)
    out += (out.empty() ? "" : separator) + item;
  return out;
}

// Single-quoted for any of the three shells ('\'' closes, writes a quote, and reopens).
std::string quoted(const std::string& text) {
  // Example: it's becomes 'it'\''s', which all three shells read back as it's.
  std::string out = "'";
  for (char c : text)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Starts with '#', so it is a comment line in every shell's script.
const char* kHeader = "# Completion of trellion's options, generated from its option table at build time.\n";

// `words` collects every spelling of every option that is not positional, valueless ones included,
// for the "-*" branch below.
std::string bash(const std::vector<OptionSpec>& table, const std::string& script) {
  std::ostringstream out;
  std::vector<std::string> words;
  out << kHeader << "# Loaded on demand by bash-completion.\n\n";
  // compgen -X "!*.ext" drops every name not ending in .ext; when that leaves nothing, all files
  // are taken. Directories are skipped in the first loop and added on their own afterwards, so
  // they appear exactly once.
  out << "# Files ending in .EXT (every file when none does) and directories, each behind PREFIX.\n"
      << "_trellion_files()\n{\n"
      << "    local prefix=$1 ext=$2 word=$3 f IFS=$'\\n'\n"
      << "    local -a files\n"
      << "    [[ -n $ext ]] && files=($(compgen -f -X \"!*.$ext\" -- \"$word\"))\n"
      << "    [[ ${#files[@]} -gt 0 ]] || files=($(compgen -f -- \"$word\"))\n"
      << "    for f in \"${files[@]}\"; do\n"
      << "        [[ -d $f ]] || COMPREPLY+=(\"$prefix$f\")\n"
      << "    done\n"
      << "    if [[ -z $prefix ]]; then\n"
      << "        COMPREPLY+=($(compgen -d -- \"$word\"))\n"
      << "        compopt -o filenames\n"
      << "        return\n"
      << "    fi\n"
      << "    # Behind /C the shell sees no file name: directories get their '/' here.\n"
      << "    for f in $(compgen -d -- \"$word\"); do\n"
      << "        COMPREPLY+=(\"$prefix$f/\")\n"
      << "    done\n"
      << "    [[ ${#COMPREPLY[@]} -eq 1 && $COMPREPLY == */ ]] && compopt -o nospace\n"
      << "}\n\n";
  // _init_completion -s splits "--opt=value" at '=', so that $prev is the option, $cur the value
  // and $split true.
  out << "_trellion()\n{\n"
      << "    local cur prev words cword split\n"
      << "    _init_completion -s || return\n\n"
      << "    case $prev in\n";
  for (const OptionSpec& option : table) {
    // Positional arguments are completed by the last branch of the $cur case, as files.
    if (option.positional)
      continue;
    for (const std::string& name : spellings(option))
      words.push_back(name);
    // A valueless option only joins the word list; it gets no branch in the $prev case.
    if (option.valueName.empty())
      continue;
    // All spellings of one option form one case pattern, so each of them selects the same action
    // for the word after it.
    out << "        " << join(spellings(option), "|") << ")\n";
    switch (kindOf(option)) {
    case ValueKind::Files:
      // The empty prefix makes the helper add directories and set -o filenames, so bash appends
      // the '/' itself.
      out << "            _trellion_files '' " << quoted(extensionOf(option)) << " \"$cur\"\n";
      break;
    case ValueKind::Directories:
      out << "            _filedir -d\n";
      break;
    case ValueKind::None:
      break;
    }
    // Each branch returns, so the word after a value-taking option never reaches the $cur case,
    // even when nothing is offered.
    out << "            return\n            ;;\n";
  }
  // With $split true and no branch above taken, the option before '=' takes no value here and
  // nothing is offered. In the /C and /F branches "${cur:0:2}" is the switch and "${cur:2}" its
  // value: "/Cjobs/a" completes "jobs/a" and puts "/C" back in front of each match.
  out << "    esac\n    $split && return\n\n"
      << "    case $cur in\n"
      << "        -*)\n"
      << "            COMPREPLY=($(compgen -W " << quoted(join(words, " ")) << " -- \"$cur\"))\n"
      << "            ;;\n"
      << "        /[Cc]*)\n"
      << "            _trellion_files \"${cur:0:2}\" " << quoted(script) << " \"${cur:2}\"\n"
      << "            ;;\n"
      << "        /[Ff]*)\n"
      << "            _trellion_files \"${cur:0:2}\" '' \"${cur:2}\"\n"
      << "            ;;\n"
      << "        *)\n"
      << "            _trellion_files '' '' \"$cur\"\n"
      << "            ;;\n"
      << "    esac\n"
      << "} && complete -F _trellion trellion\n";
  return out.str();
}

// A description inside _arguments' [...]: ']' and '\' escaped; ':' is fine there.
std::string zshDescription(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Each '[', ']' and '\' gets a backslash: "range [1-9]" becomes "range \[1-9\]".
    if (c == ']' || c == '\\' || c == '[')
      out += '\\';
    out += c;
  }
  return out;
}

std::string zsh(const std::vector<OptionSpec>& table, const std::string& script) {
  std::ostringstream out;
  out << "#compdef trellion\n" << kHeader << "\n";
  // compset -P removes the two-character switch from $PREFIX, so _files completes only the value
  // and zsh keeps the switch in front; the (-.) qualifier keeps regular files, links to them
  // included, and "|| _files" falls back to every file.
  out << "# The job command line: /C<script> and /F<files>, the value straight after the letter.\n"
      << "if [[ $PREFIX == /[Cc]* ]]; then\n"
      << "  compset -P '/[Cc]'\n"
      << "  _files -g '*." << script << "(-.)' || _files\n"
      << "  return\n"
      << "elif [[ $PREFIX == /[Ff]* ]]; then\n"
      << "  compset -P '/[Ff]'\n"
      << "  _files\n"
      << "  return\n"
      << "fi\n\n"
      << "_arguments -s -S \\\n";
  for (const OptionSpec& option : table) {
    std::string action;
    switch (kindOf(option)) {
    case ValueKind::Files: {
      std::string ext = extensionOf(option);
      action = ext.empty() ? "_files" : "_files -g \"*." + ext + "(-.)\"";
      break;
    }
    case ValueKind::Directories:
      action = "_files -/";
      break;
    case ValueKind::None:
      // To _arguments an action of one space means a value follows but nothing is offered for it.
      action = " ";
      break;
    }
    if (option.positional) {
      // "*:NAME:action" covers every remaining plain argument.
      out << "  " << quoted("*:" + option.valueName + ":" + action) << "\n";
      continue;
    }
    std::vector<std::string> names;
    for (const std::string& name : option.shortNames)
      names.push_back("-" + name + (option.valueName.empty() ? "" : "+"));
    for (const std::string& name : option.longNames)
      names.push_back("--" + name + (option.valueName.empty() ? "" : "="));
    std::string spec = "[" + zshDescription(option.description) + "]";
    if (!option.valueName.empty())
      spec += ":" + option.valueName + ":" + action;
    // The exclusion list stops any spelling from being offered again once one of them is on the
    // line.
    std::string exclusions = "(" + join(spellings(option), " ") + ")";
    // With several spellings the names stand unquoted in braces, so zsh's brace expansion turns
    // '(-a --bb)'{-a+,--bb=}'[...]' into one spec word per spelling.
    if (names.size() == 1)
      out << "  " << quoted(exclusions + names[0] + spec) << " \\\n";
    else
      out << "  " << quoted(exclusions) << "{" << join(names, ",") << "}" << quoted(spec) << " \\\n";
  }
  return out.str();
}

std::string fish(const std::vector<OptionSpec>& table, const std::string& script) {
  std::ostringstream out;
  out << kHeader << "\n";
  for (const OptionSpec& option : table) {
    if (option.positional)
      continue;
    out << "complete -c trellion";
    for (const std::string& name : option.shortNames)
      out << " -s " << name;
    for (const std::string& name : option.longNames)
      out << " -l " << name;
    out << " -d " << quoted(option.description);
    if (!option.valueName.empty()) {
      switch (kindOf(option)) {
      case ValueKind::Files: {
        std::string ext = extensionOf(option);
        if (ext.empty())
          out << " -r -F";
        else
          out << " -x -a '(__fish_complete_suffix ." << ext << ")'";
        break;
      }
      case ValueKind::Directories:
        out << " -x -a '(__fish_complete_directories)'";
        break;
      case ValueKind::None:
        out << " -x";
        break;
      }
    }
    out << "\n";
  }
  // The switch function takes the current token, compares its first two characters lowercased with
  // "/c", completes the value from character 3 on and puts the switch back in front of each
  // candidate; the -n condition limits it to tokens starting with /C, /c, /F or /f, and -f turns
  // off fish's plain file completion for them.
  out << "\n# The job command line: /C<script> and /F<files>, the value straight after the letter.\n"
      << "function __trellion_switch_value\n"
      << "    set -l token (commandline -ct)\n"
      << "    set -l switch (string sub -l 2 -- $token)\n"
      << "    if test (string lower -- $switch) = /c\n"
      << "        __fish_complete_suffix (string sub -s 3 -- $token) ." << script
      << " '' | string replace -r '^' $switch\n"
      << "    else\n"
      << "        __fish_complete_path (string sub -s 3 -- $token) | string replace -r '^' $switch\n"
      << "    end\n"
      << "end\n"
      << "complete -c trellion -n 'string match -qr \"^/[CcFf]\" -- (commandline -ct)' -f -a "
         "'(__trellion_switch_value)'\n";
  return out.str();
}

} // namespace

int main(int argc, char** argv) {
  // Exactly two arguments, the shell and the output path; usage errors end with status 2, a failed
  // write with 1.
  if (argc != 3) {
    std::cerr << "usage: make_completions bash|zsh|fish OUTPUT\n";
    return 2;
  }
  std::string shell = argv[1];
  // The option table and the script extension are read once and handed to whichever writer the
  // shell picks.
  std::vector<OptionSpec> table = trellion::RunnerOptionTable();
  std::string script = scriptExtension();
  std::string text;
  if (shell == "bash")
    text = bash(table, script);
  else if (shell == "zsh")
    text = zsh(table, script);
  else if (shell == "fish")
    text = fish(table, script);
  else {
    std::cerr << "make_completions: unknown shell " << shell << "\n";
    return 2;
  }
  std::ofstream file(argv[2], std::ios::binary);
  file << text;
  // Closing first flushes the buffered text, so a failure while writing it shows in the stream
  // state checked next.
  file.close();
  if (!file) {
    std::cerr << "make_completions: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
