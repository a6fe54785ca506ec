/*
 * Tests OutputFile in a fresh directory per test, with the umask fixed at 022. They check that
 * output appears only on commit, and that replacing a file keeps its mode. A link is followed to
 * the file it points to, and the link stays in place. Failures report where they happened and
 * their errno. Devices and pipes are written directly, termination signals stay blocked once a
 * commit is made, and a failed rename leaves nothing behind. Listing the directory is how a
 * leftover temporary file would show.
 */
#include "driver/output_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/temp_dir_test.h"

namespace stblc {
namespace {

class OutputFileTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // The umask is process-wide: it is pinned here so that a new file comes out 0666 & ~022 =
    // 0644, and it is put back in TearDown.
    old_umask_ = umask(022);
  }
  void TearDown() override {
    umask(old_umask_);
    TempDirTest::TearDown();
  }

  // Every name except "." and ".." is kept, hidden ones included, so a temporary file, whose name
  // starts with ".", shows up as an extra entry.
  std::set<std::string> files() {
    std::set<std::string> names;
    DIR* d = opendir(dir_.c_str());
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(d);
    return names;
  }

  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  static bool write_all(OutputFile& out, const std::string& s) {
    return out.write(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  }

  static mode_t mode_of(const std::string& p) {
    struct stat st;
    EXPECT_EQ(stat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
  }

  mode_t old_umask_ = 0;
};

TEST_F(OutputFileTest, NewFileAppearsOnlyOnCommit) {
  OutputFile out;
  ASSERT_TRUE(out.open(path("out.stbl").c_str()));
  ASSERT_TRUE(write_all(out, "STBL"));
  // Before the commit the bytes sit in the temporary file; the output's own name does not exist
  // yet.
  EXPECT_EQ(files().count("out.stbl"), 0u);  // still the temporary file
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(files(), std::set<std::string>{"out.stbl"});
  EXPECT_EQ(read(path("out.stbl")), "STBL");
  EXPECT_EQ(mode_of(path("out.stbl")), 0644u);
}

// Room asked for ahead is only room: the file holds what was written.
TEST_F(OutputFileTest, ExpectedSizeIsOnlyAHint) {
  OutputFile out;
  ASSERT_TRUE(out.open(path("out.stbl").c_str()));
  // Reserves 3 MiB with the size kept, so the file still ends up 4 bytes long.
  out.expect(uint64_t{3} << 20);
  ASSERT_TRUE(write_all(out, "STBL"));
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(read(path("out.stbl")), "STBL");
}

TEST_F(OutputFileTest, ReplacesAnExistingFileKeepingItsMode) {
  std::ofstream(path("out.stbl")) << "old";
  // 0640 differs from the 0644 a new file would get, so a kept mode can be told from a fresh one.
  ASSERT_EQ(chmod(path("out.stbl").c_str(), 0640), 0);
  OutputFile out;
  ASSERT_TRUE(out.open(path("out.stbl").c_str()));
  ASSERT_TRUE(write_all(out, "new"));
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(read(path("out.stbl")), "new");
  EXPECT_EQ(mode_of(path("out.stbl")), 0640u);
  // A single entry shows the temporary file was renamed over the old one, not left beside it.
  EXPECT_EQ(files().size(), 1u);
}

TEST_F(OutputFileTest, UncommittedOutputLeavesTheOldFileAlone) {
  std::ofstream(path("out.stbl")) << "old";
  {
    OutputFile out;
    ASSERT_TRUE(out.open(path("out.stbl").c_str()));
    ASSERT_TRUE(write_all(out, "partial"));
  }
  EXPECT_EQ(read(path("out.stbl")), "old");
  EXPECT_EQ(files(), std::set<std::string>{"out.stbl"});
}

TEST_F(OutputFileTest, ReplacesTheFileALinkPointsTo) {
  std::ofstream(path("real.stbl")) << "old";
  ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
  // The chain is link2.stbl to sub/link.stbl to ../real.stbl; the last, relative target is read
  // from sub, where its link is. dangling.stbl points at a file that does not exist, which is then
  // created.
  ASSERT_EQ(symlink("../real.stbl", path("sub/link.stbl").c_str()), 0);
  ASSERT_EQ(symlink("sub/link.stbl", path("link2.stbl").c_str()), 0);
  ASSERT_EQ(symlink("absent.stbl", path("dangling.stbl").c_str()), 0);

  for (const char* name : {"link2.stbl", "dangling.stbl"}) {
    OutputFile out;
    ASSERT_TRUE(out.open(path(name).c_str())) << name;
    ASSERT_TRUE(write_all(out, name));
    ASSERT_TRUE(out.commit());
  }
  struct stat st;
  // Both links are still links afterwards; only the files they lead to changed.
  ASSERT_EQ(lstat(path("link2.stbl").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat(path("sub/link.stbl").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read(path("real.stbl")), "link2.stbl");
  EXPECT_EQ(read(path("absent.stbl")), "dangling.stbl");

  // A link to itself is followed until the count of links passes the limit, which fails with
  // ELOOP.
  ASSERT_EQ(symlink("loop", path("loop").c_str()), 0);
  OutputFile out;
  EXPECT_FALSE(out.open(path("loop").c_str()));
  EXPECT_EQ(out.error_number(), ELOOP);
}

TEST_F(OutputFileTest, ReportsFailuresWithTheirReason) {
  // What cannot be created for want of its directory names the directory.
  OutputFile missing_dir;
  EXPECT_FALSE(missing_dir.open(path("no/such/dir/out.stbl").c_str()));
  EXPECT_EQ(missing_dir.error_number(), ENOENT);
  EXPECT_EQ(missing_dir.error().where, OutputError::Where::kDirectory);
  // The path names the directory the walk failed to enter, followed by the components still to
  // come except the last: "no/" then "such/dir/".
  EXPECT_EQ(missing_dir.error().path, dir_ + "/no/such/dir/");

  std::ofstream(path("file")) << "x";
  OutputFile under_a_file;
  EXPECT_FALSE(under_a_file.open(path("file/out.stbl").c_str()));
  EXPECT_EQ(under_a_file.error_number(), ENOTDIR);
  EXPECT_EQ(under_a_file.error().path, dir_ + "/file/");

  OutputFile no_new_file;  // the kernel's directory takes none
  // /proc/self is a kernel link, entered through the kernel. Its directory then refuses the
  // temporary file, so the failure is placed at the directory "/proc/self/".
  EXPECT_FALSE(no_new_file.open("/proc/self/out.stbl"));
  EXPECT_EQ(no_new_file.error().where, OutputError::Where::kDirectory);
  EXPECT_EQ(no_new_file.error().path, "/proc/self/");

  for (const std::string& name :
       {dir_, dir_ + "/", dir_ + "/.", dir_ + "/..", std::string("/")}) {
    OutputFile directory;
    EXPECT_FALSE(directory.open(name.c_str())) << name;
    EXPECT_EQ(directory.error().where, OutputError::Where::kFile) << name;
    EXPECT_EQ(directory.error_number(), EISDIR) << name;
  }

  OutputFile full;  // a device is written directly
  // /dev/full is not a regular file, so it is opened directly, and every write to it fails with
  // ENOSPC.
  ASSERT_TRUE(full.open("/dev/full"));
  EXPECT_FALSE(write_all(full, "x"));
  EXPECT_EQ(full.error_number(), ENOSPC);
  // After the first failure the error is kept, so later writes and the commit fail without trying.
  EXPECT_FALSE(write_all(full, "x"));
  EXPECT_FALSE(full.commit());

  OutputFile null;
  ASSERT_TRUE(null.open("/dev/null"));
  EXPECT_TRUE(write_all(null, "x"));
  EXPECT_TRUE(null.commit());
  EXPECT_EQ(files(), std::set<std::string>{"file"});
}

// Links of the kernel's own are followed by the kernel: standard output
// through /proc/self/fd is the pipe it is, whatever its link says.
TEST_F(OutputFileTest, WritesThroughTheKernelsLinks) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  // /dev/fd/N leads to a kernel link. The walk opens it through the kernel and finds a pipe, which
  // is written directly.
  const std::string through_dev_fd = "/dev/fd/" + std::to_string(pipe_ends[1]);
  OutputFile out;
  ASSERT_TRUE(out.open(through_dev_fd.c_str()));
  ASSERT_TRUE(write_all(out, "STBL"));
  ASSERT_TRUE(out.commit());
  // The test's own end: the output opened a descriptor of its own through the link, and the commit
  // closed it.
  close(pipe_ends[1]);
  // Eight zeroed bytes, so the four read still end in a null for EXPECT_STREQ.
  char got[8] = {};
  EXPECT_EQ(::read(pipe_ends[0], got, sizeof got), 4);
  EXPECT_STREQ(got, "STBL");
  close(pipe_ends[0]);
  EXPECT_TRUE(files().empty());
}

// Once the output is in place, no termination signal may turn the run into
// a failure: they stay held back until the process ends.
TEST_F(OutputFileTest, SignalsStayHeldBackAfterTheCommit) {
  sigset_t before;  // as a process starts, whatever earlier tests left
  // Earlier tests may have left these signals blocked; they are unblocked first so that only the
  // commit can block them again.
  ASSERT_EQ(sigprocmask(SIG_SETMASK, nullptr, &before), 0);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigdelset(&before, s);
  ASSERT_EQ(sigprocmask(SIG_SETMASK, &before, nullptr), 0);
  OutputFile out;
  ASSERT_TRUE(out.open(path("out.stbl").c_str()));
  ASSERT_TRUE(write_all(out, "new"));
  ASSERT_TRUE(out.commit());
  sigset_t after;
  // Restores the mask and takes the one the commit left.
  ASSERT_EQ(sigprocmask(SIG_SETMASK, &before, &after), 0);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    EXPECT_EQ(sigismember(&after, s), 1) << s;
  }
  EXPECT_EQ(read(path("out.stbl")), "new");
}

// A rename that fails (here: a directory has taken the output's place
// meanwhile) leaves no temporary file, and the failure is reported.
TEST_F(OutputFileTest, FailedRenameLeavesNoTemporaryFile) {
  OutputFile out;
  ASSERT_TRUE(out.open(path("out.stbl").c_str()));
  ASSERT_TRUE(write_all(out, "new"));
  // A non-empty directory now stands under the output's name, so renaming the file onto it fails.
  ASSERT_EQ(mkdir(path("out.stbl").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(path("out.stbl/inside").c_str(), 0755), 0);
  EXPECT_FALSE(out.commit());
  EXPECT_NE(out.error_number(), 0);
  // Only that directory is left: the failing commit removed the temporary file.
  EXPECT_EQ(files(), std::set<std::string>({"out.stbl"}));
}

}  // namespace
}  // namespace stblc
