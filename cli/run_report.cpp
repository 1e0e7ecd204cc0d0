/*
 * Writes the run report as JSON Lines to a descriptor and keeps a copy of the totals ready for the
 * interrupt cleanup. Each file call updates the counters and writes its record with one put.
 * prepareInterrupted then renders the totals into whichever of two static buffers is not on offer,
 * and publishes it through an atomic index. writeInterruptedTotals, registered as the interrupt
 * note, takes that index, appends the elapsed seconds and the signal's status, and writes the line
 * using only async-signal-safe calls. close withdraws the note before writing the final totals.
 */
#include "cli/run_report.h"

#include "cli/interrupt.h"
#include "match/unicode.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

namespace {

// What a signal writes as the report's last record: the totals so far up to their "seconds",
// prepared after every record in one of two buffers, so that the handler never reads one that
// is being written.
struct Interrupted {
  int fd = -1;
  timespec start{};
  char text[2][512]{};
  std::size_t length[2]{};
  std::atomic<int> ready{-1}; // the buffer to write; -1: none
};
Interrupted interrupted;

// Appends the decimal digits of `value` to `out` (async-signal-safe).
char* putNumber(char* out, std::uint64_t value, int minDigits = 1) {
  char digits[24];
  int n = 0;
  // Digits are collected least significant first and copied out reversed. minDigits pads with
  // leading zeros, so 42 with 6 gives 000042. The do loop still writes 0 for a zero value.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 || n < minDigits);
  while (n > 0)
    *out++ = digits[--n];
  return out;
}

char* putText(char* out, const char* text) {
  while (*text)
    *out++ = *text++;
  return out;
}

// The interrupt cleanup's note: the totals so far with the seconds since the start and the
// status the signal gives. Only async-signal-safe calls.
void writeInterruptedTotals(int signalNumber) {
  // Exchanging to -1 makes the first call the only writer, and lets prepareInterrupted pick buffer
  // 0 next.
  const int which = interrupted.ready.exchange(-1);
  if (which < 0 || interrupted.fd < 0)
    return;
  char line[640];
  char* at = line;
  std::memcpy(at, interrupted.text[which], interrupted.length[which]);
  at += interrupted.length[which];
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Example: 3 s and 4200 ns after the start gives 3000004 microseconds, written below as
  // 3.000004. A negative span is clamped to 0.
  std::int64_t micros =
      (now.tv_sec - interrupted.start.tv_sec) * 1000000 + (now.tv_nsec - interrupted.start.tv_nsec) / 1000;
  if (micros < 0)
    micros = 0;
  at = putNumber(at, static_cast<std::uint64_t>(micros) / 1000000);
  *at++ = '.';
  at = putNumber(at, static_cast<std::uint64_t>(micros) % 1000000, 6);
  at = putText(at, ", \"exit_status\": ");
  // The status the shell reports: SIGINT (2) gives 130.
  at = putNumber(at, static_cast<std::uint64_t>(128 + signalNumber));
  at = putText(at, "}\n");
  // Loops over partial writes and retries EINTR; any other failure or a zero-byte write stops it.
  for (const char* p = line; p < at;) {
    ssize_t n = ::write(interrupted.fd, p, static_cast<std::size_t>(at - p));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    p += n;
  }
}

double secondsSince(const timespec& start) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec - start.tv_sec) +
         static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

std::string fixed(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", seconds < 0 ? 0.0 : seconds);
  return text;
}

} // namespace

// The shared state is filled and a first buffer prepared before the note is registered, so a
// signal at any moment afterwards finds totals to write.
RunReport::RunReport(int fd, std::string name) : fd_(fd), name_(std::move(name)) {
  ::clock_gettime(CLOCK_MONOTONIC, &start_);
  interrupted.fd = fd_;
  interrupted.start = start_;
  prepareInterrupted();
  SetInterruptNote(writeInterruptedTotals);
}

// The note is withdrawn and the buffer unpublished, so no totals are written for a report that no
// longer exists.
RunReport::~RunReport() {
  SetInterruptNote(nullptr);
  interrupted.ready = -1;
}

// Retries EINTR and continues after partial writes. The first other error is kept in error_, and
// once it is set every later put writes nothing.
void RunReport::put(std::string_view line) {
  // One write per record, so that a signal's totals never land inside one.
  for (std::size_t done = 0; done < line.size() && error_ == 0;) {
    ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      error_ = errno;
    else
      done += static_cast<std::size_t>(n);
  }
}

// Ends at "seconds": with no value: close appends the run's time and status, and the signal note
// appends its own.
std::string RunReport::totals() const {
  return "{\"total\": true, \"files\": " + std::to_string(files_) +
         ", \"written\": " + std::to_string(written_) + ", \"skipped\": " + std::to_string(skipped_) +
         ", \"failed\": " + std::to_string(failed_) + ", \"lines_read\": " + std::to_string(linesRead_) +
         ", \"lines_written\": " + std::to_string(linesWritten_) +
         ", \"bytes_in\": " + std::to_string(bytesIn_) + ", \"bytes_out\": " + std::to_string(bytesOut_) +
         ", \"seconds\": ";
}

// Called after each record is written, so an interrupted report's totals include every record
// already in the output.
void RunReport::prepareInterrupted() {
  const std::string text = totals();
  // Into the buffer not offered now, then offered: a signal meanwhile writes the one before.
  const int next = interrupted.ready.load() == 0 ? 1 : 0;
  const std::size_t length = std::min(text.size(), sizeof interrupted.text[next]);
  std::memcpy(interrupted.text[next], text.data(), length);
  interrupted.length[next] = length;
  interrupted.ready = next;
}

void RunReport::file(const FileOutcome& outcome, const std::string& message) {
  using Status = FileOutcome::Status;
  const FileCounts& c = outcome.counts;
  // The ternary picks the counter by reference: Written and Skipped have their own, and any other
  // status counts as failed.
  ++files_;
  (outcome.status == Status::Written   ? written_
   : outcome.status == Status::Skipped ? skipped_
                                       : failed_) += 1;
  linesRead_ += c.linesRead;
  linesWritten_ += c.linesWritten;
  bytesIn_ += c.bytesIn;
  bytesOut_ += c.bytesOut;
  const char* status = outcome.status == Status::Written   ? "written"
                       : outcome.status == Status::Skipped ? "skipped"
                                                           : "failed";
  put("{\"input\": " + JsonString(outcome.input) + ", \"output\": " + JsonString(outcome.output) +
      ", \"status\": \"" + status + "\", \"message\": " + JsonString(message) + ", \"lines_read\": " +
      std::to_string(c.linesRead) + ", \"lines_written\": " + std::to_string(c.linesWritten) +
      ", \"bytes_in\": " + std::to_string(c.bytesIn) + ", \"bytes_out\": " + std::to_string(c.bytesOut) +
      ", \"seconds\": " + fixed(c.seconds) + "}\n");
  prepareInterrupted();
}

// A second call does nothing. The note is withdrawn before the write, so a signal during it cannot
// append a second totals record.
void RunReport::close(int exitStatus) {
  if (closed_)
    return;
  closed_ = true;
  SetInterruptNote(nullptr);
  interrupted.ready = -1;
  put(totals() + fixed(secondsSince(start_)) + ", \"exit_status\": " + std::to_string(exitStatus) + "}\n");
}

} // namespace trellion
