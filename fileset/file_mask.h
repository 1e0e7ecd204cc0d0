// File masks: which files of a walk a job takes.
//
// A mask list is text such as "*.txt;~a*.txt;sub/*.log":
//  - pieces are separated by ';'; empty pieces are skipped;
//  - a piece beginning with '~' excludes, any other piece includes;
//  - in a piece without '/', fewer than 4 characters without '.' or '*' are an extension ("txt"
//    means "*.txt"), and a leading '.' gets a '*' before it (".txt" means "*.txt"); a piece with
//    a '/' is taken as written, so that "/ab" stays the file "ab" of the root.
//
// A mask is a name part and an optional directory part, split at the last '/':
//   "*.txt"         any .txt file            "/*.txt"       .txt files of the root only
//   "sub/*.txt"     .txt files in root/sub    "*/sub/*.txt"  .txt files in any directory "sub"
//   "sub/*/*.txt"   .txt files anywhere below root/sub (root/sub itself included)
//   "sub/"          every file directly in root/sub
// Only '?' (one character) and '*' (any run) are special; '\' escapes as in patterns. Matching
// is case-sensitive, as file names are on Linux. A name without a '.' matches as written or as if it ended in
// '.', so "*.*" and
// "*." take "README", and "abcd" takes "abcd".
//
// The match is the pattern search's first match (search_expression.h), which must cover the
// whole name: "*.txt" does not take "a.txt.txt", whose first match ends at "a.txt".
//
// Selection: each mask is tried in written order; an include mask only while the file is not
// selected, an exclude mask only while it is, so "*.txt;~*.txt" takes nothing and "~*.bak;*.*"
// takes everything.
#pragma once

#include "match/search_expression.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trellion {

// One piece of a mask list, after the exclusion mark and the abbreviations are resolved.
struct MaskPiece {
  std::string text;
  bool include = true;
  bool operator==(const MaskPiece&) const = default;
};

// Splits a mask list into its pieces, in written order.
std::vector<MaskPiece> SplitMaskList(std::string_view maskText);

// A mask split into its name part and its directory part.
struct MaskParts {
  std::string name;            // the wildcard text for the file name
  std::string directory;       // "/.../" relative to the root; empty when the mask has no '/'
  bool hasPath = false;        // the mask contained a '/'
  bool anyDepthBefore = false; // the directory part began with "*/": it may sit at any depth
  bool anyDepthAfter = false;  // the directory part ended with "/*/": files below it count too
  bool operator==(const MaskParts&) const = default;
};

// Splits one mask (a piece of the list) into name and directory parts.
MaskParts SplitMaskPath(std::string_view mask);

class FileMask {
public:
  // Compiles `maskText` (one mask, without '~') as an include or exclude mask.
  FileMask(std::string_view maskText, bool include);
  FileMask(const FileMask&) = delete;
  FileMask& operator=(const FileMask&) = delete;
  ~FileMask();

  // True when the file `name` in `directory` matches. `directory` is relative to the walk's
  // root, begins and ends with '/' ("/" for the root itself, "/sub/" below it).
  bool matchesEntry(std::string_view directory, std::string_view name);
  // True when `fullPath` matches, where `root` (ending in '/') is the front of `fullPath`.
  bool matches(std::string_view fullPath, std::string_view root);

  // True for an include mask, false for an exclude mask.
  bool include() const { return include_; }
  // The split mask: name part, directory part and its flags.
  const MaskParts& parts() const { return parts_; }
  bool hasPath() const { return parts_.hasPath; }
  bool anyDepthBefore() const { return parts_.anyDepthBefore; }
  bool anyDepthAfter() const { return parts_.anyDepthAfter; }
  // The compiled name part.
  const SearchExpression& nameExpression() const { return *name_; }
  // The compiled directory part, or null when the mask has none.
  const SearchExpression* directoryExpression() const { return directory_.get(); }

private:
  bool nameMatches(std::string_view name);
  bool directoryMatches(std::string_view directory);

  MaskParts parts_;
  bool include_;
  std::unique_ptr<SearchExpression> name_;
  std::unique_ptr<SearchExpression> directory_;
  std::string scratch_; // the name with its implied '.', reused from file to file
};

using MaskList = std::vector<std::unique_ptr<FileMask>>;

// Compiles a mask list (see SplitMaskList).
MaskList CompileMaskList(std::string_view maskText);

// A mask that selects exactly the file `name` and nothing else, whatever characters the name
// holds: '?', '*', '\' and ';' are escaped, and so is a first character that would make the mask
// an exclusion ('~') or an abbreviation (".txt", "x"). Like any mask without a '/', it matches
// the name in every directory a recursive walk enters.
std::string ExactNameMask(std::string_view name);

// True when the mask list selects the file `name` in `directory` (relative, as for matchesEntry()).
bool SelectFile(MaskList& masks, std::string_view directory, std::string_view name);

} // namespace trellion
