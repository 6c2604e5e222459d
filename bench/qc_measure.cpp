// Measures the quality control on real and on injected faults.
//
//   xbt_qc_measure check [--clean] FILE...  per file: the clamp samples, the
//       zero tail and the -99 cells, how many of them are flagged, the first
//       bad level against the first clamp, and what fired on clean levels
//   xbt_qc_measure inject [--trials N] [--seed S] FILE...
//       injects faults at seeded random depths into the (clean) profiles and
//       prints detection and false-alarm rates per level and per profile
//       (AutoQC: TPR = flagged and bad / bad, FPR = flagged and good / good)
//       and the depth error of the first flag
//
// Both take --climatology DIR (the Levitus climatology and ETOPO5, checked
// against each drop's background where it has a position) and --baseline
// (the tests of the table before the background and multi-level tests:
// without the climatology, the sea floor, multi-level spikes, warm ramps,
// isothermal tails and the probe on the floor), so that one run gives the
// figures before and after side by side.
//
// Inputs: records (.bin), MK21 profile exports (.prf), MK21 export data
// files (.edf: the depth and temperature columns, -99 read as missing) and
// two- or three-column text (.tsv: depth, temperature, and an expert IODE
// flag compared level by level).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "formats/climatology/background_fields.h"
#include "qc/quality_control.h"
#include "reports/xbt_report.h"
#include "tools/drop_input.h"
#include "tools/record_input.h"

namespace {

using namespace xbt;
using qc::QcTest;
constexpr double kNaN = qc::kUnknown;

struct Drop {
  std::string name;
  std::vector<double> depth;
  std::vector<double> temperature;
  std::vector<int> expert;  // IODE flag per level, when the input gives one
  int probe = -1;
  double latitude = kNaN;
  double longitude = kNaN;
  std::optional<qc::Background> background;
};

// What every check of a run uses: the table (all of it, or the baseline's
// rows) and the background fields when asked for.
struct Setup {
  std::vector<qc::Threshold> table;
  std::unique_ptr<climatology::BackgroundFields> fields;
};
Setup& Run() {
  static Setup setup;
  return setup;
}

bool IsBaselineTest(QcTest test) {
  switch (test) {
    case QcTest::kMultiLevelSpike:
    case QcTest::kWarmRamp:
    case QcTest::kClimatology:
    case QcTest::kSeaFloor:
    case QcTest::kSeaFloorHit:
    case QcTest::kOnSeaFloor:
    case QcTest::kIsothermal:
      return false;
    default:
      return true;
  }
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Probe names of MK21 exports and the instrument code whose rated depth fits.
int ProbeCode(const std::string& line) {
  static const std::pair<const char*, int> kProbes[] = {
      {"t-11", 71}, {"t-10", 61}, {"t-4", 1},  {"t-5", 11},       {"t5", 11},
      {"t-6", 31},  {"t-7", 42},  {"deep blue", 52}, {"fast deep", 21}};
  const std::string text = Lower(line);
  for (const auto& [name, code] : kProbes)
    if (text.find(name) != std::string::npos) return code;
  return -1;
}

bool ReadEdf(const std::string& path, Drop& drop) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  int depthColumn = -1, temperatureColumn = -1;
  bool inData = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Probe Type", 0) == 0) drop.probe = ProbeCode(line.substr(line.find(':') + 1));
    if (line.rfind("Latitude", 0) == 0 || line.rfind("Longitude", 0) == 0) {
      // Degrees, minutes and the hemisphere's letter, which %lf would take
      // for an exponent ("150 7.4668E").
      std::string field = line.substr(line.find(':') + 1);
      field.erase(field.find_last_not_of(" \t") + 1);
      const char hemisphere = field.empty() ? ' ' : field.back();
      if (!field.empty()) field.pop_back();
      double degrees = 0, minutes = 0;
      if (std::strchr("NSEW", hemisphere) != nullptr &&
          std::sscanf(field.c_str(), "%lf %lf", &degrees, &minutes) == 2) {
        const double value =
            (degrees + minutes / 60) * (hemisphere == 'S' || hemisphere == 'W' ? -1 : 1);
        (line[1] == 'a' ? drop.latitude : drop.longitude) = value;
      }
    }
    if (line.rfind("Field", 0) == 0 && line.find(':') != std::string::npos) {
      const int field = std::atoi(line.c_str() + 5) - 1;
      if (line.find("Depth") != std::string::npos) depthColumn = field;
      if (line.find("Temperature") != std::string::npos) temperatureColumn = field;
    }
    if (line.rfind("Depth (m) - Temperature", 0) == 0) {
      depthColumn = 0;
      temperatureColumn = 1;
      inData = true;
      continue;
    }
    if (line.rfind("// Data", 0) == 0 && line.find("Field") == std::string::npos) {
      inData = true;
      continue;
    }
    if (!inData || depthColumn < 0 || temperatureColumn < 0) continue;
    std::istringstream cells(line);
    std::vector<double> values;
    for (std::string cell; cells >> cell;) {
      char* end = nullptr;
      const double v = std::strtod(cell.c_str(), &end);
      if (end == cell.c_str() || *end != '\0') break;
      values.push_back(v);
    }
    if (static_cast<int>(values.size()) <= std::max(depthColumn, temperatureColumn)) continue;
    const double t = values[static_cast<std::size_t>(temperatureColumn)];
    drop.depth.push_back(values[static_cast<std::size_t>(depthColumn)]);
    drop.temperature.push_back(t <= -99.0 ? kNaN : t);
  }
  return !drop.depth.empty();
}

bool ReadTsv(const std::string& path, Drop& drop) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# probe ", 0) == 0) drop.probe = std::atoi(line.c_str() + 8);
    if (line.empty() || line[0] == '#') continue;
    double z = 0, t = 0;
    int flag = -1;
    const int n = std::sscanf(line.c_str(), "%lf %lf %d", &z, &t, &flag);
    if (n < 2) continue;
    drop.depth.push_back(z);
    drop.temperature.push_back(t);
    if (n == 3) drop.expert.push_back(flag);
  }
  if (drop.expert.size() != drop.depth.size()) drop.expert.clear();
  return !drop.depth.empty();
}

bool ReadReport(const std::string& path, Drop& drop) {
  std::ostringstream quiet;
  tools::Console console{quiet, quiet};
  auto report = std::make_unique<XbtReport>();
  if (tools::IsProfileExport(path)) {
    std::vector<std::string> unmapped;
    std::string reason;
    if (!tools::ReadProfileExport(path, {}, *report, unmapped, reason)) return false;
  } else {
    tools::RecordFile file;
    if (!tools::LoadRecord(path, console, *report, file, tools::DamagedRecord::kShow).loaded) return false;
  }
  qc::ReportProfile read;
  qc::ReadReportProfile(*report, 0, read);
  drop.depth = read.depth;
  drop.temperature = read.temperature;
  drop.probe = read.profile.probeCode;
  drop.latitude = read.profile.latitude;
  drop.longitude = read.profile.longitude;
  return !drop.depth.empty();
}

bool ReadDrop(const std::string& path, Drop& drop) {
  drop.name = path.substr(path.find_last_of('/') + 1);
  const std::string ext = Lower(path.substr(path.find_last_of('.') + 1));
  const bool read = ext == "edf" ? ReadEdf(path, drop)
                    : ext == "tsv" ? ReadTsv(path, drop)
                                   : ReadReport(path, drop);
  if (read && Run().fields && !std::isnan(drop.latitude) && !std::isnan(drop.longitude))
    drop.background = Run().fields->At(drop.latitude, drop.longitude);
  return read;
}

qc::Result CheckDrop(const Drop& drop) {
  qc::Profile p;
  p.depth = drop.depth;
  p.temperature = drop.temperature;
  p.probeCode = drop.probe;
  p.latitude = drop.latitude;
  p.longitude = drop.longitude;
  if (drop.background) p.background = &*drop.background;
  return qc::Check(p, Run().table);
}

bool Flagged(std::uint8_t flag) { return flag == qc::kProbablyBad || flag == qc::kBad || flag == qc::kMissing; }

std::string Fired(qc::TestSet tests) {
  std::string names;
  for (int k = 0; k < qc::kTestCount; ++k)
    if (k != static_cast<int>(QcTest::kSurfaceLayer) && (tests & qc::Bit(static_cast<QcTest>(k))))
      names += (names.empty() ? "" : ",") + std::string(qc::TestName(static_cast<QcTest>(k)));
  return names.empty() ? "-" : names;
}

bool IsClamp(double t) { return std::fabs(t + 2.53) < 0.005 || std::fabs(t - 35.5) < 0.005; }

// The real-drop figures.
// With `clean`, every file is a clean drop: no level below the surface layer
// may be flagged 3 or 4.
int CheckFiles(const std::vector<std::string>& files, bool clean) {
  std::printf("%-44s %6s %6s %9s %9s %7s %6s %6s %6s %5s  %s\n", "file", "levels", "clamps",
              "1st clamp", "1st bad", "above", "zeros", "-99", "clean>2", "flag", "tests");
  int faults = 0;
  for (const std::string& path : files) {
    Drop drop;
    if (!ReadDrop(path, drop)) {
      std::printf("%-44s unreadable\n", path.c_str());
      continue;
    }
    const qc::Result r = CheckDrop(drop);
    const std::size_t n = drop.depth.size();
    // The trailing run of 0.00: a zero tail when 20 levels or more.
    std::size_t zeroFrom = n;
    while (zeroFrom > 0 && drop.temperature[zeroFrom - 1] == 0.0) --zeroFrom;
    if (n - zeroFrom < 20) zeroFrom = n;
    std::size_t clamps = 0, clampsBad = 0, zeros = n - zeroFrom, zerosBad = 0, lost = 0,
                lostFlagged = 0, cleanSuspect = 0, firstClamp = n, firstBad = n;
    for (std::size_t i = 0; i < n; ++i) {
      const bool clamp = !std::isnan(drop.temperature[i]) && IsClamp(drop.temperature[i]);
      if (clamp) {
        ++clamps;
        clampsBad += r.flag[i] == qc::kBad;
        firstClamp = std::min(firstClamp, i);
      }
      if (i >= zeroFrom) zerosBad += r.flag[i] == qc::kBad;
      if (std::isnan(drop.temperature[i])) {
        ++lost;
        lostFlagged += r.flag[i] == qc::kMissing || r.flag[i] == qc::kBad;
      }
      if (r.flag[i] == qc::kBad) firstBad = std::min(firstBad, i);
      // A clean level: below the surface layer, before any clamp or zero tail.
      const bool faultRegion = i >= zeroFrom || (firstClamp < n && i >= firstClamp);
      if (!faultRegion && !std::isnan(drop.depth[i]) && drop.depth[i] >= 3.6 &&
          (r.flag[i] == qc::kProbablyBad || r.flag[i] == qc::kBad))
        ++cleanSuspect;
    }
    const double above = firstClamp < n && firstBad < n ? drop.depth[firstClamp] - drop.depth[firstBad] : kNaN;
    // A break is bad from at most 5 m above its first clamp, unless a fault
    // above it (a warm ramp, the probe on the floor, the sea floor, an
    // isothermal tail) ends the profile earlier.
    const qc::TestSet earlier = qc::Bit(QcTest::kWarmRamp) | qc::Bit(QcTest::kOnSeaFloor) |
                                qc::Bit(QcTest::kSeaFloor) | qc::Bit(QcTest::kSeaFloorHit) |
                                qc::Bit(QcTest::kIsothermal);
    const bool ok = clampsBad == clamps && zerosBad == zeros && lostFlagged == lost &&
                    (std::isnan(above) || above <= 5.0 || (r.endTests & earlier) != 0) &&
                    (!clean || cleanSuspect == 0);
    faults += !ok;
    char clampText[32], zeroText[32], lostText[32];
    std::snprintf(clampText, sizeof clampText, "%zu/%zu", clampsBad, clamps);
    std::snprintf(zeroText, sizeof zeroText, "%zu/%zu", zerosBad, zeros);
    std::snprintf(lostText, sizeof lostText, "%zu/%zu", lostFlagged, lost);
    std::printf("%-44s %6zu %6s %9.2f %9.2f %7.2f %6s %6s %6zu %5d  %s%s\n", drop.name.c_str(), n,
                clampText, firstClamp < n ? drop.depth[firstClamp] : kNaN,
                firstBad < n ? drop.depth[firstBad] : kNaN, above, zeroText, lostText, cleanSuspect,
                int{r.profileFlag}, Fired(r.profileTests).c_str(), ok ? "" : "  << FAILS");
    if (!drop.expert.empty()) {
      // Level by level against the expert's flags (3 and 4 reject).
      std::size_t tp = 0, fp = 0, fn = 0, tn = 0, firstExpert = n, firstOurs = n;
      for (std::size_t i = 0; i < n; ++i) {
        if (drop.depth[i] < 3.6) continue;
        const bool truth = drop.expert[i] == 3 || drop.expert[i] == 4;
        const bool ours = qc::IsRejected(r, i);
        tp += truth && ours, fp += !truth && ours, fn += truth && !ours, tn += !truth && !ours;
        if (truth) firstExpert = std::min(firstExpert, i);
        if (ours) firstOurs = std::min(firstOurs, i);
      }
      std::printf("    against the expert flags: TPR %.1f %%  FPR %.1f %%  (%zu/%zu rejected levels found, "
                  "%zu false);  first expert reject %.2f m, ours %.2f m\n",
                  tp + fn ? 100.0 * tp / (tp + fn) : 0.0, fp + tn ? 100.0 * fp / (fp + tn) : 0.0, tp,
                  tp + fn, fp, firstExpert < n ? drop.depth[firstExpert] : kNaN,
                  firstOurs < n ? drop.depth[firstOurs] : kNaN);
    }
  }
  std::printf("files failing the clamp, zero-tail, -99 or clean-level criteria: %d\n", faults);
  return faults == 0 ? 0 : 1;
}

// ---- injection -------------------------------------------------------------

enum Fault {
  kClampTail, kSpike, kStuckTail, kBottomHit, kLostSignal,
  kIsothermalTail, kMultiSpike, kRampClamp, kOnFloor, kOffset, kFaultCount
};
const char* kFaultNames[] = {"clamp tail",  "spike",        "stuck tail",  "bottom hit",
                             "lost signal", "isothermal",   "multi spike", "ramp+clamp",
                             "on floor",    "offset"};
// An offset of the whole drop is told by the climatology test, whose flag is
// 2 (differs from the climatology): for it a level counts as flagged from 2.
bool CountsFromTwo(int fault) { return fault == kOffset; }

struct Tally {
  std::size_t tp = 0, fn = 0, fp = 0, tn = 0;
  std::size_t profiles = 0, profilesFlagged = 0;
  std::vector<double> depthError;  // first flag below the surface minus the injected depth
  std::map<int, std::size_t> caughtBy;  // test -> injected levels it flagged
};

double Round2(double t) { return std::round(t * 100.0) / 100.0; }

// Injects `fault` at a random level of `drop`; the injected levels are
// marked in `injected`. False when the profile has no room for the fault.
bool Inject(Fault fault, std::mt19937_64& rng, Drop& drop, std::vector<bool>& injected) {
  const std::size_t n = drop.depth.size();
  std::size_t first = 0;
  while (first < n && !(drop.depth[first] >= 10.0)) ++first;
  if (n < first + 60) return false;
  // Room below the fault: 100 m and 20 levels for a stuck tail, 45 levels
  // for a bottom hit to be judged, 1 level for the rest.
  std::size_t last = n - 2;
  if (fault == kStuckTail || fault == kIsothermalTail || fault == kOnFloor) {
    while (last > first && (drop.depth[n - 1] - drop.depth[last] < 100.0 || n - last < 20)) --last;
  } else if (fault == kBottomHit) {
    last = n - 45;
  }
  if (last <= first + 22) return false;
  std::uniform_int_distribution<std::size_t> at(first + 22, last);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const std::size_t k = at(rng);
  auto& t = drop.temperature;
  switch (fault) {
    case kClampTail: {
      const double clamp = unit(rng) < 0.5 ? 35.5 : -2.53;
      const std::size_t transition = static_cast<std::size_t>(unit(rng) * 3);
      const double from = t[k - 1];
      for (std::size_t i = k; i < n; ++i) {
        const std::size_t step = i - k + 1;
        t[i] = step <= transition ? Round2(from + (clamp - from) * step / (transition + 1.0)) : clamp;
        injected[i] = true;
      }
      break;
    }
    case kSpike:
      t[k] = Round2(t[k] + (unit(rng) < 0.5 ? -1 : 1) * (2.5 + 5.5 * unit(rng)));
      injected[k] = true;
      break;
    case kStuckTail: {
      const double value = unit(rng) < 0.5 ? 0.0 : t[k];
      for (std::size_t i = k; i < n; ++i) t[i] = value, injected[i] = true;
      break;
    }
    case kBottomHit: {
      const double floor = t[k - 1];
      t[k] = Round2(floor + 0.2 + 0.3 * unit(rng));
      injected[k] = true;
      double drift = 0.0;
      for (std::size_t i = k + 1; i < n; ++i) {
        if (unit(rng) < 0.1) drift += unit(rng) < 0.5 ? -0.01 : 0.01;
        t[i] = Round2(floor + drift);
        injected[i] = true;
      }
      break;
    }
    case kLostSignal: {
      const double lost = unit(rng) < 0.5 ? kNaN : -99.0;
      for (std::size_t i = k; i < n; ++i) t[i] = lost, injected[i] = true;
      break;
    }
    case kIsothermalTail: {
      // One temperature within a hundredth from k down (the issue's
      // 15.00 +- 0.01 from 211 m), at the temperature the drop has there.
      const double value = Round2(t[k]);
      for (std::size_t i = k; i < n; ++i) {
        t[i] = value + (unit(rng) < 0.5 ? -0.01 : 0.01) * std::floor(unit(rng) * 2);
        injected[i] = true;
      }
      break;
    }
    case kMultiSpike: {
      const std::size_t width = 2 + static_cast<std::size_t>(unit(rng) * 4);  // 2..5 levels
      const double size = (unit(rng) < 0.5 ? -1 : 1) * (2.5 + 5.5 * unit(rng));
      for (std::size_t i = k; i < k + width && i < n - 1; ++i) {
        t[i] = Round2(t[i] + size);
        injected[i] = true;
      }
      break;
    }
    case kRampClamp: {
      // A warm rise of 1 to 4 C over 3 to 10 m, then the clamp.
      const double rise = 1.0 + 3.0 * unit(rng), over = 3.0 + 7.0 * unit(rng);
      const double from = t[k - 1], z0 = drop.depth[k - 1];
      std::size_t i = k;
      for (; i < n && drop.depth[i] - z0 <= over; ++i) {
        t[i] = Round2(from + rise * (drop.depth[i] - z0) / over);
        injected[i] = true;
      }
      for (; i < n; ++i) t[i] = 35.5, injected[i] = true;
      break;
    }
    case kOnFloor: {
      // The probe lies on a floor at the level's depth: one temperature,
      // drifting by hundredths, and the sea floor around there.
      const double floor = t[k - 1];
      double drift = 0.0;
      for (std::size_t i = k; i < n; ++i) {
        if (unit(rng) < 0.05) drift += unit(rng) < 0.5 ? -0.01 : 0.01;
        t[i] = Round2(floor + drift);
        injected[i] = true;
      }
      if (drop.background) {
        drop.background->seaFloorShallowest = std::max(0.0, drop.depth[k] - 10.0);
        drop.background->seaFloorDeepest = drop.depth[k] + 20.0;
      }
      break;
    }
    case kOffset: {
      const double offset = (unit(rng) < 0.5 ? -1 : 1) * (2.0 + 3.0 * unit(rng));
      for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(t[i])) continue;
        t[i] = Round2(t[i] + offset);
        injected[i] = true;
      }
      break;
    }
    case kFaultCount: break;
  }
  return true;
}

void Count(const qc::Result& r, const Drop& drop, const std::vector<bool>& injected, Tally& tally,
           std::vector<Tally>& perTest, bool fromTwo = false) {
  bool any = false;
  double firstInjected = kNaN, firstFlag = kNaN;
  for (std::size_t i = 0; i < r.flag.size(); ++i) {
    if (!(drop.depth[i] >= 3.6)) continue;
    const bool flagged = Flagged(r.flag[i]) || (fromTwo && r.flag[i] == qc::kProbablyGood);
    any = any || flagged;
    if (injected[i] && std::isnan(firstInjected)) firstInjected = drop.depth[i];
    if (flagged && std::isnan(firstFlag)) firstFlag = drop.depth[i];
    if (injected[i]) {
      flagged ? ++tally.tp : ++tally.fn;
    } else {
      flagged ? ++tally.fp : ++tally.tn;
    }
    for (int k = 0; k < qc::kTestCount; ++k) {
      const bool byTest = (r.tests[i] & qc::Bit(static_cast<QcTest>(k))) != 0;
      Tally& test = perTest[static_cast<std::size_t>(k)];
      if (injected[i]) {
        byTest ? ++test.tp : ++test.fn;
        if (byTest) ++tally.caughtBy[k];
      } else {
        byTest ? ++test.fp : ++test.tn;
      }
    }
  }
  ++tally.profiles;
  tally.profilesFlagged += any;
  if (!std::isnan(firstInjected) && !std::isnan(firstFlag))
    tally.depthError.push_back(firstFlag - firstInjected);
}

double Rate(std::size_t a, std::size_t b) { return a + b ? 100.0 * a / (a + b) : 0.0; }

std::string ErrorText(std::vector<double> e) {
  if (e.empty()) return "-";
  std::sort(e.begin(), e.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
  char text[96];
  std::snprintf(text, sizeof text, "median |e| %.2f m, 90%% %.2f m, worst %+.2f m", std::fabs(e[e.size() / 2]),
                std::fabs(e[e.size() * 9 / 10]), e.back());
  return text;
}

int InjectFaults(const std::vector<std::string>& files, int trials, std::uint64_t seed) {
  std::vector<Drop> clean;
  for (const std::string& path : files) {
    Drop drop;
    if (ReadDrop(path, drop)) clean.push_back(std::move(drop));
  }
  std::mt19937_64 rng(seed);
  std::vector<Tally> perTest(qc::kTestCount);
  // The clean profiles as they are: the false alarms per level and profile.
  Tally baseline;
  std::vector<Tally> baselineTests(qc::kTestCount);
  for (const Drop& drop : clean)
    Count(CheckDrop(drop), drop, std::vector<bool>(drop.depth.size(), false), baseline, baselineTests);
  std::printf("%zu clean profiles, %d trials per fault and profile, seed %llu\n", clean.size(), trials,
              static_cast<unsigned long long>(seed));
  std::printf("clean profiles as read: level FPR %.3f %% (%zu of %zu levels), profile FPR %.1f %% (%zu of %zu)\n",
              Rate(baseline.fp, baseline.tn), baseline.fp, baseline.fp + baseline.tn,
              100.0 * baseline.profilesFlagged / std::max<std::size_t>(1, baseline.profiles),
              baseline.profilesFlagged, baseline.profiles);
  std::printf("\n%-12s %8s %9s %9s %10s  %-48s %s\n", "fault", "profiles", "level TPR", "level FPR",
              "profile TPR", "depth error of the first flag", "caught by (share of injected levels)");
  Tally all;
  for (int f = 0; f < kFaultCount; ++f) {
    Tally tally;
    for (const Drop& drop : clean) {
      for (int trial = 0; trial < trials; ++trial) {
        Drop faulty = drop;
        std::vector<bool> injected(drop.depth.size(), false);
        if (!Inject(static_cast<Fault>(f), rng, faulty, injected)) break;
        Count(CheckDrop(faulty), faulty, injected, tally, perTest, CountsFromTwo(f));
      }
    }
    std::string caught;
    for (const auto& [test, levels] : tally.caughtBy) {
      char part[64];
      std::snprintf(part, sizeof part, "%s%s %.0f%%", caught.empty() ? "" : ", ",
                    qc::TestName(static_cast<QcTest>(test)), Rate(levels, tally.tp + tally.fn - levels));
      caught += part;
    }
    std::printf("%-12s %8zu %8.1f%% %8.3f%% %9.1f%%  %-48s %s\n", kFaultNames[f], tally.profiles,
                Rate(tally.tp, tally.fn), Rate(tally.fp, tally.tn),
                100.0 * tally.profilesFlagged / std::max<std::size_t>(1, tally.profiles),
                ErrorText(tally.depthError).c_str(), caught.c_str());
    all.tp += tally.tp, all.fn += tally.fn, all.fp += tally.fp, all.tn += tally.tn;
    all.profiles += tally.profiles, all.profilesFlagged += tally.profilesFlagged;
    all.depthError.insert(all.depthError.end(), tally.depthError.begin(), tally.depthError.end());
  }
  std::printf("%-12s %8zu %8.1f%% %8.3f%% %9.1f%%  %s\n", "overall", all.profiles, Rate(all.tp, all.fn),
              Rate(all.fp, all.tn), 100.0 * all.profilesFlagged / std::max<std::size_t>(1, all.profiles),
              ErrorText(all.depthError).c_str());
  std::printf("\nper test over every injected profile (levels below 3.6 m):\n%-17s %9s %9s %12s\n", "test",
              "TPR", "FPR", "clean FPR");
  for (int k = 0; k < qc::kTestCount; ++k) {
    if (k == static_cast<int>(QcTest::kSurfaceLayer)) continue;
    const Tally& t = perTest[static_cast<std::size_t>(k)];
    const Tally& b = baselineTests[static_cast<std::size_t>(k)];
    std::printf("%-17s %8.1f%% %8.3f%% %11.3f%%\n", qc::TestName(static_cast<QcTest>(k)), Rate(t.tp, t.fn),
                Rate(t.fp, t.tn), Rate(b.fp, b.tn));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || (args[0] != "check" && args[0] != "inject")) {
    std::fprintf(stderr, "usage: xbt_qc_measure check [--clean] FILE... | inject [--trials N] [--seed S] FILE...\n");
    return 2;
  }
  bool clean = false, baseline = false;
  int trials = 50;
  std::uint64_t seed = 20261216;
  std::string climatologyDir;
  std::vector<std::string> files;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--trials" && i + 1 < args.size()) trials = std::atoi(args[++i].c_str());
    else if (args[i] == "--seed" && i + 1 < args.size()) seed = std::strtoull(args[++i].c_str(), nullptr, 10);
    else if (args[i] == "--climatology" && i + 1 < args.size()) climatologyDir = args[++i];
    else if (args[i] == "--baseline") baseline = true;
    else if (args[i] == "--clean") clean = true;
    else files.push_back(args[i]);
  }
  for (const qc::Threshold& row : qc::DefaultThresholds())
    if (!baseline || IsBaselineTest(row.test)) Run().table.push_back(row);
  if (!climatologyDir.empty() && !baseline) {
    Run().fields = std::make_unique<climatology::BackgroundFields>();
    std::string reason;
    if (!Run().fields->Load(climatologyDir, reason)) {
      std::fprintf(stderr, "xbt_qc_measure: %s\n", reason.c_str());
      return 2;
    }
  }
  std::printf("quality control: %s\n", baseline ? "baseline (the tests before the background)"
                                     : Run().fields ? "every test, with the background"
                                                    : "every test, without a background");
  return args[0] == "check" ? CheckFiles(files, clean) : InjectFaults(files, trials, seed);
}
