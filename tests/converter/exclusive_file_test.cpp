// The log held open for a run's entries, locked per entry; records written
// through interrupted and stalled writes, left in place when unchanged, and
// the names of the temporary files they are written to.
#include "converter/exclusive_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <set>

#include "tests/converter/converter_testing.h"

namespace xbt {
namespace {

using testing::ReadText;
using testing::ScratchDirectory;
namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The files this process holds open.
std::set<fs::path> OpenFiles() {
  std::set<fs::path> files;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (!error) files.insert(target);
  }
  return files;
}

TEST(LogWriter, KeepsTheLatestLogOpenAndAppendsInOrder) {
  ScratchDirectory dir;
  const fs::path first = fs::canonical(dir.Path()) / "Logfile.txt";
  const fs::path second = fs::canonical(dir.Path()) / "other.txt";
  dir.Write("Logfile.txt", "earlier\n");
  {
    LogWriter log(milliseconds(100));
    EXPECT_FALSE(log.Append(first, "one\n"));
    EXPECT_FALSE(log.Append(first, "two\n"));
    EXPECT_EQ(OpenFiles().count(first), 1u);
    EXPECT_FALSE(log.Append(second, "elsewhere\n"));
    EXPECT_EQ(OpenFiles().count(first), 0u);
    EXPECT_EQ(OpenFiles().count(second), 1u);
    EXPECT_FALSE(log.Append(first, "three\n"));
  }
  EXPECT_EQ(OpenFiles().count(first), 0u);
  EXPECT_EQ(ReadText(first), "earlier\none\ntwo\nthree\n");
  EXPECT_EQ(ReadText(second), "elsewhere\n");
}

// flock locks belong to an open file description, so a second one in this
// process stands for another run.
TEST(LogWriter, EachEntryWaitsBoundedForAnotherWriterAndReleasesTheLog) {
  ScratchDirectory dir;
  const fs::path path = dir / "Logfile.txt";
  LogWriter log(milliseconds(100));
  ASSERT_FALSE(log.Append(path, "first\n"));
  const int other = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(other, 0);
  // The writer gave the lock up after its entry.
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  for (int entry = 0; entry < 2; ++entry) {
    const auto start = std::chrono::steady_clock::now();
    const FileFailure failure = log.Append(path, "lost\n");
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(100));
    EXPECT_EQ(DescribeFailure(failure, path),
              "File could not be opened 11 (" + path.string() +
                  ": locked by another process for 100 ms)");
  }
  ASSERT_EQ(::write(other, "theirs\n", 7), 7);
  ASSERT_EQ(::flock(other, LOCK_UN), 0);
  EXPECT_FALSE(log.Append(path, "second\n"));
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
  EXPECT_EQ(ReadText(path), "first\ntheirs\nsecond\n");
}

// A log the run creates whose first entry the file system refuses (no
// space, here no file size at all) is not left behind empty; one that was
// there keeps what it held.
TEST(LogWriter, ANewLogWhoseFirstEntryFailsIsNotLeftEmpty) {
  ScratchDirectory dir;
  const fs::path fresh = dir / "Logfile.txt";
  const fs::path earlier = dir / "earlier.txt";
  dir.Write("earlier.txt", "earlier\n");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &none);
    LogWriter log(milliseconds(100));
    const bool failed = log.Append(fresh, "entry\n") && log.Append(earlier, "entry\n");
    ::_exit(failed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the entries did not fail";
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(ReadText(earlier), "earlier\n");
}

// Each run opens the log afresh: one replaced between runs is looked at again.
TEST(LogWriter, ALogReplacedBeforeTheRunIsRefused) {
  ScratchDirectory dir;
  const fs::path path = dir / "Logfile.txt";
  dir.Write("outside.txt", "outside\n");
  {
    LogWriter log(milliseconds(100));
    ASSERT_FALSE(log.Append(path, "first\n"));
  }
  fs::remove(path);
  fs::create_symlink(dir / "outside.txt", path);
  LogWriter log(milliseconds(100));
  for (int entry = 0; entry < 2; ++entry)
    EXPECT_EQ(DescribeFailure(log.Append(path, "lost\n"), path),
              "File could not be opened 40 (" + path.string() + ": a symbolic link, not followed)");
  EXPECT_EQ(ReadText(dir / "outside.txt"), "outside\n");
}

std::string writtenTo;

ssize_t NotingWrite(int fd, const void* bytes, std::size_t length) {
  char link[64];
  char target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n > 0) writtenTo.assign(target, static_cast<std::size_t>(n));
  return ::write(fd, bytes, length);
}

// The process id in a temporary file's name is asked once per process, and
// afresh in a child, or two runs forked from one process would race for
// the same names.
TEST(ReplaceRecord, TemporaryNamesCarryTheProcessId) {
  ScratchDirectory dir;
  const std::uint8_t record[] = {1, 2, 3};
  SetWriteFunction(NotingWrite);
  ASSERT_FALSE(ReplaceRecord(dir / "A.bin", record, sizeof record));
  EXPECT_NE(writtenTo.find(".A.bin." + std::to_string(::getpid()) + "."), std::string::npos)
      << writtenTo;
  const testing::ChildRun child = testing::RunInChild([&] {
    if (ReplaceRecord(dir / "B.bin", record, sizeof record)) return 1;
    return writtenTo.find(".B.bin." + std::to_string(::getpid()) + ".") != std::string::npos ? 0
                                                                                             : 2;
  });
  SetWriteFunction(nullptr);
  EXPECT_TRUE(child.ended);
  EXPECT_EQ(child.status, 0);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"A.bin", "B.bin"}));
}


// Writes through the system's write, counting the calls; the first
// `interruptions` calls are interrupted by a signal before writing anything.
int writeCalls = 0;
int interruptions = 0;

ssize_t InterruptedWrite(int fd, const void* bytes, std::size_t length) {
  ++writeCalls;
  if (interruptions > 0) {
    --interruptions;
    errno = EINTR;
    return -1;
  }
  return ::write(fd, bytes, length);
}

// A write that takes nothing and gives no error; after 100 calls it fails,
// so that a caller that keeps asking ends instead of hanging the test.
ssize_t StalledWrite(int, const void*, std::size_t) {
  if (++writeCalls > 100) {
    errno = EIO;
    return -1;
  }
  return 0;
}

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return {};
  return {status.st_dev, status.st_ino};
}

TEST(ReplaceRecord, AWriteInterruptedBySignalsIsTakenUpAgain) {
  ScratchDirectory dir;
  const std::uint8_t record[] = {7, 8, 9, 10};
  writeCalls = 0;
  interruptions = 2;
  SetWriteFunction(InterruptedWrite);
  const FileFailure failure = ReplaceRecord(dir / "A.bin", record, sizeof record);
  SetWriteFunction(nullptr);
  EXPECT_FALSE(failure) << DescribeFailure(failure, dir / "A.bin");
  EXPECT_EQ(writeCalls, 3);
  EXPECT_EQ(testing::ReadRecord(dir / "A.bin"), std::vector<std::uint8_t>(record, record + 4));
}

// A write that takes no byte would be asked again for ever: it is a full disk.
TEST(ReplaceRecord, AWriteThatTakesNothingIsAFullDisk) {
  ScratchDirectory dir;
  dir.Write("A.bin", "old record");
  const std::uint8_t record[] = {1, 2, 3};
  writeCalls = 0;
  SetWriteFunction(StalledWrite);
  const FileFailure failure = ReplaceRecord(dir / "A.bin", record, sizeof record);
  SetWriteFunction(nullptr);
  EXPECT_EQ(writeCalls, 1);
  EXPECT_EQ(DescribeFailure(failure, dir / "A.bin"),
            "File could not be written 28 (" + (dir / "A.bin").string() +
                ": No space left on device)");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"A.bin"});
  EXPECT_EQ(testing::ReadText(dir / "A.bin"), "old record");
}

TEST(ReplaceRecord, IntoAMissingDirectoryIsNoSuchFile) {
  ScratchDirectory dir;
  const std::uint8_t record[] = {1, 2, 3};
  const fs::path path = dir / "missing" / "A.bin";
  EXPECT_EQ(DescribeFailure(ReplaceRecord(path, record, sizeof record), path),
            "File could not be opened 2 (" + path.string() + ": No such file or directory)");
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// A record that already holds the new bytes is neither written nor moved:
// the same file stays, and nothing is written at all. Any difference, down
// to one bit or one byte more or less, replaces it by a new file.
TEST(ReplaceRecord, AnUnchangedRecordStaysInPlaceAndAnyOtherIsReplaced) {
  const std::vector<std::uint8_t> record = {0x12, 0x34, 0x56, 0x78, 0x9A};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> old;
    bool kept;
  };
  const Case cases[] = {
      {"same bytes", record, true},
      {"last bit differs", {0x12, 0x34, 0x56, 0x78, 0x9B}, false},
      {"first byte differs", {0x13, 0x34, 0x56, 0x78, 0x9A}, false},
      {"one byte shorter", {0x12, 0x34, 0x56, 0x78}, false},
      {"one byte longer", {0x12, 0x34, 0x56, 0x78, 0x9A, 0x00}, false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    const fs::path path = dir / "A.bin";
    dir.Write("A.bin", std::string(c.old.begin(), c.old.end()));
    const FileIdentity before = IdentityOf(path);
    writeCalls = 0;
    SetWriteFunction(InterruptedWrite);
    const FileFailure failure = ReplaceRecord(path, record.data(), record.size());
    SetWriteFunction(nullptr);
    EXPECT_FALSE(failure) << DescribeFailure(failure, path);
    EXPECT_EQ(testing::ReadRecord(path), record);
    EXPECT_EQ(IdentityOf(path) == before, c.kept);
    EXPECT_EQ(writeCalls == 0, c.kept);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"A.bin"});
  }
  // An empty record is kept when the file is empty.
  ScratchDirectory dir;
  dir.Write("A.bin", "");
  const FileIdentity before = IdentityOf(dir / "A.bin");
  EXPECT_FALSE(ReplaceRecord(dir / "A.bin", record.data(), 0));
  EXPECT_EQ(IdentityOf(dir / "A.bin"), before);
}

// The comparison happens under the same checks as a replacement: an
// unchanged record that another process holds locked is reported so.
TEST(ReplaceRecord, AnUnchangedRecordHeldLockedIsReported) {
  ScratchDirectory dir;
  const std::uint8_t record[] = {1, 2, 3};
  ASSERT_FALSE(ReplaceRecord(dir / "A.bin", record, sizeof record));
  const int other = ::open((dir / "A.bin").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(DescribeFailure(ReplaceRecord(dir / "A.bin", record, sizeof record), dir / "A.bin"),
            "File could not be opened 11 (" + (dir / "A.bin").string() +
                ": locked by another process)");
  ::close(other);
}

}  // namespace
}  // namespace xbt
