// How stblc words the warnings a scan hands it (ScanWarning): what looks
// like a mistake in a source without being an error. The scanner only
// produces the values; the place a warning points at is shown apart, by
// format_diagnostic().

#ifndef STBLC_DIAGNOSTIC_WARNING_MESSAGES_H_
#define STBLC_DIAGNOSTIC_WARNING_MESSAGES_H_

#include <string>
#include <vector>

#include "scan/scan_source.h"

namespace stblc {

// The warning's words, without a line break. inputs are the run's sources
// in order, which a warning naming a place in another file names
// (Origin::file indexes them).
std::string warning_message(const ScanWarning& warning,
                            const std::vector<const char*>& inputs);

}  // namespace stblc

#endif  // STBLC_DIAGNOSTIC_WARNING_MESSAGES_H_
