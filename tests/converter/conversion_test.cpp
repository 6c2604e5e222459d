// The compact job list and what ConvertFiles makes of it: each job's paths,
// the jobs it refuses and a parallel run that writes what a serial one does.
#include "converter/conversion.h"

#include <gtest/gtest.h>

#include "tests/converter/converter_testing.h"

namespace xbt {
namespace {

using testing::CompleteDrop;
using testing::ReadRecord;
using testing::ReadText;
using testing::Samples;
using testing::ScratchDirectory;
namespace fs = std::filesystem;

TEST(ConversionList, JobPathsJoinDirectoryAndName) {
  struct Case {
    const char* inputDirectory;
    const char* outputDirectory;
    const char* input;
    const char* output;
    const char* log;
  };
  const Case cases[] = {
      {"/d", "/d", "/d/a.prf", "/d/A.bin", "/d/Logfile.txt"},
      {"/d/", "/out/", "/d/a.prf", "/out/A.bin", "/out/Logfile.txt"},
      {"/d/./e/../f", "/d//g", "/d/f/a.prf", "/d/g/A.bin", "/d/g/Logfile.txt"},
      {"/", "/", "/a.prf", "/A.bin", "/Logfile.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inputDirectory);
    ConversionList jobs;
    jobs.Add(c.inputDirectory, "a.prf", c.outputDirectory, "A.bin");
    ASSERT_EQ(jobs.size(), 1u);
    const ConversionJob job = jobs.Job(0);
    EXPECT_EQ(job.input.native(), c.input);
    EXPECT_EQ(job.output.native(), c.output);
    EXPECT_EQ(job.logFile.native(), c.log);
    EXPECT_EQ(jobs.InputPath(0), job.input);
  }
}

TEST(ConversionList, DirectoriesAreKeptOnceAndRepeatedInputsDropped) {
  ConversionList jobs;
  jobs.Add("/d", "b.prf", "/d", "B.bin");
  jobs.Add("/e", "a.prf", "/out", "A.bin");
  jobs.Add("/d/", "a.prf", "/d", "A.bin");
  jobs.Add("/d", "b.prf", "/d", "B.bin");  // as the first: dropped
  jobs.Add("/e/.", "a.prf", "/out", "A.bin");
  jobs.Add("/d", "B.prf", "/d", "B.bin");  // another file
  EXPECT_EQ(jobs.InputDirectory(0), jobs.InputDirectory(2));
  EXPECT_EQ(jobs.InputDirectory(1), jobs.InputDirectory(4));
  EXPECT_NE(jobs.InputDirectory(0), jobs.InputDirectory(1));
  EXPECT_EQ(jobs.OutputDirectory(2), jobs.InputDirectory(2));

  jobs.DropRepeatedInputs();
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < jobs.size(); ++i)
    kept.push_back(jobs.Job(i).input.string() + " " + jobs.Job(i).output.string());
  EXPECT_EQ(kept, (std::vector<std::string>{"/d/b.prf /d/B.bin", "/e/a.prf /out/A.bin",
                                            "/d/a.prf /d/A.bin", "/d/B.prf /d/B.bin"}));
}

struct Call {
  std::string input;
  ConversionStatus status;
  std::string why;
  int samples;

  bool operator==(const Call&) const = default;
};

std::vector<Call> ConvertAll(const ConversionList& jobs, unsigned threads) {
  ConversionSettings settings;
  settings.options.Ship = "A";
  settings.options.WMO_ID = "VNAA";
  settings.jobs = threads;
  std::vector<Call> calls;
  ConvertFiles(jobs, settings, [&](const ConversionJob& job, const ConversionResult& result) {
    calls.push_back({job.input.string(), result.status, result.why, result.samples});
  });
  return calls;
}

// A job is refused when its output is any job's input, or when an earlier job
// writes the same output in the same directory, equal once upper-cased; the
// message names the earliest such job even when that one is refused itself.
TEST(ConvertFiles, RefusesOutputsThatAreInputsOrWrittenBefore) {
  ScratchDirectory dir;
  ScratchDirectory other;
  const std::string lower = CompleteDrop(Samples(3));
  const std::string upper = CompleteDrop(Samples(4));
  dir.Write("x.prf", lower);
  dir.Write("X.prf", upper);
  dir.Write("v.prf", CompleteDrop(Samples(5)));
  const std::string d = dir.Path().string() + "/";
  ConversionList jobs;
  jobs.Add(dir.Path(), "x.prf", dir.Path(), "X.bin");
  jobs.Add(dir.Path(), "X.prf", dir.Path(), "x.BIN");
  jobs.Add(dir.Path(), "y.prf", dir.Path(), "x.prf");
  jobs.Add(dir.Path(), "z.prf", dir.Path(), "X.prf");
  jobs.Add(dir.Path(), "w.prf", dir.Path(), "x.PRF");
  jobs.Add(dir.Path(), "v.prf", other.Path(), "X.bin");

  const std::vector<Call> expected = {
      {d + "x.prf", ConversionStatus::kWritten, "", 3},
      {d + "X.prf", ConversionStatus::kFailed,
       "File not converted (" + d + "X.prf: same output " + d + "x.BIN as " + d + "x.prf)", 0},
      {d + "y.prf", ConversionStatus::kFailed,
       "File not converted (" + d + "y.prf: its output " + d + "x.prf is an input)", 0},
      {d + "z.prf", ConversionStatus::kFailed,
       "File not converted (" + d + "z.prf: its output " + d + "X.prf is an input)", 0},
      {d + "w.prf", ConversionStatus::kFailed,
       "File not converted (" + d + "w.prf: same output " + d + "x.PRF as " + d + "y.prf)", 0},
      {d + "v.prf", ConversionStatus::kWritten, "", 5},
  };
  EXPECT_EQ(ConvertAll(jobs, 1), expected);
  EXPECT_EQ(ConvertAll(jobs, 3), expected);
  EXPECT_EQ(ReadText(dir / "x.prf"), lower);
  EXPECT_EQ(ReadText(dir / "X.prf"), upper);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"X.bin", "X.prf", "v.prf", "x.prf"}));
  EXPECT_EQ(other.Names(), std::vector<std::string>{"X.bin"});
}

// More jobs than the threads keep in hand at once, so that every slot of the
// window is used several times over; some files are missing or log entries.
TEST(ConvertFiles, ParallelRunCallsAndWritesAsASerialRun) {
  ScratchDirectory serial;
  ScratchDirectory parallel;
  ConversionList serialJobs;
  ConversionList parallelJobs;
  for (int k = 0; k < 30; ++k) {
    const std::string name = "t7_" + std::to_string(100 + k) + ".prf";
    const std::string text =
        CompleteDrop(Samples(10 + 7 * k), k % 4 == 0 ? "Probe Type             : T-99"
                                                     : "Probe Type             : T-7");
    if (k % 9 != 5) {
      serial.Write(name, text);
      parallel.Write(name, text);
    }
    const std::string output = "T7_" + std::to_string(100 + k) + ".bin";
    serialJobs.Add(serial.Path(), name, serial.Path(), output);
    parallelJobs.Add(parallel.Path(), name, parallel.Path(), output);
  }
  const std::vector<Call> one = ConvertAll(serialJobs, 1);
  std::vector<Call> two = ConvertAll(parallelJobs, 2);
  for (Call& call : two) {
    call.input.replace(0, parallel.Path().string().size(), serial.Path().string());
    const std::size_t at = call.why.find(parallel.Path().string());
    if (at != std::string::npos)
      call.why.replace(at, parallel.Path().string().size(), serial.Path().string());
  }
  ASSERT_EQ(one.size(), 30u);
  EXPECT_EQ(two, one);
  EXPECT_EQ(one[5].status, ConversionStatus::kFailed);
  EXPECT_EQ(one[6].samples, 52);
  EXPECT_EQ(parallel.Names(), serial.Names());
  for (const std::string& name : serial.Names()) {
    if (name != kLogFileName) {
      EXPECT_EQ(ReadRecord(parallel / name), ReadRecord(serial / name)) << name;
    }
  }
  std::string log = ReadText(parallel / kLogFileName);
  for (std::size_t at = log.find(parallel.Path().string()); at != std::string::npos;
       at = log.find(parallel.Path().string(), at))
    log.replace(at, parallel.Path().string().size(), serial.Path().string());
  EXPECT_EQ(log, ReadText(serial / kLogFileName));
  EXPECT_TRUE(testing::OnlyWholeLogEntries(log));
  EXPECT_NE(log, "");
}

}  // namespace
}  // namespace xbt
