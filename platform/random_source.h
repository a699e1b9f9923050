#pragma once

// The random numbers that pick the signs of a test.

#include <cstdint>

#include "platform/host.h"

namespace kerbwise {

// Uniform pseudo-random numbers in [0, 1), seeded from the time of day.
class RandomSource {
 public:
  void seed_random(const Host& host);
  void seed(std::uint64_t value);
  double next_random();

 private:
  std::uint64_t state_ = 0;
};

}  // namespace kerbwise
