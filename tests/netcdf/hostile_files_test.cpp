// netCDF files made to break a reader: wrong ranks and types, counts and
// text lengths of billions, values no integer holds, a classic file cut
// short behind free header space. Each is read in a child process held to
// 512 MiB and 20 s, so that a reader that runs away fails its case instead
// of exhausting the machine; each must end in its refusal or its note.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/netcdf/netcdf_testing.h"

namespace xbt::netcdf {
namespace {

using testing::Fixture;
using testing::ReadAll;
using testing::ReadLimited;
using testing::Scratch;

// How an MQNC fixture differs from a sound one.
struct MqncShape {
  // Length of the depth dimension and, unless overridden, the value of No_Depths.
  std::size_t levels = 8;
  // NC_DOUBLE lets a case store 1e20, which an NC_INT variable cannot hold.
  nc_type countType = NC_INT;                  // of Nsurfc, Num_Hists, No_Depths, Flag_severity, woce_*
  // Keys that take effect are woce_date, woce_time, Num_Hists, Nsurfc, No_Depths and
  // Flag_severity; another name is ignored.
  std::map<std::string, double> values;        // the value of such a one-value variable
  // Looked up for Nsurfc and Num_Hists only.
  std::map<std::string, std::size_t> lengths;  // dimension lengths other than the usual
  bool profQp = true;
  std::size_t headerSpace = 0;  // free bytes left after the header
};

// A small classic MQNC file: four surface codes, three history entries,
// `levels` levels of which the first two removed by the expert.
std::string WriteMqnc(const std::string& path, const MqncShape& shape) {
  Fixture f(path, NC_CLASSIC_MODEL);
  const auto length = [&](const char* name, std::size_t usual) {
    const auto at = shape.lengths.find(name);
    return at == shape.lengths.end() ? usual : at->second;
  };
  // The record dimension. The classic format stores the variables that lie on it behind all
  // fixed-size ones, so Prof_Type, No_Depths, Depthpress, Profparm and ProfQP end the file in that
  // order, and cutting the tail hits them first.
  f.Dim("N_Prof", NC_UNLIMITED);
  f.Dim("Nsurfc", length("Nsurfc", 30));
  f.Dim("Num_Hists", length("Num_Hists", 100));
  f.Dim("Nparms", 30);
  f.Dim("time", 1);
  f.Dim("latitude", 1);
  f.Dim("longitude", 1);
  f.Dim("depth", shape.levels);
  f.Dim("Single", 1);
  f.Dim("String_1", 1);
  f.Dim("String_2", 2);
  f.Dim("String_4", 4);
  f.Dim("String_10", 10);
  f.Dim("String_16", 16);
  const int date = f.Var("woce_date", shape.countType, {"Single"});
  const int clock = f.Var("woce_time", shape.countType, {"time"});
  const int lat = f.Var("latitude", NC_FLOAT, {"latitude"});
  const int lon = f.Var("longitude", NC_FLOAT, {"longitude"});
  const int hists = f.Var("Num_Hists", shape.countType, {"Single"});
  const int surfaces = f.Var("Nsurfc", shape.countType, {"Single"});
  // A dimension of unusual length gets no variables, so a length of 2^30 adds no data to the file.
  // The 30 here and the 100 below must match the usual lengths given to Dim above.
  const bool codesUsed = length("Nsurfc", 30) == 30;
  const bool historyUsed = length("Num_Hists", 100) == 100;
  const int code = codesUsed ? f.Var("SRFC_Code", NC_CHAR, {"Nsurfc", "String_4"}) : -1;
  const int parm = codesUsed ? f.Var("SRFC_Parm", NC_CHAR, {"Nsurfc", "String_10"}) : -1;
  const int act = historyUsed ? f.Var("Act_Code", NC_CHAR, {"Num_Hists", "String_2"}) : -1;
  const int aux = historyUsed ? f.Var("Aux_ID", NC_FLOAT, {"Num_Hists"}) : -1;
  const int severity = historyUsed ? f.Var("Flag_severity", shape.countType, {"Num_Hists"}) : -1;
  const int type = f.Var("Prof_Type", NC_CHAR, {"N_Prof", "String_16"});
  const int count = f.Var("No_Depths", shape.countType, {"N_Prof"});
  const int depth = f.Var("Depthpress", NC_FLOAT, {"N_Prof", "depth"});
  const int temp = f.Var("Profparm", NC_FLOAT, {"N_Prof", "time", "depth", "latitude", "longitude"});
  const int qc = shape.profQp
                     ? f.Var("ProfQP", NC_CHAR, {"N_Prof", "time", "depth", "latitude", "longitude", "String_1"})
                     : -1;
  f.Number(depth, "_FillValue", NC_FLOAT, -99.99);
  f.Number(temp, "_FillValue", NC_FLOAT, -99.99);
  // nc__enddef reserves the free bytes between the header and the first data; the plain end of
  // define mode reserves none on request.
  if (shape.headerSpace > 0)
    EXPECT_EQ(nc__enddef(f.id, shape.headerSpace, 4, 0, 4), NC_NOERR);
  else
    f.EndDefine();
  // Writes the first element of a variable, taking the override by name when there is one. The
  // name has to match the key in `values`, as the variable id plays no part in the lookup.
  const auto one = [&](int var, const char* name, double usual) {
    const auto at = shape.values.find(name);
    f.Put(var, {0}, {1}, {at == shape.values.end() ? usual : at->second});
  };
  one(date, "woce_date", 20180314);
  one(clock, "woce_time", 91400);
  f.Put(lat, {0}, {1}, {-34.12468});
  f.Put(lon, {0}, {1}, {151.49817});
  // Zero entries when the history variables were left out, so that the count agrees with the file
  // unless a case overrides it.
  one(hists, "Num_Hists", historyUsed ? 3 : 0);
  one(surfaces, "Nsurfc", codesUsed ? 4 : 0);
  if (codesUsed) {
    const char* codes[][2] = {{"CSID", "89009778"}, {"GCLL", "VLMJ"}, {"PEQ$", "052"}, {"RCT$", "72"}};
    for (std::size_t i = 0; i < 4; ++i) {
      f.PutText(code, {i, 0}, {1, 4}, codes[i][0]);
      // Writes only as many characters as the text has; the rest of the ten keep the fill value.
      f.PutText(parm, {i, 0}, {1, std::string(codes[i][1]).size()}, codes[i][1]);
    }
  }
  if (historyUsed)
    for (std::size_t i = 0; i < 3; ++i) {
      f.PutText(act, {i, 0}, {1, 2}, i == 0 ? "CS" : i == 1 ? "HB" : "NG");
      f.Put(aux, {i}, {1}, {0.67 * static_cast<double>(i + 1)});
      const auto at = shape.values.find("Flag_severity");
      // An override goes to the second entry alone, which is why the expected note speaks of
      // history entry 2. The others keep their index, 0 and 2.
      f.Put(severity, {i}, {1}, {at != shape.values.end() && i == 1 ? at->second : static_cast<double>(i)});
    }
  f.PutText(type, {0, 0}, {1, 4}, "TEMP");
  one(count, "No_Depths", static_cast<double>(shape.levels));
  std::vector<double> depths, temps;
  std::string flags;
  for (std::size_t i = 0; i < shape.levels; ++i) {
    const double t = static_cast<double>(i + 1) / 10.0;
    // Rounded to two decimals: the first level has t = 0.1, so 0.6691 - 0.0000225 = 0.6690775
    // becomes 0.67.
    depths.push_back(std::round((6.691 * t - 0.00225 * t * t) * 100) / 100);
    // The first two levels hold 99.99 and get flag 5 below; from the third on the value falls by
    // 0.001 a level, giving 24.998 first.
    temps.push_back(i < 2 ? 99.99 : 25.0 - 0.001 * static_cast<double>(i));
    flags += i < 2 ? '5' : '1';
  }
  f.Put(depth, {0, 0}, {1, shape.levels}, depths);
  // The levels run along the third dimension, so the count there is `levels` and 1 elsewhere.
  f.Put(temp, {0, 0, 0, 0, 0}, {1, 1, shape.levels, 1, 1}, temps);
  if (qc >= 0) f.PutText(qc, {0, 0, 0, 0, 0, 0}, {1, 1, shape.levels, 1, 1, 1}, flags);
  // Closed before the path is returned, since callers go on to read the file or cut it.
  f.Close();
  return path;
}

// A cruise of one profile in the CF ragged layout, its rowSize of `type`
// holding `rows`, its flags of `flagType` holding `flags`, `obs` levels in
// all, and the text length of call_sign as given.
struct CruiseShape {
  // The defaults make a sound file: one profile whose row size of 3 equals the 3 levels.
  int mode = NC_NETCDF4;
  nc_type rowType = NC_INT;
  std::vector<double> rows{3};
  std::size_t obs = 3;
  std::size_t profiles = 0;  // the rows' count when 0
  nc_type flagType = NC_BYTE;
  std::vector<double> flags;  // none written when empty
  std::size_t callSignLength = 9;
  // Makes row sizes that were never written read as 0, a valid count.
  bool fillRowsWithZero = false;
};

// Takes dimensions and values from the shape without checking that they agree, which is how a case
// builds a contradiction. Variables left unwritten, such as call_sign, exist by declaration only.
std::string WriteCruise(const std::string& path, const CruiseShape& shape) {
  Fixture f(path, shape.mode);
  const std::size_t profiles = shape.profiles > 0 ? shape.profiles : shape.rows.size();
  f.Dim("profile", profiles);
  f.Dim("obs", shape.obs);
  f.Dim("call_sign_strlen", shape.callSignLength);
  const int rowSize = f.Var("rowSize", shape.rowType, {"profile"});
  f.Text(rowSize, "sample_dimension", "obs");
  // netCDF wants a fill value of the variable's own type, so this goes with the default rowType
  // only.
  if (shape.fillRowsWithZero) f.Number(rowSize, "_FillValue", NC_INT, 0);
  f.Var("call_sign", NC_CHAR, {"profile", "call_sign_strlen"});
  const int depth = f.Var("depth", NC_FLOAT, {"obs"});
  const int temperature = f.Var("temperature", NC_FLOAT, {"obs"});
  const int flags = shape.flags.empty() ? -1 : f.Var("temperature_qc", shape.flagType, {"obs"});
  f.EndDefine();
  if (shape.rowType == NC_STRING) {
    // Fixture's Put takes doubles, so the text goes in through the library directly.
    const char* text[] = {"3"};
    const std::size_t start[] = {0}, count[] = {1};
    EXPECT_EQ(nc_put_vara_string(f.id, rowSize, start, count, text), NC_NOERR);
  } else if (!shape.rows.empty() && shape.profiles == 0) {
    // Not reached when `profiles` is set: that count is declared without data, and rowSize stays
    // at its fill value.
    f.Put(rowSize, {0}, {shape.rows.size()}, shape.rows);
  }
  // Keeps a huge declared `obs` from allocating and writing vectors of that size in the test
  // itself.
  if (shape.obs <= 100000) {
    std::vector<double> depths(shape.obs), temps(shape.obs, 20.0);
    for (std::size_t i = 0; i < shape.obs; ++i) depths[i] = static_cast<double>(i);
    f.Put(depth, {0}, {shape.obs}, depths);
    f.Put(temperature, {0}, {shape.obs}, temps);
  }
  if (flags >= 0) f.Put(flags, {0}, {shape.flags.size()}, shape.flags);
  f.Close();
  return path;
}

// One row of the table: `write` builds the file at the path it is given and returns that path, and
// the two texts are matched against what the child prints.
struct HostileCase {
  const char* name;
  std::function<std::string(const std::string&)> write;
  const char* outcome;  // how the child's report starts
  const char* said;     // a part of the reason or of a note
};

// Builds each file in this process, without limits, and has a child read it. The checks in the
// loop are not fatal, so one failing case does not hide the ones after it.
TEST(HostileNetcdf, EveryShapeEndsInItsRefusalOrNoteWithinBounds) {
  const Scratch dir;
  const std::vector<HostileCase> cases = {
      {"three_d_flags",
       [](const std::string& path) {
         Fixture f(path, NC_NETCDF4);
         f.Text(NC_GLOBAL, "ncei_template_version", "NCEI_NetCDF_Profile_Orthogonal_Template_v2.0");
         f.Dim("profile", 1);
         f.Dim("z", 2);
         f.Dim("extra", 2);
         const int z = f.Var("z", NC_FLOAT, {"z"});
         const int t = f.Var("temperature", NC_FLOAT, {"profile", "z"});
         // Two flags for each level of temperature, so they cannot be paired one to one. Apart
         // from this the file is an ordinary profile.
         f.Var("temperature_qc", NC_BYTE, {"profile", "z", "extra"});
         f.EndDefine();
         f.Put(z, {0}, {2}, {0.0, 1.0});
         f.Put(t, {0, 0}, {1, 2}, {20.0, 19.0});
         return path;
       },
       "refused", "temperature_qc does not lie on (profile, z)"},
      {"flags_300_and_minus_200",
       [](const std::string& path) {
         CruiseShape shape;
         // NC_BYTE could not hold 300 or -200. Cut to eight bits they would become 44 and 56 and
         // pass for numbers the file never held; the note has to count both levels and name the
         // first.
         shape.flagType = NC_FLOAT;
         shape.flags = {1, 300, -200};
         return WriteCruise(path, shape);
       },
       "ok 1 casts", "2 levels hold no flag (300 at level 2)"},
      {"text_length_2_to_34",
       [](const std::string& path) {
         CruiseShape shape;
         // The low 32 bits of 2^34 are all zero, so a length narrowed to 32 bits would look like
         // an empty text. The same holds for 2^32 in the next case.
         shape.callSignLength = std::size_t{1} << 34;
         return WriteCruise(path, shape);
       },
       "refused", "call_sign is 17179869184 characters long"},
      {"text_length_2_to_32",
       [](const std::string& path) {
         CruiseShape shape;
         shape.callSignLength = std::size_t{1} << 32;
         return WriteCruise(path, shape);
       },
       "refused", "call_sign is 4294967296 characters long"},
      {"profiles_2_to_34",
       [](const std::string& path) {
         CruiseShape shape;
         shape.profiles = std::size_t{1} << 34;
         // With zeros, no row size is wrong in itself and the refusal has to come from the number
         // of profiles. The library's default fill for an int is negative and would give another
         // ground.
         shape.fillRowsWithZero = true;
         return WriteCruise(path, shape);
       },
       "refused", "17179869184 profiles, more than a file may hold"},
      {"fractional_row_size",
       [](const std::string& path) {
         CruiseShape shape;
         shape.rowType = NC_DOUBLE;
         // The two add up to 3, the number of levels, so a check of the sum alone would let them
         // through.
         shape.rows = {1.5, 1.5};
         return WriteCruise(path, shape);
       },
       "refused", "rowSize of profile 1 is 1.5, not a count"},
      {"string_row_size",
       [](const std::string& path) {
         CruiseShape shape;
         shape.rowType = NC_STRING;
         return WriteCruise(path, shape);
       },
       "refused", "rowSize holds text"},
      {"row_size_past_the_levels",
       [](const std::string& path) {
         CruiseShape shape;
         // The first profile takes levels 1 and 2; the second would need 3 and 4, and there are
         // only 3.
         shape.rows = {2, 2};
         return WriteCruise(path, shape);
       },
       "refused", "rowSize of profile 2 runs past the levels"},
      {"seventy_thousand_levels",
       [](const std::string& path) {
         CruiseShape shape;
         shape.rows = {70000};
         // Row size and levels agree, so the limit on a cast is the only ground for refusal.
         shape.obs = 70000;
         return WriteCruise(path, shape);
       },
       "refused", "profile 1 has 70000 levels, more than a cast may hold (65534)"},
      {"mqnc_without_profqp",
       [](const std::string& path) {
         MqncShape shape;
         shape.profQp = false;
         return WriteMqnc(path, shape);
       },
       "ok 1 casts 8 levels", "no ProfQP"},
      {"mqnc_codes_1e20",
       [](const std::string& path) {
         MqncShape shape;
         shape.countType = NC_DOUBLE;
         // The 30 in the expected reason is the length of the Nsurfc dimension; the next two cases
         // likewise run into 100 history entries and 8 levels.
         shape.values["Nsurfc"] = 1e20;
         return WriteMqnc(path, shape);
       },
       "refused", "Nsurfc is 1e+20, more than 30"},
      {"mqnc_history_1e30",
       [](const std::string& path) {
         MqncShape shape;
         shape.countType = NC_DOUBLE;
         shape.values["Num_Hists"] = 1e30;
         return WriteMqnc(path, shape);
       },
       "refused", "Num_Hists is 1e+30, more than 100"},
      {"mqnc_depths_1e20",
       [](const std::string& path) {
         MqncShape shape;
         shape.countType = NC_DOUBLE;
         shape.values["No_Depths"] = 1e20;
         return WriteMqnc(path, shape);
       },
       "refused", "No_Depths is 1e+20, more than 8"},
      {"mqnc_severity_1e20",
       [](const std::string& path) {
         MqncShape shape;
         shape.countType = NC_DOUBLE;
         // Unlike the counts above, a bad severity costs a note and not the file.
         shape.values["Flag_severity"] = 1e20;
         return WriteMqnc(path, shape);
       },
       "ok 1 casts", "history entry 2: Flag_severity 1e+20 is no flag"},
      {"mqnc_date_1e30",
       [](const std::string& path) {
         MqncShape shape;
         shape.countType = NC_DOUBLE;
         shape.values["woce_date"] = 1e30;
         return WriteMqnc(path, shape);
       },
       "ok 1 casts", "is no date"},
      {"mqnc_time_1e20",
       [](const std::string& path) {
         MqncShape shape;
         shape.countType = NC_DOUBLE;
         shape.values["woce_time"] = 1e20;
         return WriteMqnc(path, shape);
       },
       "ok 1 casts", "is no time"},
      {"mqnc_month_14",
       [](const std::string& path) {
         MqncShape shape;
         // Fits an int, so the default type will do: the number is sound and only month 14 is not.
         shape.values["woce_date"] = 20181403;
         return WriteMqnc(path, shape);
       },
       "ok 1 casts", "launch date 2018-14-03 is not a date"},
      {"mqnc_unused_dimensions_2_to_30",
       [](const std::string& path) {
         MqncShape shape;
         shape.lengths["Nsurfc"] = std::size_t{1} << 30;
         shape.lengths["Num_Hists"] = std::size_t{1} << 30;
         // Equal to the dimension's length, so comparing the count with the dimension finds
         // nothing wrong; the fixed limit of 4096 has to refuse it.
         shape.values["Nsurfc"] = 1 << 30;
         return WriteMqnc(path, shape);
       },
       "refused", "Nsurfc is 1073741824, more than 4096"},
      {"mqnc_padded_header_cut_short",
       [](const std::string& path) {
         MqncShape shape;
         shape.levels = 2000;
         shape.headerSpace = 16384;
         WriteMqnc(path, shape);
         // The last 8000 bytes are the 2000 flags and 6000 bytes of temperature, 1500 levels at
         // four bytes each. The cut is smaller than the 16384 free bytes, so a size worked out
         // without them would still find the file long enough.
         std::filesystem::resize_file(path, std::filesystem::file_size(path) - 8000);
         return path;
       },
       "refused", "cut short"},
  };
  for (const HostileCase& c : cases) {
    const std::string path = c.write(dir.Path(std::string(c.name) + ".nc"));
    const testing::ChildRun run = ReadLimited(path);
    // A refusal is an ordinary result too: the child must exit with 0 whether it accepts the file
    // or not.
    EXPECT_TRUE(run.exited && run.status == 0)
        << c.name << ": the reader died (signal " << run.signal << ")";
    // rfind from position 0 tests for a prefix, so "ok 1 casts" also accepts a report that goes on
    // with the levels.
    EXPECT_EQ(run.out.rfind(c.outcome, 0), 0u) << c.name << ": " << run.out;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << c.name << ": " << run.out;
    // Below the 512 MiB the child is held to, so a reader that comes near the limit fails even
    // when it survives.
    EXPECT_LT(run.peakKb, 400 * 1024) << c.name;
  }
}

TEST(HostileNetcdf, APaddedHeaderIsReadWholeAndRefusedOnceCut) {
  const Scratch dir;
  MqncShape shape;
  shape.levels = 2000;
  shape.headerSpace = 16384;
  const std::string path = WriteMqnc(dir.Path("padded.nc"), shape);
  // Read in this process, without the child's limits. The whole file has to pass first, or the
  // refusal after the cut would prove nothing about the cut.
  const testing::FileRead whole = ReadAll(path);
  ASSERT_TRUE(whole.outcome.ok) << whole.outcome.reason;
  ASSERT_EQ(whole.casts.at(0).levels.size(), 2000u);
  // 25 - 1.999 = 23.001. The file stores it as a float, and a float merely widened to double
  // misses this by far more than the comparison allows, so the reader has to give back the short
  // decimal.
  EXPECT_DOUBLE_EQ(whole.casts[0].levels.temperature.back(), 25.0 - 0.001 * 1999);
  // One byte short of the last level is short: never read as zeros.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
  const testing::FileRead cut = ReadAll(path);
  EXPECT_FALSE(cut.outcome.ok);
  EXPECT_NE(cut.outcome.reason.find("cut short"), std::string::npos) << cut.outcome.reason;
}

TEST(HostileNetcdf, BytesThatAreNoNetcdfFileAreRefusedByName) {
  const Scratch dir;
  // The texts fail at different points: magic_only has a valid classic signature and stops right
  // after it, so it gets a reason of its own, while the others are not taken for netCDF at all.
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "not a netCDF file"},
      {"magic_only", std::string("CDF\x01", 4), "a classic netCDF header that ends before its last entry"},
      {"hdf5_magic_then_noise", std::string("\x89HDF\r\n\x1a\n\1\2\3\4\5\6\7\x8", 16), "not a netCDF file"},
      {"text", "netcdf x { dimensions: a = 1 ; }", "not a netCDF file"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.Path(c.name);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before ReadAll opens it.
    std::ofstream(path, std::ios::binary) << c.bytes;
    const testing::FileRead read = ReadAll(path);
    EXPECT_FALSE(read.outcome.ok) << c.name;
    EXPECT_NE(read.outcome.reason.find(c.reason), std::string::npos) << c.name << ": " << read.outcome.reason;
    // The same bytes in memory give the same answer.
    const ReadOutcome memory = ReadNetcdfBytes(c.bytes.data(), c.bytes.size(), {}, {});
    // Compares the refusal only, not its wording. The callbacks are left empty, as no cast is
    // expected.
    EXPECT_FALSE(memory.ok) << c.name;
  }
}

}  // namespace
}  // namespace xbt::netcdf
