#pragma once
#include <cstdint>

namespace hapto {

// The screen-mode loop's modes; F2-F8 select modes 2-8.
namespace mode {
inline constexpr int16_t kEnd = 0;  // the loop ends: the save question, then shutdown
inline constexpr int16_t kEdit = 2;
inline constexpr int16_t kLineEditor = 3;
inline constexpr int16_t kSearch = 4;
inline constexpr int16_t kSettings = 5;
inline constexpr int16_t kOutput = 6;
inline constexpr int16_t kFile = 7;
inline constexpr int16_t kSaveNow = 8;
inline constexpr int16_t kLast = kSaveNow;
}  // namespace mode

}  // namespace hapto
