/*
 * Takes the time from the C library on each call, caching nothing.
 */
#include "platform/system_clock.hh"

namespace hapto {

std::time_t SystemClock::now() {
  return std::time(nullptr);
}

}  // namespace hapto
