/*
 * Reads gettext .mo catalogues into one process-wide table and answers lookups from it.
 * RequestedLanguages turns the locale environment into candidate language names, and
 * CatalogueFolders lists directories relative to the executable. LoadTranslations tries each
 * language in each folder, and LoadCatalogue parses the chosen file into the shared static
 * Catalogue. Translate then looks texts up under a "context\4english" key. Each load first empties
 * the table, so views returned by Translate must not be kept across a later LoadCatalogue.
 */
#include "res/translations.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <unordered_map>

namespace trellion {

namespace {

// The single loaded catalogue; an empty map means every text stays English.
struct Catalogue {
  std::string language;
  std::unordered_map<std::string, std::string> texts; // "context\4english" -> translation
};

// Function-local static, built on first use and shared by every loader and lookup in this file.
Catalogue& catalogue() {
  static Catalogue loaded;
  return loaded;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// "de_DE.UTF-8@euro" and its shorter forms, longest first.
void addWithShorterForms(std::vector<std::string>& out, const std::string& locale) {
  std::string modifier;
  std::string name = locale;
  if (auto at = name.find('@'); at != std::string::npos) {
    modifier = name.substr(at);
    name.resize(at);
  }
  std::string noCodeset = name.substr(0, name.find('.'));
  std::string language = noCodeset.substr(0, noCodeset.find('_'));
  // For "de_DE.UTF-8@euro": modifier "@euro", noCodeset "de_DE", language "de", giving
  // "de_DE.UTF-8@euro", "de_DE@euro", "de_DE", "de". Plain "de" yields one entry, because the
  // duplicates and empty forms are skipped.
  for (const std::string& form : {locale, noCodeset + modifier, noCodeset, language}) {
    if (!form.empty() && std::find(out.begin(), out.end(), form) == out.end())
      out.push_back(form);
  }
}

std::string executableDirectory() {
  // readlink does not NUL-terminate, and a result that fills the whole buffer may be cut, so that
  // case is treated as failure.
  std::string path(4096, '\0');
  ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
    return {};
  path.resize(static_cast<std::size_t>(length));
  // Keeps the trailing slash: "/opt/x/bin/trellion" gives "/opt/x/bin/". Without any '/', rfind
  // gives npos and npos + 1 is 0, so the result is empty.
  return path.substr(0, path.rfind('/') + 1);
}

// memcpy reads four possibly unaligned bytes in host order; the caller must ensure at + 4 fits in
// data.
std::uint32_t word(const std::string& data, std::size_t at, bool swapped) {
  std::uint32_t value = 0;
  std::memcpy(&value, data.data() + at, 4);
  return swapped ? __builtin_bswap32(value) : value;
}

} // namespace

std::vector<std::string> RequestedLanguages() {
  std::string locale = environment("LC_ALL");
  if (locale.empty())
    locale = environment("LC_MESSAGES");
  if (locale.empty())
    locale = environment("LANG");
  std::vector<std::string> languages;
  // A "C", "POSIX" or "C.*" messages locale disables translation, even when LANGUAGE is set.
  if (locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0)
    return languages;
  std::string list = environment("LANGUAGE");
  if (list.empty())
    list = locale;
  // Using <= also handles the final piece. "de:fr" gives "de" (colon 2), then "fr" (colon npos →
  // 5), then start 6 ends the loop. Empty pieces from "::" add nothing.
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t colon = list.find(':', start);
    if (colon == std::string::npos)
      colon = list.size();
    addWithShorterForms(languages, list.substr(start, colon - start));
    start = colon + 1;
  }
  return languages;
}

std::vector<std::string> CatalogueFolders() {
  std::string directory = executableDirectory();
  if (directory.empty())
    return {};
  return {directory + "locale", directory + "../share/locale", directory + "../../share/locale"};
}

bool LoadCatalogue(const std::string& path, const std::string& language) {
  Catalogue& loaded = catalogue();
  // Resetting first means any failure below leaves the program English.
  loaded = Catalogue{};
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return false;
  std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // 28 bytes covers the .mo header, so the count and table offsets can be read.
  if (data.size() < 28)
    return false;
  std::uint32_t magic = word(data, 0, false);
  // The magic is read in host order; seeing it reversed means the file uses the other byte order.
  bool swapped = magic == 0xde120495u;
  if (!swapped && magic != 0x950412deu)
    return false;
  std::uint32_t count = word(data, 8, swapped);
  std::uint32_t originals = word(data, 12, swapped);
  std::uint32_t translations = word(data, 16, swapped);
  // Reads entry i of a table of 8-byte (length, offset) pairs. 64-bit sums keep table + i*8 and
  // offset + length from wrapping. Example: table 28, i 2 gives entry 44.
  auto text = [&](std::uint32_t table, std::uint32_t i, std::string& out) {
    std::uint64_t entry = std::uint64_t{table} + std::uint64_t{i} * 8;
    if (entry + 8 > data.size())
      return false;
    std::uint64_t length = word(data, entry, swapped);
    std::uint64_t offset = word(data, entry + 4, swapped);
    if (offset + length > data.size())
      return false;
    out.assign(data, offset, length);
    return true;
  };
  std::unordered_map<std::string, std::string> texts;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string original, translation;
    // One out-of-range entry rejects the whole file, which stays English because of the reset.
    if (!text(originals, i, original) || !text(translations, i, translation))
      return false;
    // Drops entries with an empty original, such as the catalogue header, and untranslated ones.
    // For a duplicate key, emplace keeps the first.
    if (!original.empty() && !translation.empty())
      texts.emplace(std::move(original), std::move(translation));
  }
  loaded.language = language;
  loaded.texts = std::move(texts);
  return true;
}

std::string LoadTranslations() {
  std::vector<std::string> folders = CatalogueFolders();
  for (const std::string& language : RequestedLanguages()) {
    // English is the source: no catalogue, and nothing further down the list is wanted.
    if (language == "en" || language.rfind("en_", 0) == 0 || language.rfind("en@", 0) == 0)
      return {};
    for (const std::string& folder : folders) {
      std::string path = folder + "/" + language + "/LC_MESSAGES/trellion.mo";
      // A readable file that fails to parse moves on to the next folder, then the next language.
      if (::access(path.c_str(), R_OK) == 0 && LoadCatalogue(path, language))
        return language;
    }
  }
  return {};
}

const std::string& TranslationLanguage() {
  return catalogue().language;
}

std::string_view Translate(std::string_view context, std::string_view english) {
  const Catalogue& loaded = catalogue();
  if (loaded.texts.empty())
    return english;
  std::string key;
  key.reserve(context.size() + 1 + english.size());
  // '\4' separates context from text, as gettext's compiled msgctxt keys do.
  key.append(context).append(1, '\4').append(english);
  auto found = loaded.texts.find(key);
  // The view points into the map and stays valid until the catalogue is replaced.
  return found == loaded.texts.end() ? english : std::string_view(found->second);
}

} // namespace trellion
