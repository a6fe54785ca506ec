// Which inputs the fuzz targets also scan on a second thread: all of them
// in a corpus replay (STBLC_REPLAY), and while fuzzing one in sixteen,
// chosen by the input itself, since starting a thread for every input
// would take nine tenths of the time.

#ifndef STBLC_FUZZ_BOTH_WAYS_H_
#define STBLC_FUZZ_BOTH_WAYS_H_

#include <cstddef>
#include <cstdint>

inline bool both_ways(const uint8_t* data, size_t size) {
#ifdef STBLC_REPLAY
  (void)data;
  (void)size;
  return true;
#else
  return ((size + (size ? data[size / 2] : 0)) & 15) == 0;
#endif
}

#endif  // STBLC_FUZZ_BOTH_WAYS_H_
