/*
 * Builds a run's settings from the job's fields, turning nonzero flags into booleans and taking
 * the delimiter's first byte, then creates the run's pool and parses the sort keys.
 */
#include "engine/run_settings.h"

#include <algorithm>

namespace trellion {

// A thread count of 0 becomes 1, and an empty delimiter text gives the zero byte.
RunSettings::RunSettings(const JobFields& job, unsigned threadCount)
    : outputFormat(job.m_outputFormat), bufferSize(job.m_bufferSize), threads(std::max(1u, threadCount)),
      skipLines(job.m_skipLines), headerLines(job.m_headerLines),
      delimiter(job.m_delimiter.empty() ? '\0' : job.m_delimiter[0]),
      deleteDuplicates(job.m_deleteDuplicates != 0), deleteDuplicateKeys(job.m_deleteDuplicateKeys != 0),
      wholeLines(job.m_wholeLines != 0), countLines(job.m_countLines != 0), encoding(job.m_encoding) {
  pool = std::make_shared<WorkPool>(threads);
  ParseSortFormat(keys, job.m_sortFormat);
}

} // namespace trellion
