// xbt qc FILE...: automatic quality control of each profile. Per profile the
// overall flag, each test that fired with the depths it flagged, the first
// rejected level and how deep the profile is usable; --levels adds every
// level, --json writes one JSON object per profile. Exit 1 when a profile
// holds a bad level above the end of its usable part, or no usable level.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cast/report_cast.h"
#include "qc/quality_control.h"
#include "qc/result_summary.h"
#include "survey/fixed_text.h"
#include "tools/background_source.h"
#include "tools/command.h"
#include "tools/drop_correction.h"
#include "tools/drop_input.h"
#include "tools/record_input.h"

namespace xbt::tools {

namespace {

using qc::QcTest;
using Json = nlohmann::ordered_json;

struct QcOptions {
  bool levels = false;
  bool json = false;
  bool compare = false;  // --compare-to-file-flags
  std::optional<corrections::Scheme> correct;
  std::vector<std::string> files;
  ProfileOptions conversion;
};

const char* FlagName(std::uint8_t flag) {
  switch (flag) {
    case qc::kNoQc: return "no QC";
    case qc::kGood: return "good";
    case qc::kProbablyGood: return "probably good";
    case qc::kProbablyBad: return "probably bad";
    case qc::kBad: return "bad";
    case qc::kMissing: return "missing";
    default: return "?";
  }
}

std::string Metres(double depth) {
  if (std::isnan(depth)) return "unknown";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", depth);
  return text;
}

// Depths and temperatures to the hundredth, as the record holds them.
Json JsonNumber(double value) {
  return std::isnan(value) ? Json(nullptr) : Json(std::round(value * 100.0) / 100.0);
}

// `text` after as many spaces as make it `width` characters, as "%*s" pads it.
void AppendRight(std::string& out, std::string_view text, std::size_t width) {
  if (text.size() < width) out.append(width - text.size(), ' ');
  out += text;
}

// The names of the tests, separated by commas.
void AppendTestNames(std::string& out, qc::TestSet tests) {
  bool first = true;
  for (int k = 0; k < qc::kTestCount; ++k)
    if (tests & qc::Bit(static_cast<QcTest>(k))) {
      if (!first) out += ',';
      out += qc::TestName(static_cast<QcTest>(k));
      first = false;
    }
}

// One line per level, as "  %6zu %9s %7s  %d  " and the test names would
// print it, the numbers "%.2f" ("unknown" and "missing" where there is
// none): the numbers written into a line of their own by FormatFixed, which
// gives printf's characters, and the names of a set of tests put together
// once for the levels that follow with the same set.
class LevelLines {
 public:
  // Starts the lines of another drop, keeping the room the last one took.
  void Begin() { used_ = 0; }

  void Append(std::size_t index, double depth, double temperature, int flag,
              qc::TestSet tests) {
    if (!named_ || tests != namedSet_) {
      names_ = "  ";
      AppendTestNames(names_, tests);
      names_ += '\n';
      namedSet_ = tests;
      named_ = true;
    }
    // Every field but the numbers is at most 24 characters wide, so the
    // line has room for all of them; a number that does not fit is a
    // number FormatFixed leaves to printf.
    char* const line = Room(kLineMost + names_.size());
    char* const end = line + kLineMost;
    char* p = Right(Put(line, "  "), index, 6);
    p = Number(Put(p, " "), end, depth, 9, "unknown");
    if (p != nullptr) p = Number(Put(p, " "), end, temperature, 7, "missing");
    if (p != nullptr && end - p >= 24) p = Right(Put(p, "  "), static_cast<std::size_t>(flag), 0);
    else p = nullptr;
    if (p == nullptr || flag < 0) {
      std::string slow;
      AppendSlowly(slow, index, depth, temperature, flag, tests);
      std::memcpy(Room(slow.size()), slow.data(), slow.size());
      used_ += slow.size();
      return;
    }
    p = Put(p, names_);
    used_ = static_cast<std::size_t>(p - buffer_.get());
  }

  void WriteTo(std::ostream& out) const { out.write(buffer_.get(), static_cast<std::streamsize>(used_)); }

 private:
  static char* Put(char* p, std::string_view text) { return std::copy(text.begin(), text.end(), p); }

  // `number` right-aligned in `width` characters (at most 20 digits).
  static char* Right(char* p, std::size_t number, int width) {
    char digits[24];
    const char* const stop = std::to_chars(digits, digits + sizeof digits, number).ptr;
    for (auto length = static_cast<int>(stop - digits); length < width; ++length) *p++ = ' ';
    return std::copy(static_cast<const char*>(digits), stop, p);
  }

  // A width of at most 9 for an absent value.
  static char* Number(char* p, char* end, double value, int width, std::string_view absent) {
    if (!std::isnan(value)) return survey::FormatFixed(p, end, value, 2, width);
    for (std::size_t i = absent.size(); i < static_cast<std::size_t>(width); ++i) *p++ = ' ';
    return Put(p, absent);
  }

  // The same line for the values the line buffer does not take (numbers of
  // 2^40 and more go to printf).
  static void AppendSlowly(std::string& text, std::size_t index, double depth, double temperature,
                           int flag, qc::TestSet tests) {
    text += "  ";
    AppendRight(text, std::to_string(index), 6);
    text += ' ';
    if (std::isnan(depth))
      AppendRight(text, "unknown", 9);
    else
      survey::AppendFixed(text, depth, 2, 9);
    text += ' ';
    if (std::isnan(temperature))
      AppendRight(text, "missing", 7);
    else
      survey::AppendFixed(text, temperature, 2, 7);
    text += "  ";
    text += std::to_string(flag);
    text += "  ";
    AppendTestNames(text, tests);
    text += '\n';
  }

  // At least `room` bytes free after the lines so far, where the next line
  // goes; the room is left unfilled, and kept from drop to drop.
  char* Room(std::size_t room) {
    if (capacity_ - used_ < room) {
      const std::size_t capacity = std::max(2 * capacity_, used_ + room + (std::size_t{1} << 16));
      auto larger = std::make_unique_for_overwrite<char[]>(capacity);
      if (used_ > 0) std::memcpy(larger.get(), buffer_.get(), used_);
      buffer_ = std::move(larger);
      capacity_ = capacity;
    }
    return buffer_.get() + used_;
  }

  static constexpr std::size_t kLineMost = 96;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  bool named_ = false;
  qc::TestSet namedSet_ = 0;
  std::string names_;  // "  ", the names of namedSet_, the line end
};

using Checked = qc::CheckedLevels;

// The drop's report (launch metadata) with `cast`'s levels, or its own
// profile when null, against the run's background at its position.
Checked CheckWithRunBackground(const Drop& drop, const Cast* cast) {
  const std::optional<qc::Background> background = RunBackgroundOf(drop.report);
  return qc::CheckDropLevels(drop.report, cast, background ? &*background : nullptr);
}

// The record's profile in whichever form it holds, at the depths it gives;
// a cast of another source at its own levels.
Checked CheckLoaded(const Drop& drop) {
  return CheckWithRunBackground(drop, drop.ownReport ? nullptr : drop.cast);
}

// The drop's levels after `scheme`; a drop the scheme leaves unchanged is
// checked as it is, with a warning that says why.
Checked CheckCorrected(const Drop& drop, corrections::Scheme scheme, const Console& console) {
  const CorrectedDrop corrected = CorrectDrop(drop, scheme);
  if (corrected.result.outcome != corrections::Outcome::kApplied)
    console.Complain(drop.name, std::string("warning: not corrected (") +
                                    corrections::SchemeName(scheme) + " " +
                                    corrections::OutcomeName(corrected.result.outcome) +
                                    "): " + corrected.result.reason);
  return CheckWithRunBackground(drop, &corrected.cast);
}

void WriteText(const std::string& path, const Checked& c, bool levels, std::ostream& out) {
  const qc::Result& r = c.result;
  out << path << ": flag " << int{r.profileFlag} << " (" << FlagName(r.profileFlag)
      << "), 0 33 050 " << qc::GtsppFlag(r.profileFlag) << ", " << r.flag.size() << " levels\n";
  for (const qc::FiredTest& f : qc::FiredTests(r, c.depth)) {
    char line[160];
    if (f.levels == 0)
      std::snprintf(line, sizeof line, "  %-17s flag %d  launch metadata\n", qc::TestName(f.test),
                    f.flag);
    else
      std::snprintf(line, sizeof line, "  %-17s flag %d  %zu levels  %s - %s m\n",
                    qc::TestName(f.test), f.flag, f.levels, Metres(f.from).c_str(),
                    Metres(f.to).c_str());
    out << line;
  }
  const std::size_t usable = qc::UsableLevelCount(r);
  const std::size_t rejected = qc::FirstRejected(r);
  if (rejected < r.flag.size())
    out << "  first rejected level: " << Metres(c.depth[rejected]) << " m\n";
  if (usable < r.flag.size()) {
    std::string ended;
    AppendTestNames(ended, r.endTests);
    out << "  usable to " << Metres(c.depth[usable]) << " m (" << ended << "): " << usable
        << " levels\n";
  }
  else
    out << "  usable: " << usable << " levels"
        << (usable > 0 ? ", to " + Metres(c.depth[usable - 1]) + " m" : std::string()) << "\n";
  if (!levels) return;
  thread_local LevelLines lines;
  lines.Begin();
  for (std::size_t i = 0; i < r.flag.size(); ++i)
    lines.Append(i, c.depth[i], c.temperature[i], r.flag[i], r.tests[i]);
  lines.WriteTo(out);
}

void WriteJson(const std::string& path, const Checked& c, bool levels, std::ostream& out) {
  const qc::Result& r = c.result;
  Json json;
  json["file"] = path;
  json["flag"] = r.profileFlag;
  json["gtspp_flag"] = qc::GtsppFlag(r.profileFlag);
  json["levels"] = r.flag.size();
  Json tests = Json::array();
  for (const qc::FiredTest& f : qc::FiredTests(r, c.depth))
    tests.push_back({{"test", qc::TestName(f.test)},
                     {"flag", f.flag},
                     {"levels", f.levels},
                     {"from_m", JsonNumber(f.from)},
                     {"to_m", JsonNumber(f.to)}});
  json["tests"] = tests;
  const std::size_t usable = qc::UsableLevelCount(r);
  const std::size_t rejected = qc::FirstRejected(r);
  json["first_rejected_m"] =
      rejected < r.flag.size() ? JsonNumber(c.depth[rejected]) : Json(nullptr);
  json["usable_levels"] = usable;
  json["usable_m"] = usable > 0 ? JsonNumber(c.depth[usable - 1]) : Json(nullptr);
  json["usable_to_m"] = usable < r.flag.size() ? JsonNumber(c.depth[usable]) : Json(nullptr);
  Json ended = Json::array();
  for (int k = 0; k < qc::kTestCount; ++k)
    if (r.endTests & qc::Bit(static_cast<QcTest>(k)))
      ended.push_back(qc::TestName(static_cast<QcTest>(k)));
  json["end_tests"] = ended;
  if (levels) {
    Json each = Json::array();
    for (std::size_t i = 0; i < r.flag.size(); ++i) {
      Json names = Json::array();
      for (int k = 0; k < qc::kTestCount; ++k)
        if (r.tests[i] & qc::Bit(static_cast<QcTest>(k)))
          names.push_back(qc::TestName(static_cast<QcTest>(k)));
      each.push_back({{"depth_m", JsonNumber(c.depth[i])},
                      {"temperature_c", JsonNumber(c.temperature[i])},
                      {"flag", r.flag[i]},
                      {"gtspp_flag", qc::GtsppFlag(r.flag[i])},
                      {"tests", names}});
    }
    json["level_flags"] = each;
  }
  out << json.dump() << "\n";
}

// A bad level in the usable part of the profile, bad launch metadata, or no
// usable level at all: what the profile flag 4 says. A tail below the end of
// the usable profile alone fails nothing.
bool HoldsBadLevel(const qc::Result& result) { return result.profileFlag == qc::kBad; }

bool OursRejects(const qc::Confusion& x) { return x.counts[1][0] + x.counts[1][1] > 0; }
bool FileRejects(const qc::Confusion& x) { return x.counts[0][1] + x.counts[1][1] > 0; }

std::string DepthOrNone(double depth) { return std::isnan(depth) ? "none" : Metres(depth) + " m"; }

void WriteConfusionText(const std::array<std::array<std::size_t, 2>, 2>& n, const char* unit,
                        std::ostream& out) {
  char lines[256];
  std::snprintf(lines, sizeof lines,
                "  %-12s  %12s  %12s\n  %-12s  %12zu  %12zu\n  %-12s  %12zu  %12zu\n", unit,
                "file accepts", "file rejects", "ours accepts", n[0][0], n[0][1], "ours rejects",
                n[1][0], n[1][1]);
  out << lines;
}

Json ConfusionJson(const std::array<std::array<std::size_t, 2>, 2>& n) {
  return Json{{"both_accept", n[0][0]},
              {"file_rejects_only", n[0][1]},
              {"ours_rejects_only", n[1][0]},
              {"both_reject", n[1][1]}};
}

// Totals over every compared drop.
struct Tally {
  std::array<std::array<std::size_t, 2>, 2> levels{};
  std::array<std::array<std::size_t, 2>, 2> profiles{};
  std::size_t drops = 0;
};

// --compare-to-file-flags for one drop: the file's levels checked by us and
// held against the flags the file gives them.
int CompareDrop(const Drop& drop, const QcOptions& options, const Console& console,
                Tally& tally) {
  const qc::Verdicts verdicts = drop.cast != nullptr ? qc::FileVerdicts(*drop.cast) : qc::Verdicts{};
  if (verdicts.empty()) {
    console.Complain(drop.name, "no per-level flags in the file to compare with");
    return kExitFailed;
  }
  // The file's own levels, as it flags them.
  const Checked checked = CheckWithRunBackground(drop, drop.cast);
  const qc::Confusion x = qc::CompareWithFile(checked.result, checked.depth, verdicts);
  for (int o = 0; o < 2; ++o)
    for (int f = 0; f < 2; ++f) tally.levels[o][f] += x.counts[o][f];
  ++tally.profiles[OursRejects(x)][FileRejects(x)];
  ++tally.drops;
  if (options.json) {
    console.out << Json{{"file", drop.name},
                        {"levels_compared", x.compared},
                        {"levels_without_file_flag", x.unflagged},
                        {"levels", ConfusionJson(x.counts)},
                        {"ours_rejects", OursRejects(x)},
                        {"file_rejects", FileRejects(x)},
                        {"ours_first_rejected_m", JsonNumber(x.oursFirst)},
                        {"file_first_rejected_m", JsonNumber(x.fileFirst)}}
                       .dump()
                << "\n";
    return kExitOk;
  }
  console.out << drop.name << ": " << x.compared << " levels compared"
              << (x.unflagged > 0 ? ", " + std::to_string(x.unflagged) + " without a file flag"
                                  : std::string())
              << " (rejected: flag 3 or 4)\n";
  WriteConfusionText(x.counts, "levels", console.out);
  console.out << "  profile: ours " << (OursRejects(x) ? "rejects" : "accepts") << ", file "
              << (FileRejects(x) ? "rejects" : "accepts") << "\n"
              << "  first rejected level: ours " << DepthOrNone(x.oursFirst) << ", file "
              << DepthOrNone(x.fileFirst) << "\n";
  return kExitOk;
}

void WriteTally(const Tally& tally, bool json, std::ostream& out) {
  if (json) {
    out << Json{{"summary",
                 {{"drops", tally.drops},
                  {"levels", ConfusionJson(tally.levels)},
                  {"profiles", ConfusionJson(tally.profiles)}}}}
               .dump()
        << "\n";
    return;
  }
  out << "all " << tally.drops << " drops compared\n";
  WriteConfusionText(tally.levels, "levels", out);
  WriteConfusionText(tally.profiles, "profiles", out);
}

int RunQc(const QcOptions& options, Console& console) {
  int status = kExitOk;
  Tally tally;
  for (const std::string& path : options.files) {
    // An input that gives no drop (empty, no record, cut short) fails as it
    // fails every command: 1, and 2 only when it cannot be read.
    const int fileStatus =
        ForEachDrop(path, options.conversion, console, DamagedRecord::kShow, [&](const Drop& drop) {
          if (options.compare) return CompareDrop(drop, options, console, tally);
          const Checked checked = options.correct ? CheckCorrected(drop, *options.correct, console)
                                                  : CheckLoaded(drop);
          if (options.json)
            WriteJson(drop.name, checked, options.levels, console.out);
          else
            WriteText(drop.name, checked, options.levels, console.out);
          return HoldsBadLevel(checked.result) ? kExitFailed : kExitOk;
        });
    status = Worse(status, fileStatus);
  }
  if (options.compare && tally.drops > 0) WriteTally(tally, options.json, console.out);
  return status;
}

// The threshold table, as the help shows it.
std::string ThresholdTable() {
  std::ostringstream text;
  text << "Thresholds (flag: 3 probably bad, 4 bad; v0..v3 the values):\n";
  for (const qc::Threshold& row : qc::DefaultThresholds()) {
    char values[64];
    std::snprintf(values, sizeof values, "%g %g %g %g", row.values[0], row.values[1],
                  row.values[2], row.values[3]);
    text << "  " << qc::TestName(row.test) << "  flag " << int{row.flag} << "  [" << values
         << "]  " << row.meaning << "\n      source: " << row.source << "\n";
  }
  text << "Levels with no temperature or depth are missing (9). A wire break, a clamp,\n"
          "stuck or isothermal tail, lost signal, a bottom hit or the sea floor end the\n"
          "usable profile: every level from there on is bad (4). Spikes, gradients and\n"
          "single off-range levels are faults of those levels alone. The profile flag is\n"
          "the worst flag of the usable levels below the surface layer and of the launch\n"
          "metadata; exit status 1 when it is 4. The climatology and sea-floor tests need\n"
          "the Levitus climatology and ETOPO5 (--climatology DIR).";
  return text.str();
}

void AddQcCommand(CLI::App& app, Action& chosen) {
  auto options = std::make_shared<QcOptions>();
  CLI::App* command = app.add_subcommand(
      "qc", "Quality-control each profile: a flag per level (IODE 0-9) and the tests behind it.");
  command->add_flag("--levels", options->levels, "every level with its flag and tests");
  command->add_flag("--json", options->json, "one JSON object per profile (JSON Lines)");
  command->add_flag("--compare-to-file-flags", options->compare,
                    "for drops whose file gives per-level temperature flags (MQNC ProfQP, WOD, "
                    "IQuOD, BUFR): our flags against the file's on its levels, per level and per "
                    "profile (rejected: 3 or 4, on WOD's scale anything but 0), with "
                    "each side's first rejected level, and the totals over all drops");
  AddCorrectOption(*command, options->correct);
  command->get_option("--correct")->excludes("--compare-to-file-flags");
  command->add_option("FILE", options->files,
                      "records (.bin, - reads standard input), exports (.edf, .prf), netCDF, "
                      "BUFR or WOD files (FILE#N names the N-th cast)")
      ->required();
  AddProfileOptions(*command, options->conversion);
  command->footer(ThresholdTable());
  command->callback([options, &chosen] {
    chosen = [options](Console& console) { return RunQc(*options, console); };
  });
}

const CommandRegistration kRegistration{45, AddQcCommand};

}  // namespace

}  // namespace xbt::tools
