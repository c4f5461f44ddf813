#pragma once
#include "platform/clock.hh"

namespace hapto {

// The wall clock, one-second resolution.
class SystemClock : public Clock {
 public:
  std::time_t now() override;
};

}  // namespace hapto
