/*
 * Hands the arguments to run() and exits with its status.
 */
#include "driver/run.h"

int main(int argc, char** argv) {
  return static_cast<int>(stblc::run(argc, argv));
}
