/*
 * Starts the editor as its lite edition and returns its status.
 */
#include "app/terminal_session.hh"

int main(int argc, char** argv) {
  return hapto::editor_main(hapto::Edition::kLite, argc, argv);
}
