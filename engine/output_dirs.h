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

// Takes back directories that `made` lists, in the order CreateOutputDirectories made them (files
// that were never written after all): removes those still empty, latest first, so that a folder
// emptied by removing the ones below it goes too. One that holds anything stays.
void RemoveMadeDirectories(const std::vector<std::string>& made);

} // namespace trellion
