// Output files of a batch: each appears whole under its name only after the
// batch is flushed, a failing file is told and spares the others, and no
// temporary file stays behind.
#include "tools/output_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/test_files.h"
#include "tests/tools/drop_records.h"

namespace xbt::tools {
namespace {

using testing::ReadFileText;
using testing::ScratchDirectory;

struct Told {
  std::vector<std::pair<std::string, std::string>> failures;  // path, reason
  AtomicOutputBatch::Failure Hook() {
    return [this](const std::string& path, const std::string& reason) {
      failures.emplace_back(path, reason);
    };
  }
};

// More files than one batch holds, one of them replacing an earlier file:
// every name holds its own bytes, and only the names are left.
TEST(AtomicOutputBatch, WritesEveryFileWholeAcrossBatches) {
  ScratchDirectory dir;
  dir.Write("f0002.txt", "an earlier file, longer than the one that replaces it\n");
  Told told;
  std::vector<std::string> names;
  {
    AtomicOutputBatch batch(told.Hook());
    for (std::size_t i = 0; i < AtomicOutputBatch::kFiles + 3; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%04zu.txt", i);
      names.push_back(name);
      EXPECT_TRUE(batch.Add(dir / name, "file " + std::to_string(i) + "\n"));
    }
    // The last three wait for Commit; the first batch is on disk already.
    EXPECT_EQ(ReadFileText(dir / names.front()), "file 0\n");
    EXPECT_EQ(ReadFileText(dir / "f0002.txt"), "file 2\n");
    EXPECT_EQ(ReadFileText(dir / names.back()), "");
    EXPECT_TRUE(batch.Commit());
  }
  EXPECT_TRUE(told.failures.empty());
  EXPECT_EQ(dir.Names(), names);
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(ReadFileText(dir / names[i]), "file " + std::to_string(i) + "\n") << names[i];
}

TEST(AtomicOutputBatch, AFailingFileIsToldAndSparesTheOthers) {
  ScratchDirectory dir;
  std::filesystem::create_directory(dir / "taken.txt");
  Told told;
  AtomicOutputBatch batch(told.Hook());
  EXPECT_TRUE(batch.Add(dir / "a.txt", "a\n"));
  EXPECT_FALSE(batch.Add(dir / "missing" / "b.txt", "b\n"));
  EXPECT_FALSE(batch.Add(dir / "taken.txt", "c\n"));
  EXPECT_TRUE(batch.Add(dir / "d.txt", "d\n"));
  EXPECT_TRUE(batch.Commit());
  ASSERT_EQ(told.failures.size(), 2u);
  EXPECT_EQ(told.failures[0].first, (dir / "missing" / "b.txt").string());
  EXPECT_EQ(told.failures[1].first, (dir / "taken.txt").string());
  EXPECT_FALSE(told.failures[1].second.empty());
  EXPECT_EQ(ReadFileText(dir / "a.txt"), "a\n");
  EXPECT_EQ(ReadFileText(dir / "d.txt"), "d\n");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.txt", "d.txt", "taken.txt"}));
}

// A batch that ends without Commit (the run stopped) leaves nothing: neither
// the names nor the temporary files.
TEST(AtomicOutputBatch, NothingStaysWithoutCommit) {
  ScratchDirectory dir;
  Told told;
  {
    AtomicOutputBatch batch(told.Hook());
    EXPECT_TRUE(batch.Add(dir / "a.txt", "a\n"));
    EXPECT_TRUE(batch.Add(dir / "b.txt", "b\n"));
  }
  EXPECT_TRUE(dir.Names().empty());
  EXPECT_TRUE(told.failures.empty());
}

}  // namespace
}  // namespace xbt::tools
