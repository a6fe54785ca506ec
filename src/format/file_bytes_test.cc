#include "file_bytes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <thread>

#include "temp_dir_test.h"

namespace stblc {
namespace {

using ReadFile = TempDirTest;

TEST_F(ReadFile, ReadsFilesAndPipesWhole) {
  const std::string path = dir_ + "/in.txt";
  std::ofstream(path) << "<KEY>a</KEY><STR>1</STR>";
  ReadResult file = read_file(path.c_str());
  ASSERT_EQ(file.status, ReadStatus::kRead);
  EXPECT_EQ(file.file.bytes(), "<KEY>a</KEY><STR>1</STR>");

  // A pipe has no size: it is read until it ends, across many reads.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string big(1 << 20, 'x');
  std::thread writer([&] {
    for (size_t done = 0; done < big.size();) {
      ssize_t n = write(fds[1], big.data() + done, big.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fds[1]);
  });
  const std::string pipe_path = "/dev/fd/" + std::to_string(fds[0]);
  ReadResult piped = read_file(pipe_path.c_str());
  writer.join();
  close(fds[0]);
  ASSERT_EQ(piped.status, ReadStatus::kRead);
  EXPECT_TRUE(piped.file.bytes() == big);
}

// Nothing after the first zero byte is used, so a source that never ends
// is read only as far as the read that brings it.
TEST_F(ReadFile, StopsAtTheFirstZeroByte) {
  ReadResult zeros = read_file("/dev/zero", ReadUntil::kFirstZero);
  ASSERT_EQ(zeros.status, ReadStatus::kRead);
  EXPECT_GT(zeros.file.bytes().size(), 0u);
  EXPECT_EQ(zeros.file.bytes()[0], '\0');

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "ab\0cd", 5), 5);  // and the pipe stays open
  const std::string pipe_path = "/dev/fd/" + std::to_string(fds[0]);
  ReadResult piped = read_file(pipe_path.c_str(), ReadUntil::kFirstZero);
  close(fds[1]);
  close(fds[0]);
  ASSERT_EQ(piped.status, ReadStatus::kRead);
  EXPECT_EQ(piped.file.bytes(), std::string_view("ab\0cd", 5));
}

TEST_F(ReadFile, ReportsWhatCannotBeRead) {
  const std::string missing = dir_ + "/missing.txt";
  ReadResult absent = read_file(missing.c_str());
  EXPECT_EQ(absent.status, ReadStatus::kCannotOpen);
  EXPECT_EQ(absent.error_number, ENOENT);

  ReadResult directory = read_file(dir_.c_str());
  EXPECT_EQ(directory.status, ReadStatus::kCannotOpen);
  EXPECT_EQ(directory.error_number, EISDIR);
}

}  // namespace
}  // namespace stblc
