// Splitting a fuzz input into fields. Inputs are plain text so that seeds can be written by hand:
// the first fields end at LF, the last one takes the rest (and may hold LFs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace trellion::fuzz {

class FuzzInput {
public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  // The text up to the next LF (the LF is consumed); everything left when there is none.
  std::string_view field() {
    std::size_t lf = rest_.find('\n');
    std::string_view f = rest_.substr(0, lf);
    rest_ = lf == std::string_view::npos ? std::string_view() : rest_.substr(lf + 1);
    return f;
  }
  // Everything not consumed yet.
  std::string_view rest() const { return rest_; }
  // The next byte as a delimiter (consumed; ',' when nothing is left).
  char delimiter() {
    if (rest_.empty())
      return ',';
    char d = rest_[0];
    rest_.remove_prefix(1);
    return d;
  }

private:
  std::string_view rest_;
};

// Stops the fuzzer with a message when a property does not hold.
#define FUZZ_CHECK(cond)                                                                                     \
  do {                                                                                                       \
    if (!(cond)) {                                                                                           \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                          \
      std::abort();                                                                                          \
    }                                                                                                        \
  } while (0)

} // namespace trellion::fuzz
