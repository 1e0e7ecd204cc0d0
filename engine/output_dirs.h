// The output folders a run makes, and their removal when no output came to be written in them.
#pragma once

#include <string>
#include <vector>

namespace trellion {

// CreateOutputDirectories (sort_job.h) that also appends the directories it made to `made`,
// outermost first.
int CreateOutputDirectories(const std::string& path, std::string& failedDirectory, int& error,
                            std::vector<std::string>& made);

// Takes back directories that `made` lists (a file that was never written after all): removes
// those still empty, innermost first, and forgets them.
void RemoveMadeDirectories(const std::vector<std::string>& made);

// Removes the directories that CreateOutputDirectories made and that are still empty, deepest
// first (a file that failed leaves no empty output folder), and forgets all it made.
void RemoveEmptyOutputDirectories();

} // namespace trellion
