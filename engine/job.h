// The job record: everything that defines one sorting job.
//
// The wizard's sheet inherits it, scripts load and save it, and the command line fills it. A run
// reads it (SortJob::Run, in run.h).
#pragma once

#include <cstdint>
#include <string>

namespace trellion {

struct JobFields {
  static constexpr std::uint32_t kMinBufferSize = 32000;
  static constexpr std::uint32_t kMaxBufferSize = 4294967295u;
  static constexpr std::uint32_t kDefaultBufferSize = 1000000;

  std::string m_fileSpec;                          // directory plus file name, wildcard or ';' mask list
  int m_searchSubdirs = 0;                         // also select matching files in subdirectories
  std::uint32_t m_bufferSize = kDefaultBufferSize; // most bytes of one file held in memory
  int m_skipLines = 0;                             // leading lines dropped from each input file (0..1000)
  std::string m_delimiterText;                     // the delimiter as typed (escapes not expanded)
  std::string m_delimiter;                         // after escape expansion; a run uses its first character
  std::string m_sortFormat;                        // sort keys, "%d%c%c;" per key (N, Q after)
  std::string m_outputFormat;                      // literal text and <<column>> references
  int m_deleteDuplicates = 0;                      // drop an output line equal to the one before it
  int m_deleteDuplicateKeys = 0; // keep one line of each group whose sort keys compare equal
  std::string m_outputPath;      // directory receiving the output files; default set by a run
  // The encoding asked for by name (encoding.h, KnownEncodings); empty: automatic.
  std::string m_encoding;
  // Not part of a script: when the output format is empty, write each record with its columns as
  // read (the command line's default) instead of an empty line.
  int m_wholeLines = 0;
  // Not part of a script: lines after the skipped ones written at the top of each output,
  // formatted like the records but never sorted nor dropped as duplicates.
  int m_headerLines = 0;
  // Not part of a script: count the lines and bytes each file reads and writes (for a run report).
  int m_countLines = 0;
};

} // namespace trellion
