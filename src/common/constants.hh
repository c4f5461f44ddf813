#pragma once
#include <cstdint>

namespace hapto {

// Byte offset of the first body line: the 512-character header plus CR LF.
inline constexpr int32_t kBodyStart = 514;
// The line buffer holds one line of cells, its ending and a 0 byte.
inline constexpr int kLineBufferSize = 1024;
// Typed lines (numbers, file names) are read into a buffer of this size.
inline constexpr int kInputBufferSize = 128;
// The search pattern holds at most this many bytes, its end byte included.
inline constexpr int kPatternSize = 128;

// Which of the two editors is running: the device edition talks to a braille display.
enum class Edition { kDevice, kLite };

// PC/AT scan codes of the extended keys, as the keyboard reader stores them.
namespace scan {
inline constexpr uint8_t kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF6 = 0x40,
                         kF7 = 0x41, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44;
inline constexpr uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D,
                         kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53;
inline constexpr uint8_t kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlEnd = 0x75, kCtrlPgDn = 0x76,
                         kCtrlHome = 0x77, kCtrlPgUp = 0x84, kCtrlUp = 0x8D, kCtrlDown = 0x91,
                         kCtrlDel = 0x93;
// Backspace is not an extended key, but the reader gives it this code of its own.
inline constexpr uint8_t kBackspace = 0x08;
// No key at all: the terminal changed its size and the current screen is to be drawn again.
// The terminal keyboard reports it in the extended-key form so that it reaches the screens.
inline constexpr uint8_t kRedraw = 0xFE;
// No key either: a character key was released while key events are on.
inline constexpr uint8_t kKeyUp = 0xFD;
}  // namespace scan

}  // namespace hapto
