// A buffer's lines split and sorted, using both cores where it pays.
//
// A large buffer is cut at a line end near its middle; each half is split and sorted on its own
// thread (the calling thread takes the first half and alone pumps the host), and the halves are
// merged as they are read. Records whose keys compare equal come out in the order of their line
// bytes (see SortLines), so the order does not depend on where the buffer was cut.
#pragma once

#include "engine/lines.h"
#include "engine/record_order.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trellion {

class Host;

class SortedBuffer {
public:
  // Buffers below this many bytes are sorted on the calling thread alone.
  static constexpr std::size_t kParallelThreshold = 256 << 10;

  SortedBuffer(const std::vector<SortKey>& keys, char delimiter, Host* host);

  // Splits and sorts buffer[0..length) (which must outlive the object). Shows nothing: says
  // whether lines were found, binary content, or no line. Throws std::bad_alloc from either
  // thread (the worker is joined first).
  SplitStatus build(const char* buffer, std::size_t length);

  // The line end of the buffer's first line end.
  const std::string& lineEnd() const { return lineEnd_; }
  // The number of lines kept.
  std::size_t size() const { return parts_[0].records.size() + parts_[1].records.size(); }

  // Calls emit(line) for every line in sorted order.
  template <class Emit> void forEach(Emit&& emit) const {
    const LineList& a = parts_[0];
    const LineList& b = parts_[1];
    std::size_t i = 0, j = 0;
    const std::size_t na = a.records.size(), nb = b.records.size();
    if (order_.usable()) {
      // The later keys of the two heads are looked up once per head, when first keys tie.
      const std::size_t later = keys_.size() - 1;
      std::vector<std::string_view> laterA(later), laterB(later);
      std::size_t knownA = SIZE_MAX, knownB = SIZE_MAX;
      while (i < na && j < nb) {
        a.prefetchLine(i + kAhead);
        b.prefetchLine(j + kAhead);
        int c = order_.compareFirst(a, a.records[i], b, b.records[j]);
        if (c == 0 && later > 0) {
          if (knownA != i)
            fillLaterKeys(a, a.records[knownA = i], laterA);
          if (knownB != j)
            fillLaterKeys(b, b.records[knownB = j], laterB);
          c = order_.compareLaterKeys(laterA.data(), laterB.data());
        }
        if (c == 0)
          c = CompareLines(a, a.records[i], b, b.records[j]);
        if (c <= 0)
          emit(a.line(a.records[i++]));
        else
          emit(b.line(b.records[j++]));
      }
    }
    for (; i < na; ++i) {
      a.prefetchLine(i + kAhead);
      emit(a.line(a.records[i]));
    }
    for (; j < nb; ++j) {
      b.prefetchLine(j + kAhead);
      emit(b.line(b.records[j]));
    }
  }

private:
  // How many records ahead the merge asks for lines.
  static constexpr std::size_t kAhead = 12;

  // The texts of the keys after the first of record r.
  void fillLaterKeys(const LineList& list, const SortRecord& r, std::vector<std::string_view>& out) const {
    for (std::size_t k = 0; k < out.size(); ++k)
      out[k] = list.keyText(r, k + 1);
  }

  const std::vector<SortKey>& keys_;
  char delimiter_;
  Host* host_;
  RecordOrder order_;
  LineList parts_[2];
  std::string lineEnd_;
};

} // namespace trellion
