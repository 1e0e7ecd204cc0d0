// make_pot: writes the translators' template (trellion.pot) from the program's own texts: every
// entry of the string table under its id as context, and the --help texts under "--help". The
// template is made at build time, so it always holds exactly the texts the program shows.
//
//   make_pot OUTPUT
#include "app/options.h"
#include "res/translations.h"

#include <fstream>
#include <iostream>
#include <regex>
#include <string>

namespace {

// A text as a PO string: C escapes, and one line per "\n" so that long texts stay readable.
std::string poString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"' || c == '\\')
      out += std::string("\\") + c;
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += i + 1 < text.size() ? "\\n\"\n\"" : "\\n";
    else
      out += c;
  }
  out += "\"";
  return out.find('\n') == std::string::npos ? out : "\"\"\n" + out;
}

void entry(std::ostream& out, const std::string& context, std::string_view text) {
  static const std::regex cFormat(R"(%(\.\d+)?l?[sdu]|%\.\d+lf)");
  std::string copy(text);
  if (std::regex_search(copy, cFormat))
    out << "#, c-format\n";
  out << "msgctxt " << poString(context) << "\nmsgid " << poString(text) << "\nmsgstr \"\"\n\n";
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_pot OUTPUT\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << "# Trellion's texts for translators (made at build time from the program).\n"
         "msgid \"\"\n"
         "msgstr \"\"\n"
         "\"Project-Id-Version: trellion\\n\"\n"
         "\"MIME-Version: 1.0\\n\"\n"
         "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
         "\"Content-Transfer-Encoding: 8bit\\n\"\n\n";
  for (const auto& [id, text] : trellion::StringTable())
    entry(out, std::to_string(id), text);
  for (const std::string& text : trellion::RunnerHelpTexts())
    entry(out, "--help", text);
  out.close();
  if (!out) {
    std::cerr << "make_pot: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
