// The log held open for a run's entries, locked per entry, and the names of
// the temporary files records are written to.
#include "converter/exclusive_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace xbt
