/*
 * Hands the command line to the checker and returns its status.
 */
#include "checker.hh"

int main(int argc, char** argv) {
  return hapto::chk::run(argc, argv);
}
