#pragma once
#include <cstdint>
#include <deque>
#include <string_view>

#include "common/key.hh"

namespace hapto {

// Turns the byte sequences a terminal sends for its keys into the PC form the editor reads:
// a character byte, or a 0 byte followed by the scan code of an extended key. Pure logic, so
// it runs without a terminal: feed bytes, take keys, and call timeout() when no byte came
// within the escape wait after pending() became true.
class KeyDecoder {
 public:
  // The wait after ESC that tells a lone Esc key from the start of a sequence.
  static constexpr int kEscapeWaitMs = 50;

  void feed(uint8_t byte);
  void feed(std::string_view bytes);
  // No byte followed within the escape wait: a lone ESC (or ESC and one intro byte) is a key
  // of its own; a longer unfinished sequence or string is dropped.
  void timeout();
  // True while a sequence is unfinished: the next bytes, or timeout(), decide it.
  bool pending() const { return state_ != State::kGround; }

  bool has_key() const { return !out_.empty(); }
  // The next byte in PC form, or -1 when none is decoded yet.
  int next_key();
  // The decoded bytes not yet taken (read_line takes typed-ahead characters from here).
  std::deque<uint8_t>& queue() { return out_; }
  const std::deque<uint8_t>& queue() const { return out_; }

  // Key events on (the terminal's keyboard protocol is pushed and chords are read from it): a
  // character key's release comes out as the extended key scan::kKeyUp, its character kept for
  // take_key_up(); its repeats are dropped. Off: releases are dropped, repeats are presses.
  void set_key_ups(bool on) { key_ups_ = on; }
  // The character of the oldest release not yet taken, -1 when none.
  int take_key_up();
  // Replies to the protocol query seen since the last clear_replies().
  bool flags_reply_seen() const { return flags_reply_; }
  bool attributes_seen() const { return attributes_; }
  void clear_replies() { flags_reply_ = attributes_ = false; }

 private:
  // kString: inside a terminal's string reply (OSC, DCS, APC, PM, SOS), up to BEL or ESC \;
  // kStringEsc: an ESC inside one.
  enum class State { kGround, kEsc, kEscEsc, kCsi, kSs3, kLinuxFn, kString, kStringEsc };
  static constexpr int kMaxParams = 32;

  void ground(uint8_t byte);
  void after_escape(uint8_t byte);
  void in_sequence(uint8_t byte);
  void start_sequence(State s);
  void finish(uint8_t final);
  void emit_key(Key key);
  // True when the protocol's forms took the sequence.
  bool finish_protocol(uint8_t final);
  void emit_text(uint32_t code);

  State state_ = State::kGround;
  char params_[kMaxParams] = {};
  int param_len_ = 0;
  bool malformed_ = false;    // intermediates, private markers or too many parameter bytes
  uint8_t string_intro_ = 0;  // the byte after ESC that opened the string
  bool string_body_ = false;  // a byte of the string came after its intro
  std::deque<uint8_t> out_;
  std::deque<uint8_t> key_ups_queue_;
  bool key_ups_ = false;
  bool flags_reply_ = false;
  bool attributes_ = false;
};

}  // namespace hapto
