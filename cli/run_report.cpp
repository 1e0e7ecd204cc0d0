#include "cli/run_report.h"

#include "match/unicode.h"

#include <cstdio>
#include <fcntl.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace trellion {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x80) {
      out += static_cast<char>(c);
    } else if (std::size_t length = c >= 0x80 ? Utf8SequenceLength(text, i) : 0; length > 0) {
      out.append(text, i, length);
      i += length;
      continue;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    }
    ++i;
  }
  return out + "\"";
}

std::uint64_t CountLines(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return 0;
  std::uint64_t lines = 0;
  char buffer[65536];
  char last = '\n';
  bool afterCr = false;
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
    for (ssize_t i = 0; i < got; ++i) {
      char c = buffer[i];
      if (c == '\n' && !afterCr)
        ++lines;
      else if (c == '\r')
        ++lines;
      afterCr = c == '\r';
    }
    last = buffer[got - 1];
  }
  ::close(fd);
  return lines + (last != '\n' && last != '\r' ? 1 : 0);
}

static std::uint64_t sizeOf(std::string_view path) {
  struct stat st {};
  return !path.empty() && ::stat(std::string(path).c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size)
                                                                      : 0;
}

RunReport::RunReport(std::ostream& out)
    : out_(out), start_(std::chrono::steady_clock::now()), last_(start_) {}

double RunReport::lap() {
  auto now = std::chrono::steady_clock::now();
  double seconds = std::chrono::duration<double>(now - last_).count();
  last_ = now;
  return seconds;
}

void RunReport::file(const FileOutcome& outcome, const std::string& message) {
  using Status = FileOutcome::Status;
  const bool written = outcome.status == Status::Written;
  std::uint64_t bytesIn = sizeOf(outcome.input);
  std::uint64_t linesRead = written ? CountLines(std::string(outcome.input)) : 0;
  std::uint64_t bytesOut = written ? sizeOf(outcome.output) : 0;
  std::uint64_t linesWritten = written ? CountLines(std::string(outcome.output)) : 0;
  ++files_;
  (written ? written_ : outcome.status == Status::Skipped ? skipped_ : failed_) += 1;
  linesRead_ += linesRead;
  linesWritten_ += linesWritten;
  bytesIn_ += bytesIn;
  bytesOut_ += bytesOut;
  const char* status = written ? "written" : outcome.status == Status::Skipped ? "skipped" : "failed";
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.6f", lap());
  out_ << "{\"input\": " << JsonString(outcome.input) << ", \"output\": " << JsonString(outcome.output)
       << ", \"status\": \"" << status << "\", \"message\": " << JsonString(message)
       << ", \"lines_read\": " << linesRead << ", \"lines_written\": " << linesWritten
       << ", \"bytes_in\": " << bytesIn << ", \"bytes_out\": " << bytesOut << ", \"seconds\": " << seconds
       << "}\n"
       << std::flush;
}

void RunReport::close(int exitStatus) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.6f",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
  out_ << "{\"total\": true, \"files\": " << files_ << ", \"written\": " << written_
       << ", \"skipped\": " << skipped_ << ", \"failed\": " << failed_ << ", \"lines_read\": " << linesRead_
       << ", \"lines_written\": " << linesWritten_ << ", \"bytes_in\": " << bytesIn_
       << ", \"bytes_out\": " << bytesOut_ << ", \"seconds\": " << seconds
       << ", \"exit_status\": " << exitStatus << "}\n"
       << std::flush;
}

} // namespace trellion
