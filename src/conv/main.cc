/*
 * Entry point: the process's exit status is whatever run_stblconv returns.
 */
#include "conv/conv.h"

int main(int argc, char** argv) { return stblc::run_stblconv(argc, argv); }
