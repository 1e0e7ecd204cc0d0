// Translations of the program's texts: gettext catalogues (trellion.mo, compiled from po/*.po at
// build time), one per language, read by this small reader so that the command line and the
// desktop program share one catalogue and neither needs the C library's locale to be installed.
//
// English is the source: a text is looked up by its English wording and a context (the string
// table's id, or "--help"), and stays English when the catalogue has no translation for it. Until
// LoadTranslations() has run, every text is English, which is what tests and build tools get.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trellion {

// The languages the user asks for, best first, by gettext's rules: none when the messages locale
// (LC_ALL, else LC_MESSAGES, else LANG) is unset, "C" or "POSIX"; otherwise the ':' list of
// LANGUAGE when set, else that locale. Each "ll_CC.codeset@modifier" is followed by its shorter
// forms ("ll_CC@modifier", "ll_CC", "ll").
std::vector<std::string> RequestedLanguages();

// The folders searched for <language>/LC_MESSAGES/trellion.mo: the build tree's locale/ beside the
// executable, then share/locale/ of the installation (from bin/ and from libexec/trellion/).
std::vector<std::string> CatalogueFolders();

// Loads the catalogue of the first requested language that has one. Call once at start, before
// any thread is started and before any text is taken; returns the language loaded ("de"), or an
// empty text when the program stays English.
std::string LoadTranslations();

// Loads the catalogue file `path` for `language`, replacing any other; false (and English) when it
// cannot be read or is not a catalogue. For tests and for LoadTranslations.
bool LoadCatalogue(const std::string& path, const std::string& language);

// The language of the loaded catalogue ("de"), or empty.
const std::string& TranslationLanguage();

// `english` in the loaded language, looked up under `context`; `english` itself when there is no
// translation. The view stays valid for the rest of the program.
std::string_view Translate(std::string_view context, std::string_view english);

// The English text of a string id, for output that programs read (standard output into a pipe).
// LoadString (res/strings.h) gives the same text in the user's language.
std::string_view LoadSourceString(int id);

// Every id of the string table with its English text, in the table's order (for the template
// translators start from).
std::vector<std::pair<int, std::string_view>> StringTable();

} // namespace trellion
