// The flags a file gives a cast, as our quality control is held against
// them: which column speaks, what each scale rejects, and the counts of the
// comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "qc/result_summary.h"

namespace xbt::qc {
namespace {

FlagColumn Temperature(FlagScheme scheme, FlagSource source, std::vector<std::uint8_t> values) {
  return {"temperature", scheme, source, "", std::move(values)};
}

TEST(FileVerdicts, AnExpertsFlagsSpeakBeforeTheFilesAndItsAutomaticOnes) {
  Cast cast;
  cast.levels.depth = {1, 2, 3};
  cast.levels.temperature = {20, 19, 18};
  // The automatic column rejects level 3, where the file's own column holds kNoFlag, yet the
  // verdict there is -1: one column is chosen for the whole cast, and its gaps are not filled from
  // another. The salinity column is passed over although an expert set it.
  cast.levels.flags = {Temperature(FlagScheme::kIode, FlagSource::kAutomatic, {4, 4, 4}),
                       Temperature(FlagScheme::kIode, FlagSource::kFile, {1, 3, kNoFlag}),
                       {"salinity", FlagScheme::kIode, FlagSource::kExpert, "", {4, 4, 4}}};
  EXPECT_EQ(FileVerdicts(cast), (Verdicts{0, 1, -1}));
  cast.levels.flags.push_back(Temperature(FlagScheme::kOriginator, FlagSource::kExpert, {1, 1, 1}));
  EXPECT_EQ(FileVerdicts(cast), (Verdicts{0, 1, -1})) << "an originator's own scale is not known";
  // Level 3 turns from -1 to 0, which shows that the expert's column has now replaced the file's.
  cast.levels.flags.push_back(Temperature(FlagScheme::kWod, FlagSource::kExpert, {0, 2, 0}));
  EXPECT_EQ(FileVerdicts(cast), (Verdicts{0, 1, 0})) << "WOD rejects by any flag but 0";
}

TEST(FileVerdicts, NoneWithoutAFlaggedLevel) {
  Cast cast;
  cast.levels.depth = {1, 2};
  cast.levels.temperature = {20, 19};
  EXPECT_TRUE(FileVerdicts(cast).empty());
  // A column without a single flag gives an empty result, not a row of -1.
  cast.levels.flags = {Temperature(FlagScheme::kIode, FlagSource::kFile, {kNoFlag, kNoFlag})};
  EXPECT_TRUE(FileVerdicts(cast).empty());
}

TEST(CompareWithFile, CountsOursAgainstTheFilesOnTheLevelsItFlags) {
  Result result;
  result.flag = {kGood, kBad, kProbablyBad, kGood, kGood};
  result.tests.assign(5, 0);
  const std::vector<double> depth = {1, 2, 3, 4, 5};
  // The first index of counts is our verdict, the second the file's, 1 meaning reject. Level 3 is
  // kProbablyBad, which counts as our rejection, and level 4 has verdict -1, so it goes to
  // unflagged.
  const Confusion x = CompareWithFile(result, depth, {0, 1, 0, -1, 1});
  EXPECT_EQ(x.compared, 4u);
  EXPECT_EQ(x.unflagged, 1u);
  EXPECT_EQ(x.counts[0][0], 1u);  // both accept
  EXPECT_EQ(x.counts[1][1], 1u);  // both reject
  EXPECT_EQ(x.counts[1][0], 1u);  // ours only
  EXPECT_EQ(x.counts[0][1], 1u);  // the file's only
  EXPECT_EQ(x.fileFirst, 2.0);
  // With no rejected level there is no first depth, hence NaN.
  const Confusion none = CompareWithFile(result, depth, {0, 0, 0, 0, 0});
  EXPECT_TRUE(std::isnan(none.fileFirst));
}

}  // namespace
}  // namespace xbt::qc
