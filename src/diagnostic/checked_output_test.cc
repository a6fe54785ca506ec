/*
 * Runs CheckedOutput's failure and success paths against /dev/full and /dev/null.
 */
#include "diagnostic/checked_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace stblc {
namespace {

TEST(CheckedOutput, AFullDeviceFailsAtTheFlushOrAWrite) {
  // Ten bytes may stay buffered until close() flushes, while 1 MiB overflows the stdio buffer
  // inside write(); both must end in ENOSPC.
  for (const size_t size : {size_t{10}, size_t{1} << 20}) {
    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    CheckedOutput out(full);
    out.write(std::string(size, 'x'));
    // Ignored once a write has failed, so the first error stays.
    out.write("more");
    EXPECT_FALSE(out.close()) << size;
    EXPECT_EQ(out.error(), ENOSPC) << size;
  }
  EXPECT_EQ(output_error_message("stbldump", ENOSPC),
            "stbldump: error writing standard output: No space left on "
            "device\n");
}

TEST(CheckedOutput, AWorkingStreamSucceeds) {
  FILE* null = std::fopen("/dev/null", "w");
  ASSERT_NE(null, nullptr);
  CheckedOutput out(null);
  out.write("text");
  EXPECT_TRUE(out.close());
  EXPECT_EQ(out.error(), 0);
}

}  // namespace
}  // namespace stblc
