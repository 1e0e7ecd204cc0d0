/*
 * Turns mask-list text into compiled FileMask objects and decides with them which walked files are
 * selected. SplitMaskList resolves exclusion marks and abbreviations, SplitMaskPath splits each
 * piece into a name part and a "/.../" directory part with depth flags, and FileMask compiles both
 * as wildcard expressions. ExactNameMask builds mask text that passes through these rules
 * unchanged.
 */
#include "fileset/file_mask.h"

#include <cstdio>

namespace trellion {

static bool StartsWith(std::string_view text, std::string_view front) {
  return text.substr(0, front.size()) == front;
}

static bool EndsWith(std::string_view text, std::string_view back) {
  return text.size() >= back.size() && text.substr(text.size() - back.size()) == back;
}

std::vector<MaskPiece> SplitMaskList(std::string_view maskText) {
  std::vector<MaskPiece> pieces;
  std::size_t pos = 0;
  // The `<=` lets the text after the last ';' be read even when it is empty, as in "a;", whose
  // empty piece is then skipped.
  while (pos <= maskText.size()) {
    std::size_t semicolon = maskText.find(';', pos);
    if (semicolon == std::string_view::npos)
      semicolon = maskText.size();
    std::string_view piece = maskText.substr(pos, semicolon - pos);
    pos = semicolon + 1;
    MaskPiece mask;
    if (!piece.empty() && piece.front() == '~') {
      mask.include = false;
      piece.remove_prefix(1);
    }
    if (piece.empty())
      continue;
    mask.text = piece;
    // Abbreviations are for extensions, which never hold a '/': "/ab" must stay the root's "ab".
    if (piece.find('/') == std::string_view::npos) {
      // Three characters or fewer without '.' or '*' become an extension: "txt" gives "*.txt",
      // while "abcd" and "a*" stay; the result begins with '*', so the next check adds nothing
      // more.
      if (mask.text.size() < 4 && mask.text.find_first_of(".*") == std::string::npos)
        mask.text.insert(0, "*.");
      if (mask.text.front() == '.')
        mask.text.insert(0, "*");
    }
    pieces.push_back(std::move(mask));
  }
  return pieces;
}

MaskParts SplitMaskPath(std::string_view mask) {
  MaskParts parts;
  if (mask.find('/') == std::string_view::npos) {
    parts.name = mask;
    return parts;
  }
  parts.hasPath = true;
  std::string_view rest = mask;
  if (rest.front() == '/')
    rest.remove_prefix(1);
  std::string directory;
  std::size_t last = rest.rfind('/');
  if (rest.empty() || rest.back() == '/') {
    parts.name = "*.*";
    directory = rest;
  } else if (last == std::string_view::npos) {
    parts.name = rest;
  } else {
    parts.name = rest.substr(last + 1);
    directory = rest.substr(0, last + 1);
  }
  if (StartsWith(directory, "*/")) {
    parts.anyDepthBefore = true;
    directory.erase(0, 2);
  }
  if (EndsWith(directory, "/*/")) {
    parts.anyDepthAfter = true;
    directory.erase(directory.size() - 2);
  }
  if (directory.empty() || directory.front() != '/')
    directory.insert(0, "/");
  if (directory.back() != '/')
    directory += '/';
  parts.directory = std::move(directory);
  return parts;
}

FileMask::FileMask(std::string_view maskText, bool include)
    : parts_(SplitMaskPath(maskText)), include_(include) {
  name_ = std::make_unique<SearchExpression>(parts_.name, "", SearchExpression::Syntax::Wildcard);
  if (parts_.hasPath)
    directory_ = std::make_unique<SearchExpression>(parts_.directory, "", SearchExpression::Syntax::Wildcard);
}

FileMask::~FileMask() = default;

bool FileMask::nameMatches(std::string_view name) {
  auto coversAll = [this](std::string_view text) {
    int length = static_cast<int>(text.size());
    // Both ends are checked: the first match must run from 0 to the end of the text, so a match on
    // only the front or a tail of the name does not count.
    return name_->search(text, length, 0) == length && name_->matchStart() == 0;
  };
  if (name.find('.') != std::string_view::npos)
    return coversAll(name);
  // A name without an extension is also taken as ending in '.', so that "*.*" and "*." take it;
  // as written it must still match itself, or the mask "abcd" could never take the file "abcd".
  scratch_.assign(name);
  scratch_ += '.';
  return coversAll(scratch_) || coversAll(name);
}

bool FileMask::directoryMatches(std::string_view directory) {
  auto length = [](std::string_view text) { return static_cast<int>(text.size()); };
  if (!parts_.anyDepthBefore) {
    int end = directory_->search(directory, length(directory), 0);
    if (end < 0 || directory_->matchStart() != 0)
      return false;
    return parts_.anyDepthAfter || end == length(directory);
  }
  if (parts_.anyDepthAfter)
    return directory_->search(directory, length(directory), 0) >= 0;
  // The part may end the directory at any depth. The search reports only its first match, so
  // try it on the directory's tail from each '/' on: "/sub/x/sub/" must match "*/sub/".
  for (std::size_t from = 0; from < directory.size(); from = directory.find('/', from + 1)) {
    std::string_view tail = directory.substr(from);
    if (directory_->search(tail, length(tail), 0) == length(tail))
      return true;
  }
  return false;
}

bool FileMask::matchesEntry(std::string_view directory, std::string_view name) {
  if (!nameMatches(name))
    return false;
  return !directory_ || directoryMatches(directory);
}

bool FileMask::matches(std::string_view fullPath, std::string_view root) {
  std::size_t slash = fullPath.rfind('/');
  std::string_view name = slash == std::string_view::npos ? fullPath : fullPath.substr(slash + 1);
  // With root "/data/", the path "/data/sub/a.txt" gives "/sub/"; a file directly in the root has
  // its last slash at the root's own end and keeps "/".
  std::string_view directory = "/";
  // The directory below the root keeps the root's final '/', so that it begins with one.
  if (slash != std::string_view::npos && slash + 1 > root.size() && !root.empty())
    directory = fullPath.substr(root.size() - 1, slash + 2 - root.size());
  return matchesEntry(directory, name);
}

MaskList CompileMaskList(std::string_view maskText) {
  MaskList masks;
  for (const MaskPiece& piece : SplitMaskList(maskText))
    masks.push_back(std::make_unique<FileMask>(piece.text, piece.include));
  return masks;
}

// A byte as a numeric escape, which neither the list's split nor its abbreviations see through.
static std::string byteEscape(char c) {
  char text[8];
  std::snprintf(text, sizeof text, "\\0x%02x", static_cast<unsigned char>(c));
  return text;
}

static std::string escapeOne(char c) {
  if (c == ';')
    return byteEscape(c);
  if (c == '\\' || c == '?' || c == '*')
    return std::string{'\\', c};
  return std::string(1, c);
}

std::string ExactNameMask(std::string_view name) {
  if (name.empty())
    return {};
  std::string rest;
  for (char c : name.substr(1))
    rest += escapeOne(c);
  std::string plain = escapeOne(name[0]) + rest;
  // Tested on the escaped text, as SplitMaskList tests the piece; when the first character goes as
  // a numeric escape, the piece is at least five characters long and starts with neither '~' nor
  // '.'.
  bool abbreviated = plain.size() < 4 && plain.find_first_of(".*") == std::string::npos;
  if (name[0] == '~' || name[0] == '.' || abbreviated)
    return byteEscape(name[0]) + rest;
  return plain;
}

bool SelectFile(MaskList& masks, std::string_view directory, std::string_view name) {
  bool selected = false;
  for (const std::unique_ptr<FileMask>& mask : masks) {
    // Only a mask that could flip the current state is matched, and a later one may flip it back:
    // with "*.c;~t*;*.c" the file "t.c" is taken, dropped, then taken again.
    if (mask->include() != selected && mask->matchesEntry(directory, name))
      selected = mask->include();
  }
  return selected;
}

} // namespace trellion
