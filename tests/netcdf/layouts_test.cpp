// Small files written for the branches of each layout the real files do
// not reach: IMOS files with raw levels and the newer history variables, a
// single WOD cast with its depth equation, a WOD collection whose variable
// counts disagree with z, and MQNC surface codes of the depth correction and
// of a probe given with its recorder.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/netcdf/netcdf_testing.h"

namespace xbt::netcdf {
namespace {

using testing::FileRead;
using testing::Fixture;
using testing::ReadAll;
using testing::Scratch;

// An IMOS FV01 profile of four levels whose DEPTH is 1.0336 times DEPTH_RAW
// (`linear`) or equal to it, with the history as HISTORY_* variables.
std::string WriteImos(const std::string& path, bool linear) {
  // The history variables below are NC_STRING, a type the classic format lacks, hence NC_NETCDF4.
  // Dimensions come before variables because Fixture::Var looks each name up with at(), which
  // throws for a name not yet defined.
  Fixture f(path, NC_NETCDF4);
  f.Dim("DEPTH", 4);
  f.Dim("N_HISTORY", 2);
  // The b of this text is in thousandths: -2.25 has to come back as -0.00225, while a comes back
  // unscaled as 6.691 and the code 052 as the number 52.
  f.Text(NC_GLOBAL, "XBT_probetype_fallrate_equation",
         "WMO Code Table 1770 \"probe=Deep Blue,code=052,a=6.691,b=-2.25\"");
  f.Text(NC_GLOBAL, "XBT_recorder_type", "WMO Code table 4770 code \"72, TURO/CSIRO Quoll XBT acquisition system\"");
  f.Text(NC_GLOBAL, "Platform_code", "OWKF2");
  f.Text(NC_GLOBAL, "XBT_uniqueid", "89009778");
  f.Text(NC_GLOBAL, "postdrop_comments", "Premature wire break");
  const int depth = f.Var("DEPTH", NC_FLOAT, {"DEPTH"});
  const int raw = f.Var("DEPTH_RAW", NC_FLOAT, {"DEPTH"});
  const int temp = f.Var("TEMP", NC_FLOAT, {"DEPTH"});
  const int tempRaw = f.Var("TEMP_RAW", NC_FLOAT, {"DEPTH"});
  const int qc = f.Var("TEMP_quality_control", NC_BYTE, {"DEPTH"});
  const int rawQc = f.Var("TEMP_RAW_quality_control", NC_BYTE, {"DEPTH"});
  const int time = f.Var("TIME", NC_DOUBLE, {});
  f.Text(time, "units", "days since 1950-01-01 00:00:00 UTC");
  const int institution = f.Var("HISTORY_INSTITUTION", NC_STRING, {"N_HISTORY"});
  const int flag = f.Var("HISTORY_QC_FLAG", NC_STRING, {"N_HISTORY"});
  const int date = f.Var("HISTORY_DATE", NC_DOUBLE, {"N_HISTORY"});
  f.Text(date, "units", "days since 1950-01-01 00:00:00 UTC");
  const int start = f.Var("HISTORY_START_DEPTH", NC_FLOAT, {"N_HISTORY"});
  const int previous = f.Var("HISTORY_PREVIOUS_VALUE", NC_FLOAT, {"N_HISTORY"});
  f.EndDefine();
  const std::vector<double> raws{0.67, 1.34, 2.01, 100.5};
  std::vector<double> depths;
  // Rounding to hundredths leaves the ratio only near 1.0336: 0.67 becomes 0.692512 and then 0.69,
  // a ratio of 1.0299, and 100.5 becomes 103.88. The reader has to recognise the linear correction
  // through that rounding.
  for (double d : raws) depths.push_back(linear ? std::round(d * 1.0336 * 100) / 100 : d);
  f.Put(depth, {0}, {4}, depths);
  f.Put(raw, {0}, {4}, raws);
  f.Put(temp, {0}, {4}, {25.1, 25.05, 25.0, 12.25});
  f.Put(tempRaw, {0}, {4}, {25.1, 25.05, 25.0, 12.25});
  f.Put(qc, {0}, {4}, {1, 1, 1, 4});
  f.Put(rawQc, {0}, {4}, {0, 0, 0, 0});
  f.Put(time, {}, {}, {24545.38});  // 2017-03-15 09:07:12
  const char* institutions[] = {"CSIRO", "CSIRO"};
  const char* flags[] = {"CS", "HB"};
  // Fixture writes numbers and characters only, so the string arrays go through the C call on its
  // public id, with the status checked the same way.
  const std::size_t s0[] = {0}, n2[] = {2};
  EXPECT_EQ(nc_put_vara_string(f.id, institution, s0, n2, institutions), NC_NOERR);
  EXPECT_EQ(nc_put_vara_string(f.id, flag, s0, n2, flags), NC_NOERR);
  f.Put(date, {0}, {2}, {24550, 24551});  // 2017-03-20, -21
  f.Put(start, {0}, {2}, {0.67, 100.5});
  f.Put(previous, {0}, {2}, {25.3, 12.5});
  // Closing completes the file before its path is handed on, and sets id to -1 so that the
  // destructor does not close it again.
  f.Close();
  return path;
}

TEST(ImosLayout, RawLevelsGiveTheCorrectionStateAndTheHistoryVariablesTheEdits) {
  const Scratch dir;
  for (const bool linear : {true, false}) {
    // The two files differ only in DEPTH, so where the expectations differ, the cause is the
    // comparison of DEPTH with DEPTH_RAW.
    const FileRead read = ReadAll(WriteImos(dir.Path(linear ? "linear.nc" : "equal.nc"), linear));
    ASSERT_TRUE(read.outcome.ok) << read.outcome.reason;
    const Cast& cast = read.casts.at(0);
    // 0.67 has no exact float, and widened to double it is 0.670000017. The comparison is exact,
    // so the reader must return the decimal that was written and not the widened float.
    EXPECT_EQ(cast.levels.depthRaw, (std::vector<double>{0.67, 1.34, 2.01, 100.5}));
    EXPECT_EQ(cast.levels.temperatureRaw.size(), 4u);
    // Both files name the same coefficients, so the equation is the same in both; only the list of
    // applied corrections and the basis tell depths that were scaled from depths that were not.
    EXPECT_EQ(cast.meta.correction.equation, DepthEquation::kHanawa1995);
    if (linear) {
      ASSERT_EQ(cast.meta.correction.applied.size(), 1u);
      EXPECT_EQ(cast.meta.correction.applied[0].scheme, "h95-linear");
      EXPECT_EQ(cast.meta.correction.basis, "DEPTH = 1.0336 x DEPTH_RAW");
    } else {
      EXPECT_TRUE(cast.meta.correction.applied.empty());
      EXPECT_EQ(cast.meta.correction.basis, "DEPTH equal to DEPTH_RAW");
    }
    EXPECT_EQ(cast.meta.probeCode, 52);
    EXPECT_EQ(cast.meta.fallRateA, 6.691);
    EXPECT_EQ(cast.meta.fallRateB, -0.00225);
    EXPECT_EQ(cast.meta.recorderCode, 72);
    EXPECT_EQ(cast.meta.callSign, "OWKF2");
    EXPECT_EQ(cast.meta.id, "89009778");
    EXPECT_EQ(cast.meta.comments, std::vector<std::string>{"postdrop_comments: Premature wire break"});
    EXPECT_EQ(std::vector<int>({cast.meta.time.year, cast.meta.time.month, cast.meta.time.day,
                                cast.meta.time.hour, cast.meta.time.minute}),
              std::vector<int>({2017, 3, 15, 9, 7}));
    // The flags of TEMP_RAW are a column of their own under the name temperature_raw; their zeros
    // against the 1, 1, 1, 4 of TEMP show that the two were not mixed.
    const FlagColumn* rawFlags = FindFlags(cast.levels, "temperature_raw");
    ASSERT_NE(rawFlags, nullptr);
    EXPECT_EQ(rawFlags->values, (std::vector<std::uint8_t>{0, 0, 0, 0}));
    ASSERT_EQ(cast.history.size(), 2u);
    EXPECT_EQ(cast.history[1].institution, "CSIRO");
    // HISTORY_QC_FLAG holds the name of the edit, so it lands in action. Checking the second row
    // across the variables shows that they stay aligned: HB, day 24551, depth 100.5 and value
    // 12.5.
    EXPECT_EQ(cast.history[1].action, "HB");
    EXPECT_EQ(cast.history[1].date, "20170321");
    EXPECT_DOUBLE_EQ(cast.history[1].depth, 100.5);
    EXPECT_EQ(cast.history[1].previousValue, "12.5");
  }
}

TEST(WodLayout, ASingleCastKeepsItsDepthEquationAndFlags) {
  const Scratch dir;
  const std::string path = dir.Path("single.nc");
  {
    // The inner block ends the Fixture's life, and its destructor closes the file, before ReadAll
    // opens it.
    Fixture f(path, NC_NETCDF4);
    f.Dim("z", 3);
    f.Dim("strnlen", 20);
    const int uid = f.Var("wod_unique_cast", NC_INT, {});
    const int date = f.Var("date", NC_INT, {});
    const int hours = f.Var("GMT_time", NC_FLOAT, {});
    const int dataset = f.Var("dataset", NC_CHAR, {"strnlen"});
    const int equation = f.Var("depth_eq", NC_CHAR, {"strnlen"});
    const int fix = f.Var("needs_z_fix", NC_CHAR, {"strnlen"});
    const int z = f.Var("z", NC_FLOAT, {"z"});
    const int t = f.Var("Temperature", NC_FLOAT, {"z"});
    const int wod = f.Var("Temperature_WODflag", NC_BYTE, {"z"});
    const int profile = f.Var("Temperature_WODprofileflag", NC_BYTE, {});
    f.EndDefine();
    f.Put(uid, {}, {}, {13393621});
    f.Put(date, {}, {}, {20000104});
    f.Put(hours, {}, {}, {3.7});
    // nc_put_vara_text takes as many characters as the count says, so each count must be the
    // length of its text: 3, 8 and 12. The rest of the 20 characters stays at the fill value,
    // which must not show in the strings read back.
    f.PutText(dataset, {0}, {3}, "XBT");
    f.PutText(equation, {0}, {8}, "original");
    f.PutText(fix, {0}, {12}, "needs Hanawa");
    f.Put(z, {0}, {3}, {0, 2, 5});
    f.Put(t, {0}, {3}, {11.1, 11.2, 11.0});
    f.Put(wod, {0}, {3}, {0, 3, 0});
    f.Put(profile, {}, {}, {2});
  }
  const FileRead read = ReadAll(path);
  ASSERT_TRUE(read.outcome.ok) << read.outcome.reason;
  ASSERT_EQ(read.casts.size(), 1u);
  const Cast& cast = read.casts[0];
  EXPECT_EQ(cast.format, "wod-single");
  EXPECT_EQ(cast.meta.wodUniqueCast, 13393621);
  EXPECT_EQ(cast.meta.wodProbeType, 2);
  // GMT_time is in hours with decimals: 3.7 is 3 hours and 0.7 x 60 = 42 minutes.
  EXPECT_EQ(std::vector<int>({cast.meta.time.hour, cast.meta.time.minute}), std::vector<int>({3, 42}));
  EXPECT_EQ(cast.meta.profileFlag, 2);
  EXPECT_EQ(cast.meta.profileFlagScheme, FlagScheme::kWod);
  EXPECT_EQ(cast.meta.correction.equation, DepthEquation::kOriginal);
  EXPECT_EQ(cast.meta.correction.fallRateA, 6.472);
  // The basis quotes both texts, and needs_z_fix is kept as a code too. The words "needs Hanawa"
  // do not change the equation, which follows depth_eq with the original coefficient 6.472.
  EXPECT_EQ(cast.meta.correction.basis, "WOD depth_eq \"original\", needs_z_fix \"needs Hanawa\"");
  EXPECT_EQ(CodeValue(cast.meta, "needs_z_fix"), "needs Hanawa");
  const FlagColumn* flags = FindFlags(cast.levels, "temperature");
  ASSERT_NE(flags, nullptr);
  EXPECT_EQ(flags->scheme, FlagScheme::kWod);
  EXPECT_EQ(flags->values, (std::vector<std::uint8_t>{0, 3, 0}));
}

TEST(WodLayout, AVariableWhoseCountIsNotThatOfZIsLeftOutByName) {
  const Scratch dir;
  const std::string path = dir.Path("collection.nc");
  {
    Fixture f(path, NC_NETCDF4);
    f.Dim("casts", 2);
    f.Dim("z_obs", 5);
    f.Dim("Temperature_obs", 5);
    f.Dim("Salinity_obs", 2);
    const int zRows = f.Var("z_row_size", NC_INT, {"casts"});
    const int tRows = f.Var("Temperature_row_size", NC_INT, {"casts"});
    const int sRows = f.Var("Salinity_row_size", NC_INT, {"casts"});
    const int z = f.Var("z", NC_FLOAT, {"z_obs"});
    const int t = f.Var("Temperature", NC_FLOAT, {"Temperature_obs"});
    const int s = f.Var("Salinity", NC_FLOAT, {"Salinity_obs"});
    f.EndDefine();
    // The row sizes cut the flat z and Temperature into casts: 3 and 2 give the first cast values
    // 0 to 2 and the second values 3 and 4, hence 20 and 19 for its temperature.
    f.Put(zRows, {0}, {2}, {3, 2});
    f.Put(tRows, {0}, {2}, {3, 2});
    f.Put(sRows, {0}, {2}, {0, 1});  // one value for a cast of two levels
    f.Put(z, {0}, {5}, {0, 10, 20, 0, 5});
    f.Put(t, {0}, {5}, {10, 9, 8, 20, 19});
    f.Put(s, {0}, {1}, {35.0});
  }
  const FileRead read = ReadAll(path);
  ASSERT_TRUE(read.outcome.ok) << read.outcome.reason;
  ASSERT_EQ(read.casts.size(), 2u);
  EXPECT_TRUE(read.casts[0].levels.salinity.empty());
  // Empty for another reason than the first cast: that one has no salinity at all, this one has a
  // value that cannot be matched to one of its two levels.
  EXPECT_TRUE(read.casts[1].levels.salinity.empty());
  EXPECT_EQ(read.casts[1].levels.temperature, (std::vector<double>{20, 19}));
  EXPECT_TRUE(read.Noted("cast 2: Salinity has 1 values where z has 2; left out")) << read.AllNotes();
}

TEST(MqncLayout, TheDepthCorrectionCodeAndAProbeWithItsRecorder) {
  const Scratch dir;
  // In the cases, 04205 is probe 042 followed by recorder 05, and a code of three digits leaves
  // the recorder at -1. Probe 041 appears with DPC$ 01 and 04 and different equations, so DPC$
  // decides when it is there and the probe code when it is not.
  const struct {
    const char* peq;
    const char* dpc;
    int probe, recorder;
    DepthEquation equation;
    const char* basis;
  } cases[] = {
      {"04205", "", 42, 5, DepthEquation::kHanawa1995, "the probe code's equation"},
      {"041", "01", 41, -1, DepthEquation::kOriginal, "GTSPP DPC$ 01 (known type, needs correction)"},
      {"052", "03", 52, -1, DepthEquation::kUnknown, "GTSPP DPC$ 03 (unknown, leave alone)"},
      {"041", "04", 41, -1, DepthEquation::kHanawa1995, "GTSPP DPC$ 04 (known type, corrected)"},
  };
  for (const auto& c : cases) {
    // Both codes go into the name because 041 comes twice: mqnc_04101.nc and mqnc_04104.nc.
    const std::string path = dir.Path(std::string("mqnc_") + c.peq + c.dpc + ".nc");
    {
      Fixture f(path, NC_CLASSIC_MODEL);
      f.Dim("Nsurfc", 2);
      f.Dim("Single", 1);
      f.Dim("String_4", 4);
      f.Dim("String_10", 10);
      // No record is written along N_Prof, so the file has the variables of a profile and no
      // profile in them.
      f.Dim("N_Prof", NC_UNLIMITED);
      f.Dim("depth", 1);
      f.Dim("time", 1);
      f.Dim("latitude", 1);
      f.Dim("longitude", 1);
      const int count = f.Var("Nsurfc", NC_INT, {"Single"});
      const int code = f.Var("SRFC_Code", NC_CHAR, {"Nsurfc", "String_4"});
      const int parm = f.Var("SRFC_Parm", NC_CHAR, {"Nsurfc", "String_10"});
      f.Var("Depthpress", NC_FLOAT, {"N_Prof", "depth"});
      f.Var("Profparm", NC_FLOAT, {"N_Prof", "time", "depth", "latitude", "longitude"});
      // A classic file takes no data until define mode is left.
      f.EndDefine();
      const bool dpc = *c.dpc != '\0';
      // The variable Nsurfc says how many of the two rows of codes are in use; without a DPC$ the
      // second row stays unwritten and is not counted.
      f.Put(count, {0}, {1}, {dpc ? 2.0 : 1.0});
      f.PutText(code, {0, 0}, {1, 4}, "PEQ$");
      f.PutText(parm, {0, 0}, {1, std::string(c.peq).size()}, c.peq);
      if (dpc) {
        f.PutText(code, {1, 0}, {1, 4}, "DPC$");
        f.PutText(parm, {1, 0}, {1, 2}, c.dpc);
      }
    }
    const FileRead read = ReadAll(path);
    ASSERT_TRUE(read.outcome.ok) << c.peq << ": " << read.outcome.reason;
    const Cast& cast = read.casts.at(0);
    EXPECT_EQ(cast.meta.probeCode, c.probe) << c.peq;
    EXPECT_EQ(cast.meta.recorderCode, c.recorder) << c.peq;
    EXPECT_EQ(cast.meta.correction.equation, c.equation) << c.peq << " " << c.dpc;
    EXPECT_EQ(cast.meta.correction.basis, c.basis) << c.peq << " " << c.dpc;
    EXPECT_EQ(cast.levels.size(), 0u);  // no profile of type TEMP: a cast without levels
    EXPECT_TRUE(read.Noted("no profile of type TEMP")) << read.AllNotes();
  }
}

}  // namespace
}  // namespace xbt::netcdf
