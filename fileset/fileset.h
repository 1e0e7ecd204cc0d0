// File sets: the input files of a job, selected from a directory by a list of masks.
//
// A mask list is ';'-separated; "~mask" excludes; "txt" and ".txt" mean "*.txt"; a mask with a
// '/' also matches the file's directory below the root ("sub/*.txt", "*/sub/*.txt", "/*.txt").
// Names match case-sensitively, as the shell's globs do. The walk lists a directory's own files before its
// subdirectories, depth first, entries in byte order of their names; directories whose names
// begin with '.' are not entered, and a directory reached twice through links is walked once.
// Hidden files are listed. Regular files and links to regular files are files; dangling links,
// devices, pipes and sockets are skipped. A directory that cannot be read contributes nothing.
//
// Each path is the root as passed to find() (with a '/' appended when missing; "" stands for
// "./") followed by the path below it, so cutting the root off gives the part below the root.
// The paths are kept in one block (path_list.h); there is no limit on a path's length.
#pragma once

#include "fileset/file_mask.h"
#include "fileset/path_list.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trellion {

class Host;

class FileSet {
public:
  FileSet();
  ~FileSet();
  FileSet(FileSet&&) noexcept;
  FileSet& operator=(FileSet&&) noexcept;

  // Clears the list, walks `directory` (and its subdirectories when `recurse`) selecting files by
  // `maskText`, and returns the number of files selected. Lets `host` pump before each entry; when
  // the host's user cancels (Host::cancelRequested), the walk stops and selects nothing.
  int find(const std::string& directory, const std::string& maskText, bool recurse, Host* host = nullptr);
  // Keeps the walks of later find() calls out of `directory` and everything below it (the run's own
  // output directory, so that outputs are never read back as inputs). Only a subdirectory of the
  // walk is kept out, matched by identity (device and inode) when find() starts; empty: none.
  void excludeDirectory(std::string directory) { excluded_ = std::move(directory); }
  // Keeps the walks of later find() calls out of these directories too, by the same rule (the
  // output directories of other jobs run together with this one).
  void excludeDirectories(std::vector<std::string> directories) { alsoExcluded_ = std::move(directories); }
  // Appends `path` as a selected file of `size` bytes, as if a walk had found it (a file named
  // on the command line, which no mask stands for).
  void add(std::string_view path, std::uint64_t size);
  // Takes `paths` out of the list and `bytes`, their sizes, off the total (files that another
  // list of the same run selects already).
  void remove(const std::vector<std::string>& paths, std::uint64_t bytes);
  // Sets the read position back to the first path.
  void rewind();
  // The next path, or an empty text after the last one.
  std::string nextFile();
  // Deletes the masks and empties the list.
  void clear();
  // The sum of the sizes of the selected files.
  std::uint64_t totalSize() const;
  // The number of selected files.
  int fileCount() const;

  // The masks of the last find(), in written order.
  const MaskList& masks() const { return masks_; }

private:
  MaskList masks_;
  std::string excluded_;
  std::vector<std::string> alsoExcluded_;
  std::uint64_t totalSize_ = 0;
  PathList files_;
};

} // namespace trellion
