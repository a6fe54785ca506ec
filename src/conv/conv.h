// One run of stblconv, from the argument vector to the exit status: 0 when
// the output was written in full (or --help, --version), 1 otherwise. The
// only place that prints.

#ifndef STBLC_CONV_CONV_H_
#define STBLC_CONV_CONV_H_

namespace stblc {

int run_stblconv(int argc, const char* const* argv);

}  // namespace stblc

#endif  // STBLC_CONV_CONV_H_
