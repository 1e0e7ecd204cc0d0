// Measures the heap memory that a piece of code takes at its peak, through the program's own
// operator new and delete (the test executable replaces them; see allocation_meter.cpp).
#pragma once

#include <cstddef>

// Counts from construction to destruction; only one meter at a time.
class AllocationMeter {
public:
  AllocationMeter();
  ~AllocationMeter();
  AllocationMeter(const AllocationMeter&) = delete;
  AllocationMeter& operator=(const AllocationMeter&) = delete;

  // The most bytes held at once, above what was held when the meter started.
  std::size_t peak() const;
};
