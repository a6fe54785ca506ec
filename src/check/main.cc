/*
 * Runs the check on the command line, returning its result as the exit status.
 */
#include "check/check.h"

int main(int argc, char** argv) {
  return static_cast<int>(stblc::run_check(argc, argv));
}
