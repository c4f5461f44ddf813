#pragma once
#include <ctime>

namespace hapto {

// Wall clock with one-second resolution.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::time_t now() = 0;
};

}  // namespace hapto
