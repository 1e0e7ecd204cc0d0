// What a front end does when an output file exists: the choice the command line makes with
// --overwrite and --no-clobber, and that the console host carries out.
#pragma once

namespace trellion {

enum class OverwritePolicy {
  Ask,    // ask on the terminal when stdin is one; otherwise skip and report
  Always, // overwrite without asking (--overwrite)
  Never,  // skip and report (--no-clobber)
};

} // namespace trellion
