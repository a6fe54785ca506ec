// Whether the output of a run names one of its inputs: compiling it would
// replace the source text with the table.

#ifndef STBLC_DRIVER_SAME_FILE_H_
#define STBLC_DRIVER_SAME_FILE_H_

#include <cstddef>
#include <optional>
#include <vector>

namespace stblc {

// The index of the first input that names the same regular file as
// output: the same device and inode, links followed; or, when the output
// does not exist yet, the same path once the links of both are followed
// and their directories resolved. Devices and FIFOs (/dev/stdin and
// /dev/stdout on one terminal) are never the same file in this sense.
std::optional<size_t> input_naming_output(
    const std::vector<const char*>& inputs, const char* output);

}  // namespace stblc

#endif  // STBLC_DRIVER_SAME_FILE_H_
