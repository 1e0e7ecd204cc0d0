// The INI-like profile file that job scripts are stored in.
//
// A ProfileFile is an ordered list of ProfileSections, each holding a name (the text between '['
// and the first ']' of its header line) and its `Key=value` lines exactly as they stand in the
// file: no trimming, no unquoting. Keys are looked up by prefix, ignoring the case of A to Z; the
// first matching section and the first matching line win, later duplicates are kept but never read.
//
// Reading accepts LF, CR LF or CR line ends and skips a UTF-8 byte-order mark; writing produces CR LF after
// every line and nothing else, so writing the same content twice gives the same bytes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trellion {

class ProfileSection {
public:
  // Longest value GetString hands out; a longer value reads as absent rather than being cut.
  static constexpr std::size_t kMaxValueLength = 1023;

  explicit ProfileSection(std::string name) : m_name(std::move(name)) {}

  // The section's name, without the brackets.
  const std::string& name() const { return m_name; }
  // The section's lines in file order, each a whole `Key=value` line.
  const std::vector<std::string>& lines() const { return m_lines; }
  // Appends one raw line, unchanged. Lines written must not contain LF.
  void AddLine(std::string line) { m_lines.push_back(std::move(line)); }

  // The first line that begins with `key` (compared over the key's length, ignoring case), or null.
  const std::string* FindLine(std::string_view key) const;
  // As above; when no line matches and `create` is set, appends the line "key=" and returns it.
  // The pointer stays valid until the next line is added.
  std::string* FindLine(std::string_view key, bool create);

  // The text after the first '=' of the line for `key`. Fails, leaving `value` unchanged, when no
  // line matches, the line has no '=', or the text is longer than kMaxValueLength.
  bool GetString(std::string_view key, std::string& value) const;
  // The value for `key` as a base-10 int. Leading white space and a sign are accepted, an empty
  // value gives 0; fails, leaving `value` unchanged, unless the whole text converts to an int.
  bool GetInt(std::string_view key, int& value) const;

  // Finds or appends the line for `key` and replaces the text after its first '=' by `value`
  // (a matching line without '=' gets one appended).
  void SetString(std::string_view key, std::string_view value);
  // SetString with `value` written as a signed decimal integer.
  void SetInt(std::string_view key, int value);

private:
  std::string m_name;
  std::vector<std::string> m_lines;
};

class ProfileFile {
public:
  // The largest file Read() takes: a script is a few hundred bytes.
  static constexpr std::size_t kMaxFileSize = std::size_t{1} << 20;

  // An empty container with no file name.
  ProfileFile() = default;
  // Reads `path` at once; check ok() or lastError() for the outcome.
  explicit ProfileFile(const std::string& path);

  // Discards all sections, remembers `path` and parses the file. Fails when the file cannot be
  // opened or read (lastError() gives errno), is larger than kMaxFileSize (EFBIG) or is empty
  // (lastError() is 0).
  bool Read(const std::string& path);
  // Writes all sections to the remembered path, as a run writes its outputs: the old file is
  // replaced only once the new content is completely on disk (so a failure leaves it as it was),
  // and only when it is a regular file (or a link to one). Unless `replace`, a file found at the
  // path by then is never replaced, atomically: Write fails with EEXIST. On failure lastError()
  // gives errno (EIO when none applies) and lastReason() the reason in words.
  bool Write(bool replace = true);

  // The first section whose name equals `name` ignoring case; when none and `create` is set,
  // appends a new empty section with that name. Null otherwise.
  ProfileSection* FindSection(std::string_view name, bool create);
  const ProfileSection* FindSection(std::string_view name) const;

  // The path last read or to be written.
  const std::string& fileName() const { return m_fileName; }
  void setFileName(std::string path) { m_fileName = std::move(path); }
  // The sections in file order.
  const std::vector<std::unique_ptr<ProfileSection>>& sections() const { return m_sections; }
  // errno of the last failed Read or Write; 0 after success or for an empty file.
  int lastError() const { return m_lastError; }
  // Why the last Write failed, in words ("Permission denied"); empty after success.
  const std::string& lastReason() const { return m_lastReason; }
  // True when the last Read or Write succeeded (a fresh container counts as success).
  bool ok() const { return m_ok; }

private:
  void Parse(std::string_view text);

  std::string m_fileName;
  std::vector<std::unique_ptr<ProfileSection>> m_sections;
  int m_lastError = 0;
  std::string m_lastReason;
  bool m_ok = true;
};

// True when `a` and `b` are equal, ignoring the case of the letters A to Z only.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

} // namespace trellion
