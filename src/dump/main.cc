/*
 * Entry point of stbldump; its exit status comes from run_dump.
 */
#include "dump/dump.h"

int main(int argc, char** argv) { return stblc::run_dump(argc, argv); }
