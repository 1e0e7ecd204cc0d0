// Strict checks of option values that the job itself reads leniently.
//
// A script keeps its lenient reading (whatever the wizard once wrote still loads), but a value
// typed on the command line is checked, so that a typo is a usage error rather than a run that
// quietly does something else.
#pragma once

#include <string>
#include <string_view>

namespace trellion {

// Checks a sort-key text: keys separated by ';' (empty pieces allowed, so "2AI;1DS;" is fine),
// each a column number from 1 up, then in any order at most one of A or D, one of S or I, one N and
// one Q (either case).
// Returns the first piece that is not such a key, or an empty text when all are.
std::string BadSortKey(std::string_view text);

} // namespace trellion
