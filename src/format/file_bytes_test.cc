#include "format/file_bytes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/temp_dir_test.h"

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

// Whether bytes follow the zero byte is known however the writer split its
// writes: a zero that ends one write is followed by a look at the next.
TEST_F(ReadFile, LearnsWhetherBytesFollowTheZeroByte) {
  for (const bool more : {true, false}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::thread writer([&] {
      EXPECT_EQ(write(fds[1], "ab\0", 3), 3);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (more) {
        EXPECT_EQ(write(fds[1], "cd", 2), 2);
      }
      close(fds[1]);
    });
    const std::string pipe_path = "/dev/fd/" + std::to_string(fds[0]);
    ReadResult piped = read_file(pipe_path.c_str(), ReadUntil::kFirstZero);
    writer.join();
    close(fds[0]);
    ASSERT_EQ(piped.status, ReadStatus::kRead);
    EXPECT_EQ(piped.file.bytes(), more ? std::string_view("ab\0cd", 5)
                                       : std::string_view("ab\0", 3));
  }
}

// A regular file read, not mapped, keeps its bytes when the file changes.
TEST_F(ReadFile, CopiesWhenAsked) {
  const std::string file = path("t.bin");
  std::ofstream(file) << "first";
  ReadResult copied =
      read_file(file.c_str(), ReadUntil::kEnd, FileAccess::kCopy);
  ASSERT_EQ(copied.status, ReadStatus::kRead);
  std::ofstream(file, std::ios::trunc) << "SECOND";
  EXPECT_EQ(copied.file.bytes(), "first");

  // A large one goes to memory that starts at a huge page.
  std::string large(5 << 20, 'x');
  large.back() = 'y';
  std::ofstream(file, std::ios::trunc) << large;
  copied = read_file(file.c_str(), ReadUntil::kEnd, FileAccess::kCopy);
  ASSERT_EQ(copied.status, ReadStatus::kRead);
  EXPECT_FALSE(copied.file.is_mapped());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(copied.file.bytes().data()) %
                (size_t{2} << 20),
            0u);
  std::ofstream(file, std::ios::trunc) << "SECOND";
  EXPECT_EQ(copied.file.bytes(), large);
}

// A stream is read as far as asked, growing with what arrives.
TEST_F(ReadFile, ReadsAStreamAsFarAsAsked) {
  OpenedFile zeros = open_file("/dev/zero", FileAccess::kCopy);
  ASSERT_EQ(zeros.status, ReadStatus::kRead);
  ASSERT_NE(zeros.stream, nullptr);
  ASSERT_EQ(zeros.stream->read_to(17), ReadStatus::kRead);
  EXPECT_EQ(zeros.stream->bytes().size(), 17u);
  ASSERT_EQ(zeros.stream->read_to(20, 100), ReadStatus::kRead);
  EXPECT_GE(zeros.stream->bytes().size(), 20u);
  EXPECT_LE(zeros.stream->bytes().size(), 120u);
  EXPECT_FALSE(zeros.stream->ended());

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "abc", 3), 3);
  close(fds[1]);
  OpenedFile piped = open_file(("/dev/fd/" + std::to_string(fds[0])).c_str(),
                               FileAccess::kCopy);
  close(fds[0]);
  ASSERT_NE(piped.stream, nullptr);
  ASSERT_EQ(piped.stream->read_to(size_t{1} << 40), ReadStatus::kRead);
  EXPECT_TRUE(piped.stream->ended());
  EXPECT_EQ(piped.stream->take().bytes(), "abc");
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
