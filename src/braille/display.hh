#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace hapto {

// One input event from a braille display, in the terms the editor's key decoding uses.
struct DisplayInput {
  enum class Kind : uint8_t {
    kFunction,  // a function key or a display scroll: code is the function code
    kDots,      // braille keys: code is the pattern pressed, as a device cell byte
    kEditing,   // an editing key (Enter, Backspace, Delete, ...): code names it
    kCursor,    // a cursor key: code names it
    kRouting,   // a routing key: code is the cell, 1 = first cell of the display
  };
  Kind kind = Kind::kFunction;
  uint8_t code = 0;
};

// How the editor's settings describe the display; a backend takes what applies to it.
struct DisplayOptions {
  std::string device;      // where the display is attached (a serial device path)
  int cells = 46;          // cells of the display line
  int header_variant = 0;  // 0 or 1: which display line header the display expects
};

// A refreshable braille display as the editor sees it. Every device step of the editors goes
// through this interface; the backends (none, a serial line, a braille server) lie behind it.
class BrailleDisplay {
 public:
  virtual ~BrailleDisplay() = default;

  // Takes the settings for the next open; an open link keeps its own until it is reopened.
  virtual void configure(const DisplayOptions&) {}
  // Opens the link. 0 when it is open afterwards, otherwise a backend error code (never 0).
  virtual int open() = 0;
  // Closes the link; what waits to be sent or read is dropped.
  virtual void close() = 0;
  virtual bool is_open() const = 0;
  // Whether the link broke while it was open (the device went away, the server ended): it
  // was closed then. Said until the next open or close.
  virtual bool lost() const { return false; }
  // Cells of the display line; 0 while closed.
  virtual int cells() const = 0;

  // Shows one display line of device cell bytes with the cursor on cell cursor (0-based; -1
  // for none). mark_end adds the mark that the cursor has reached the line width.
  virtual void write_line(std::span<const uint8_t> cells, int cursor, bool mark_end) = 0;
  // Shows a guide or help line: device cell bytes without a cursor.
  virtual void show_guide(std::span<const uint8_t> cells) = 0;

  // The next input event, if one has arrived; never waits. Input that means nothing to the
  // editor (an unknown event) is consumed and gives none.
  virtual std::optional<DisplayInput> read_input() = 0;
  // Whether input has arrived that read_input would return.
  virtual bool input_waiting() = 0;
  // Drops every input event that has arrived.
  virtual void drain_input() = 0;

  // What a wait for input beside the keyboard watches once input_waiting has said no: a
  // descriptor that becomes readable when the display sends something, and whether bytes
  // still wait to go out (the wait then also ends when the device takes more, so that they
  // are sent). fd -1: the display has to be asked pass by pass. A link found broken here is
  // closed (see lost) and gives fd -1.
  struct Wakeup {
    int fd = -1;
    bool output = false;
  };
  virtual Wakeup wakeup() { return {}; }
};

}  // namespace hapto
