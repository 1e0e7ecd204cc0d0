#include "app/command_line_args.h"

namespace trellion {

// Drops each backslash that stands directly before a double quote.
static std::string unescapeQuotes(std::string_view raw) {
  std::string value;
  value.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '"')
      continue;
    value.push_back(raw[i]);
  }
  return value;
}

CommandLineArgs::CommandLineArgs(std::string_view text) {
  for (std::size_t slash = text.find('/'); slash != std::string_view::npos;) {
    std::size_t start = slash + 2;
    // A '/' at the very end, or a switch letter with nothing after it, ends the command line.
    if (start >= text.size())
      break;
    std::string_view raw;
    std::size_t next;
    if (text[start] == '"') {
      std::size_t close = start + 1;
      while (close < text.size() && !(text[close] == '"' && text[close - 1] != '\\'))
        ++close;
      // An unclosed quote takes the rest of the text.
      raw = text.substr(start + 1, close - start - 1);
      next = close < text.size() ? close + 1 : text.size();
    } else {
      std::size_t blank = text.find(' ', start);
      raw = text.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start);
      next = blank == std::string_view::npos ? text.size() : blank + 1;
    }
    switch (text[slash + 1]) {
    case 'C':
    case 'c':
      m_scriptPath = unescapeQuotes(raw);
      break;
    case 'F':
    case 'f':
      m_fileSpec = unescapeQuotes(raw);
      break;
    default:
      // Unknown switches are skipped with their value, so a '/' inside it starts no switch.
      break;
    }
    slash = text.find('/', next);
  }
}

static bool needsQuotes(std::string_view value) {
  return value.find_first_of(" \t\"") != std::string_view::npos;
}

static void appendQuoted(std::string& out, std::string_view value) {
  out += '"';
  for (char c : value) {
    if (c == '"')
      out += '\\';
    out += c;
  }
  out += '"';
}

JoinedCommandLine JoinCommandLine(const std::vector<std::string>& args) {
  JoinedCommandLine joined;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!joined.text.empty())
      joined.text += ' ';
    bool isSwitch = arg.size() >= 2 && arg[0] == '/';
    std::string_view value = isSwitch ? std::string_view(arg).substr(2) : std::string_view(arg);
    if (isSwitch)
      joined.text.append(arg, 0, 2);
    // A bare switch letter that ends the text ends the command line before it takes its empty
    // value, leaving an earlier value of the same letter in force: quote it there.
    bool emptyLast = value.empty() && i + 1 == args.size();
    if (!needsQuotes(value) && !(value.empty() && (!isSwitch || emptyLast))) {
      joined.text += value;
      continue;
    }
    if (isSwitch && !value.empty() && value.back() == '\\' && joined.ok())
      joined.unrepresentable = arg;
    appendQuoted(joined.text, value);
  }
  return joined;
}

} // namespace trellion
