// The output folders a run makes, and their removal when no output came to be written in them.
#pragma once

#include "base/file_error.h"

#include <optional>
#include <string>
#include <vector>

namespace trellion {

// Creates the missing directories above the file `path`, appending those it made to `made` (when
// given), outermost first. The error names the directory that could not be made (a file in its
// place, say); none when every directory is there.
std::optional<FileError> CreateOutputDirectories(const std::string& path,
                                                 std::vector<std::string>* made = nullptr);

// Takes back directories that `made` lists (a file that was never written after all): removes
// those still empty, innermost first, and forgets them.
void RemoveMadeDirectories(const std::vector<std::string>& made);

// Removes the directories that CreateOutputDirectories made and that are still empty, deepest
// first (a file that failed leaves no empty output folder), and forgets all it made.
void RemoveEmptyOutputDirectories();

} // namespace trellion
