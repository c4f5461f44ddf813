/*
 * Sends display calls to one of two backends: configure picks it from the device setting, and open
 * then opens that one.
 */
#include "braille/selected_display.hh"

#include <cstdio>

#ifdef HAPTO_HAVE_BRLAPI
#include "braille/brlapi_display.hh"
#endif

namespace hapto {
bool names_brlapi(std::string_view device) {
  // The colon matters: "brlapi2" counts as a serial device path.
  return device == "brlapi" || device.starts_with("brlapi:");
}

SelectedDisplay::SelectedDisplay() {
#ifdef HAPTO_HAVE_BRLAPI
  server_ = std::make_unique<BrlapiDisplay>();
#endif
}

SelectedDisplay::~SelectedDisplay() {
  close();
}

bool SelectedDisplay::has_brlapi() {
#ifdef HAPTO_HAVE_BRLAPI
  return true;
#else
  return false;
#endif
}

void SelectedDisplay::configure(const DisplayOptions& o) {
  // Switching while open would leave close acting on the wrong backend.
  if (!current_->is_open()) {
    server_wanted_ = names_brlapi(o.device);
    current_ = server_wanted_ && server_ ? server_.get() : &serial_;
  }
  current_->configure(o);
}

int SelectedDisplay::open() {
  // Tested first because current_ is serial_ here and would try "brlapi" as a device path.
  if (server_wanted_ && !server_) {
    // Said once on the terminal, before the screen is drawn over it; the link stays off.
    if (!refusal_told_) {
      std::fputs("hapto: not built with BrlAPI: the braille link stays off\r\n", stderr);
      refusal_told_ = true;
    }
    return kNotBuilt;
  }
  return current_->open();
}

}  // namespace hapto
