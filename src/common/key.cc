/*
 * Translates between keys, PC scan codes and spellings through one constant table searched from
 * the top. Scan codes are looked up directly in the table, while the two lookups that start from a
 * key share one row search. Nothing is cached or changed, so the calls can come in any order.
 */
#include "common/key.hh"

namespace hapto {
namespace {

// The one table of the named keys: name, Ctrl, PC scan code, and how the key is spelt.
struct KeyRow {
  KeyName name;
  bool ctrl;
  uint8_t scan;
  std::string_view text;
};

// Searches stop at the first match, so a name and Ctrl pair, or a scan code, entered twice would
// hide the later row.
constexpr KeyRow kKeyTable[] = {
    {KeyName::kF1, false, scan::kF1, "F1"},
    {KeyName::kF2, false, scan::kF2, "F2"},
    {KeyName::kF3, false, scan::kF3, "F3"},
    {KeyName::kF4, false, scan::kF4, "F4"},
    {KeyName::kF5, false, scan::kF5, "F5"},
    {KeyName::kF6, false, scan::kF6, "F6"},
    {KeyName::kF7, false, scan::kF7, "F7"},
    {KeyName::kF8, false, scan::kF8, "F8"},
    {KeyName::kF9, false, scan::kF9, "F9"},
    {KeyName::kF10, false, scan::kF10, "F10"},
    {KeyName::kHome, false, scan::kHome, "Home"},
    {KeyName::kUp, false, scan::kUp, "Up"},
    {KeyName::kPgUp, false, scan::kPgUp, "PgUp"},
    {KeyName::kLeft, false, scan::kLeft, "Left"},
    {KeyName::kRight, false, scan::kRight, "Right"},
    {KeyName::kEnd, false, scan::kEnd, "End"},
    {KeyName::kDown, false, scan::kDown, "Down"},
    {KeyName::kPgDn, false, scan::kPgDn, "PgDn"},
    {KeyName::kIns, false, scan::kIns, "Ins"},
    {KeyName::kDel, false, scan::kDel, "Del"},
    {KeyName::kLeft, true, scan::kCtrlLeft, "Ctrl+Left"},
    {KeyName::kRight, true, scan::kCtrlRight, "Ctrl+Right"},
    {KeyName::kEnd, true, scan::kCtrlEnd, "Ctrl+End"},
    {KeyName::kPgDn, true, scan::kCtrlPgDn, "Ctrl+PgDn"},
    {KeyName::kHome, true, scan::kCtrlHome, "Ctrl+Home"},
    {KeyName::kPgUp, true, scan::kCtrlPgUp, "Ctrl+PgUp"},
    {KeyName::kUp, true, scan::kCtrlUp, "Ctrl+Up"},
    {KeyName::kDown, true, scan::kCtrlDown, "Ctrl+Down"},
    {KeyName::kDel, true, scan::kCtrlDel, "Ctrl+Del"},
    {KeyName::kBackspace, false, scan::kBackspace, "Backspace"},
    {KeyName::kRedraw, false, scan::kRedraw, "Redraw"},
    {KeyName::kKeyUp, false, scan::kKeyUp, "KeyUp"},
};

const KeyRow* row_of(const Key& k) {
  for (const KeyRow& r : kKeyTable) {
    // Both fields must match: Left has a row with Ctrl and one without, but Ctrl+F1 has none and
    // gives null. Characters carry kNone, which no row uses.
    if (r.name == k.name() && r.ctrl == k.ctrl()) return &r;
  }
  return nullptr;
}

}  // namespace

Key Key::of_scan_code(uint8_t code) {
  for (const KeyRow& r : kKeyTable) {
    if (r.scan == code) return named(r.name, r.ctrl);
  }
  return Key();
}

uint8_t Key::scan_code() const {
  const KeyRow* r = row_of(*this);
  // A named key without a row, such as Ctrl+Ins, also gives 0.
  return r ? r->scan : 0;
}

std::string_view Key::text() const {
  const KeyRow* r = row_of(*this);
  // The view points at a string literal, so it outlives the key.
  return r ? r->text : std::string_view();
}

}  // namespace hapto
