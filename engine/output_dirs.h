// The output folders a run makes, and their removal when no output came to be written in them.
#pragma once

namespace trellion {

// Removes the directories that CreateOutputDirectories made and that are still empty, deepest
// first (a file that failed leaves no empty output folder), and forgets all it made.
void RemoveEmptyOutputDirectories();

} // namespace trellion
