#include "script/profile_file.h"

#include "base/file_error.h"
#include "engine/fileio.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace trellion {

static char foldLetter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (foldLetter(a[i]) != foldLetter(b[i]))
      return false;
  return true;
}

static bool startsWithIgnoringCase(std::string_view line, std::string_view key) {
  return line.size() >= key.size() && EqualsIgnoringCase(line.substr(0, key.size()), key);
}

// ---- ProfileSection ------------------------------------------------------------------------------

const std::string* ProfileSection::FindLine(std::string_view key) const {
  for (const std::string& line : m_lines)
    if (startsWithIgnoringCase(line, key))
      return &line;
  return nullptr;
}

std::string* ProfileSection::FindLine(std::string_view key, bool create) {
  for (std::string& line : m_lines)
    if (startsWithIgnoringCase(line, key))
      return &line;
  if (!create)
    return nullptr;
  m_lines.push_back(std::string(key) + '=');
  return &m_lines.back();
}

bool ProfileSection::GetString(std::string_view key, std::string& value) const {
  const std::string* line = FindLine(key);
  if (!line)
    return false;
  std::size_t eq = line->find('=');
  if (eq == std::string::npos || line->size() - eq - 1 > kMaxValueLength)
    return false;
  value.assign(*line, eq + 1);
  return true;
}

bool ProfileSection::GetInt(std::string_view key, int& value) const {
  std::string text;
  if (!GetString(key, text))
    return false;
  // strtol gives leading white space, the sign and the empty-text-is-0 rule; the end pointer shows
  // whether it consumed everything (an embedded NUL stops it short and so fails too).
  char* end = nullptr;
  errno = 0;
  long converted = std::strtol(text.c_str(), &end, 10);
  if (end != text.c_str() + text.size() || errno == ERANGE || converted < INT_MIN || converted > INT_MAX)
    return false;
  value = static_cast<int>(converted);
  return true;
}

void ProfileSection::SetString(std::string_view key, std::string_view value) {
  std::string* line = FindLine(key, true);
  std::size_t eq = line->find('=');
  if (eq == std::string::npos) {
    line->push_back('=');
    eq = line->size() - 1;
  }
  line->resize(eq + 1);
  line->append(value);
}

void ProfileSection::SetInt(std::string_view key, int value) {
  SetString(key, std::to_string(value));
}

// ---- ProfileFile ---------------------------------------------------------------------------------

ProfileFile::ProfileFile(const std::string& path) {
  Read(path);
}

ProfileSection* ProfileFile::FindSection(std::string_view name, bool create) {
  for (auto& section : m_sections)
    if (EqualsIgnoringCase(section->name(), name))
      return section.get();
  if (!create)
    return nullptr;
  m_sections.push_back(std::make_unique<ProfileSection>(std::string(name)));
  return m_sections.back().get();
}

const ProfileSection* ProfileFile::FindSection(std::string_view name) const {
  for (const auto& section : m_sections)
    if (EqualsIgnoringCase(section->name(), name))
      return section.get();
  return nullptr;
}

// Reads the whole file into `text`; returns 0 or errno (EFBIG past ProfileFile::kMaxFileSize, so that
// a device such as /dev/zero cannot make us read forever).
static int readWholeFile(const std::string& path, std::string& text) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return errno;
  char block[65536];
  for (;;) {
    ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      int error = errno;
      ::close(fd);
      return error;
    }
    if (got == 0)
      break;
    text.append(block, static_cast<std::size_t>(got));
    if (text.size() > ProfileFile::kMaxFileSize) {
      ::close(fd);
      text.clear();
      return EFBIG;
    }
  }
  ::close(fd);
  return 0;
}

bool ProfileFile::Read(const std::string& path) {
  m_sections.clear();
  m_fileName = path;
  std::string text;
  m_lastError = readWholeFile(path, text);
  // Read to the end rather than trusting the size, so pipes and /proc files work; nothing read at
  // all is the empty file that fails.
  m_ok = m_lastError == 0 && !text.empty();
  if (m_ok)
    Parse(text);
  return m_ok;
}

void ProfileFile::Parse(std::string_view text) {
  // Editors on other systems may put a byte-order mark first; it is not part of the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    text.remove_prefix(3);
  ProfileSection* current = nullptr;
  std::size_t start = 0;
  // Lines end at LF, CR LF or a lone CR.
  for (std::size_t end = text.find_first_of("\r\n"); end != std::string_view::npos;
       end = text.find_first_of("\r\n", start)) {
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n')
      ++start;
    if (line.empty())
      continue;
    if (line.front() == '[') {
      std::size_t close = line.find(']');
      if (close == std::string_view::npos)
        continue;
      m_sections.push_back(std::make_unique<ProfileSection>(std::string(line.substr(1, close - 1))));
      current = m_sections.back().get();
      continue;
    }
    if (current)
      current->AddLine(std::string(line));
  }
  // An unterminated last line still belongs to the current section, whatever it looks like.
  if (start < text.size() && current)
    current->AddLine(std::string(text.substr(start)));
}

static std::string serialise(const std::vector<std::unique_ptr<ProfileSection>>& sections) {
  std::string out;
  for (const auto& section : sections) {
    out += '[';
    out += section->name();
    out += "]\r\n";
    for (const std::string& line : section->lines()) {
      out += line;
      out += "\r\n";
    }
  }
  return out;
}

bool ProfileFile::Write(bool replace) {
  // Written as a run's outputs are: beside the file, then renamed over it once complete.
  try {
    ReplacingOutput out(m_fileName);
    out.file().write(serialise(m_sections));
    m_lastError = 0;
    m_lastReason.clear();
    if (replace)
      out.commit();
    else if (!out.commitIfAbsent())
      m_lastError = EEXIST;
  } catch (const FileError& e) {
    m_lastError = e.error ? e.error : EIO;
    m_lastReason = e.reason();
  }
  if (m_lastError == EEXIST && m_lastReason.empty())
    m_lastReason = std::strerror(EEXIST);
  m_ok = m_lastError == 0;
  return m_ok;
}

} // namespace trellion
