#include "formats/netcdf/netcdf_reader.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "cast/report_cast.h"
#include "descriptors/raw_value.h"
#include "formats/netcdf/classic_extent.h"
#include "formats/netcdf/netcdf_file.h"
#include "formats/netcdf/netcdf_reading.h"

namespace xbt::netcdf {

namespace {


// ---- which layout -------------------------------------------------------------

enum class Layout { kCfRagged, kNceiOrthogonal, kMqnc, kImos, kWodRagged, kWodSingle, kNone };

Layout LayoutOf(const NetcdfFile& nc) {
  const auto has = [&](const char* name) { return nc.FindVariable(name) >= 0; };
  if (has("rowSize")) return Layout::kCfRagged;
  if (nc.TextAttribute(NC_GLOBAL, "ncei_template_version").find("Orthogonal") != std::string::npos &&
      has("z") && has("temperature"))
    return Layout::kNceiOrthogonal;
  if (has("z_row_size")) return Layout::kWodRagged;
  if (has("Depthpress") && has("Profparm")) return Layout::kMqnc;
  if (has("DEPTH") && has("TEMP")) return Layout::kImos;
  if (has("wod_unique_cast") && has("z")) return Layout::kWodSingle;
  return Layout::kNone;
}

// Why a classic file is not to be opened: a header that cannot be walked
// within the file's bytes (whose counts the library would take memory for),
// or data past its end. Empty for a whole file, and for other formats.
std::string ClassicTrouble(const ClassicExtent& extent, std::uint64_t size) {
  if (!extent.classic) return {};
  if (!extent.readable) return "a classic netCDF header that " + extent.reason;
  if (extent.leastSize > size)
    return "cut short: " + std::to_string(size) + " bytes where its header's offsets need " +
           std::to_string(extent.leastSize);
  return {};
}

ReadOutcome ReadOpen(NetcdfFile& nc, const CastSink& take, const NoteSink& notes) {
  reading::Source source{nc, take, notes, {}, false};
  switch (LayoutOf(nc)) {
    case Layout::kCfRagged: reading::ReadCfRagged(source); break;
    case Layout::kNceiOrthogonal: reading::ReadNceiOrthogonal(source); break;
    case Layout::kMqnc: reading::ReadMqnc(source); break;
    case Layout::kImos: reading::ReadImos(source); break;
    case Layout::kWodRagged: reading::ReadWod(source, true); break;
    case Layout::kWodSingle: reading::ReadWod(source, false); break;
    case Layout::kNone:
      source.Refuse(
          "netCDF file of no known layout (CF ragged profiles, NCEI orthogonal profile, MQNC, "
          "IMOS SOOP-XBT, WOD)");
      break;
  }
  return source.outcome;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The HDF5 library under netCDF-4 crashes on some damaged files (1.10.8
// frees a pointer it never allocated while it lists a group), inside
// nc_open, before any check of ours can run. A netCDF-4 file is therefore
// read first by `read` in a child process, within 2 GiB more memory than
// this one holds and a minute and a second a 10 MB: only a file the child
// read to its end is read here. Empty when it was, else why not.
std::string TryInChild(const std::function<void()>& read, std::uint64_t size) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return {};  // no child to try in: read as it comes
  if (pid == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) dup2(quiet, STDERR_FILENO);
    if (!kAddressSanitizer) {
      long pages = 0;
      if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
      }
      const rlim_t bytes = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                           (rlim_t{2} << 30);
      const rlimit memory{bytes, bytes};
      setrlimit(RLIMIT_AS, &memory);
    }
    // The alarm ends the child whatever handler the process had for it (a
    // fuzzing engine's catches SIGALRM for its own time-outs).
    signal(SIGALRM, SIG_DFL);
    alarm(static_cast<unsigned>(60 + size / 10'000'000));
    read();
    _exit(0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
    return "the netCDF library did not finish reading it in " +
           std::to_string(60 + size / 10'000'000) + " s";
  return "the netCDF library fails on it (" +
         (WIFSIGNALED(status) ? std::string(strsignal(WTERMSIG(status))) : "exit " + std::to_string(WEXITSTATUS(status))) +
         "): a damaged netCDF-4 file";
}

bool IsHdf5(const unsigned char* head, std::size_t size) {
  return size >= 8 && std::memcmp(head, "\x89HDF\r\n\x1a\n", 8) == 0;
}

ReadOutcome Refused(std::string reason) {
  ReadOutcome outcome;
  outcome.ok = false;
  outcome.reason = std::move(reason);
  return outcome;
}

// ---- the report of a cast -------------------------------------------------------

void SetRaw(Descriptor& element, long long raw) {
  if (raw < 0 || raw > 0xFFFFFFFFLL) return;
  element.SetUnsignedValue(static_cast<unsigned>(raw));
}

// A physical value back to the raw value the element stored.
void SetPhysical(Descriptor& element, double value) {
  if (!std::isfinite(value) || std::fabs(value) > 1e12) return;
  const double scaled = element.GetScale() > 0 ? value * std::pow(10.0, element.GetScale()) : value;
  SetRaw(element, std::llround(scaled) - element.GetReference());
}

void SetLaunch(XbtReport& report, const CastTime& time) {
  const std::optional<double> seconds = EpochSeconds(time);
  if (!seconds) return;
  const std::time_t t = static_cast<std::time_t>(std::floor(*seconds));
  CalendarTime parts{};
  if (gmtime_r(&t, &parts) == nullptr) return;
  report.SetDateTime(parts);
}

// The heading and speed stand in the report's list only for sub-category 2,
// after the current speed, as a record carries them.
void ListHeadingAndSpeed(XbtReport& report) {
  if (report.GetReportSubCategory() != 2) return;
  auto at = std::find(report.reportList.begin(), report.reportList.end(), &report.currentSpeed);
  if (at == report.reportList.end()) return;
  report.reportList.insert(at + 1, {&report.shipHeading, &report.shipSpeed});
}

FXY22042S SampleOf(double celsius) {
  FXY22042S sample;
  if (!std::isnan(celsius)) SetPhysical(sample, celsius);
  return sample;
}

// The report's profile from the levels, in the form of its type of data.
void FillProfile(XbtReport& report, const CastLevels& levels) {
  const int type = report.GetTypeOfData();
  for (std::size_t i = 0; i < levels.temperature.size(); ++i) {
    const FXY22042S sample = SampleOf(levels.temperature[i]);
    const double decoded = sample.IsSet() ? PhysicalValue(sample) : kMissingValue;
    if (type == 1) {
      report.samples.push_back(sample);
      report.sampleValues.push_back(decoded);
    } else if (type == 2) {
      report.levels.push_back(sample);
      report.levels.push_back(sample);
    } else if (type == 3) {
      report.inflectionsDone = true;
      const double depth = levels.depth[i];
      const bool deep = !std::isnan(depth) && depth >= 0 && depth <= 16382;
      report.inflections.push_back({deep ? static_cast<std::int32_t>(std::llround(depth)) : -1,
                                    static_cast<float>(decoded)});
    }
  }
}

// The report as its record reads back: packed and unpacked, so that what
// packing derives (the replication count) is there too. A report that packs
// to no record (an incomplete header) stays as it is.
void AsRecordReadsBack(XbtReport& report) {
  const int type = report.GetTypeOfData();
  if (type < 1 || type > 3) return;
  const PackedReport packed = report.Pack(type);
  if (packed.length == 0) return;
  const std::vector<std::uint8_t> bytes(packed.bytes, packed.bytes + packed.length);
  report.Unpack({packed.length, bytes.data()});
}

// A drop of our own layouts: every per-drop column back into its element.
void ReportOfOurs(const Cast& cast, XbtReport& report) {
  const CastMetadata& m = cast.meta;
  if (!m.callSign.empty()) report.SetCallSign(m.callSign.c_str());
  if (!m.shipName.empty()) report.SetShipName(m.shipName.c_str());
  if (m.uniqueTag) report.SetUniqueTag(*m.uniqueTag);
  SetLaunch(report, m.time);
  SetPhysical(report.latitude, m.latitude);
  SetPhysical(report.longitude, m.longitude);
  for (const ElementColumn& column : ElementColumns()) {
    const double value = column.get(m);
    if (column.identifier && !std::isnan(value))
      SetRaw(column.element(report), std::llround(value));
    else
      SetPhysical(column.element(report), value);
  }
  ListHeadingAndSpeed(report);
  FillProfile(report, cast.levels);
  AsRecordReadsBack(report);
}

// The first level whose depth is not the fall-rate depth of a sample taken
// every tenth of a second: k levels before the first file level stand the
// samples the file does not hold (the one at launch, for MQNC files). -1
// when the depths follow no such clock.
int SampleOffset(const XbtReport& report, const std::vector<double>& depths) {
  const InstrumentType row = report.GetInstrumentEntry(report.GetInstrumentType());
  if (row.code == -1 || row.fallRateA == -1.0 || row.fallRateB == -1.0 || depths.empty())
    return -1;
  for (int k = 0; k <= 1; ++k) {
    bool fits = true;
    for (std::size_t i = 0; i < depths.size() && fits; ++i) {
      const double t = static_cast<double>(i + static_cast<std::size_t>(k)) / 10.0;
      const double fallRate = row.fallRateA * t + row.fallRateB / 1000.0 * t * t;
      fits = !std::isnan(depths[i]) && std::fabs(fallRate - depths[i]) < 0.011;
    }
    if (fits) return k;
  }
  return -1;
}

// An expert-edited drop (MQNC, IMOS) whose depths are the fall-rate depths
// of its probe type at ten per second: the header, and those samples. False
// (the report untouched) for depths of another kind.
bool ReportOfEdited(const Cast& cast, XbtReport& report) {
  {
    XbtReport probe;
    if (cast.meta.probeCode >= 0) probe.SetInstrumentType(cast.meta.probeCode);
    if (SampleOffset(probe, cast.levels.depth) < 0) return false;
  }
  const CastMetadata& m = cast.meta;
  if (!m.callSign.empty()) report.SetCallSign(m.callSign.c_str());
  if (!m.shipName.empty()) report.SetShipName(m.shipName.c_str());
  if (m.time.HasDate() && m.time.HasTime() && m.time.year >= 1900) {
    CalendarTime when{};
    when.tm_year = m.time.year - 1900;
    when.tm_mon = m.time.month - 1;
    when.tm_mday = m.time.day;
    when.tm_hour = m.time.hour;
    when.tm_min = m.time.minute;
    report.SetDateTime(when);
  }
  double lon = m.longitude;
  if (!std::isnan(lon) && lon > 180.0) lon -= 360.0;  // stored as 0..360 east
  SetPhysical(report.latitude, m.latitude);  // a float of five decimals, rounded back to them
  SetPhysical(report.longitude, lon);
  if (m.probeCode >= 0) report.SetInstrumentType(m.probeCode);
  if (m.recorderCode >= 0) report.SetRecorderType(m.recorderCode);
  if (m.probeSerial >= 0 && m.probeSerial <= 0x7FFFFFFF)
    report.SetProbeSerialNumber(static_cast<int>(m.probeSerial));
  const int offset = SampleOffset(report, cast.levels.depth);
  report.SetTypeOfData(1);
  for (int k = 0; k < offset; ++k) {
    report.samples.emplace_back();
    report.sampleValues.push_back(kMissingValue);
  }
  FillProfile(report, cast.levels);
  AsRecordReadsBack(report);
  return true;
}

const char* LayoutName(const std::string& format) {
  for (const char* name : {"cf-ragged", "ncei-orthogonal", "mqnc", "imos-fv01", "wod-ragged", "wod-single"})
    if (format == name) return name;
  return "netcdf";
}

}  // namespace

bool IsNetcdfBytes(const unsigned char* head, std::size_t size) {
  if (size >= 4 && std::memcmp(head, "CDF", 3) == 0 && (head[3] == 1 || head[3] == 2 || head[3] == 5))
    return true;
  return size >= 8 && std::memcmp(head, "\x89HDF\r\n\x1a\n", 8) == 0;
}

bool IsNetcdfFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char head[8] = {};
  struct stat status {};
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  const ssize_t got = regular ? read(fd, head, sizeof head) : 0;
  close(fd);
  return got > 0 && IsNetcdfBytes(head, static_cast<std::size_t>(got));
}

std::string TroubleOpening(const std::string& path, const std::function<void()>& trial) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0) {
    const std::string reason = std::strerror(errno);
    if (fd >= 0) close(fd);
    return reason;
  }
  const std::uint64_t size = static_cast<std::uint64_t>(status.st_size);
  const ByteReader read = [fd](std::uint64_t offset, std::size_t n, unsigned char* into) {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t got = pread(fd, into + done, n - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      done += static_cast<std::size_t>(got);
    }
    return true;
  };
  const ClassicExtent extent = ClassicExtentOf(read, size);
  unsigned char head[8] = {};
  const bool hdf5 = read(0, sizeof head, head) && IsHdf5(head, sizeof head);
  close(fd);
  if (std::string trouble = ClassicTrouble(extent, size); !trouble.empty()) return trouble;
  if (hdf5 && trial) return TryInChild(trial, size);
  return {};
}

ReadOutcome ReadNetcdfCasts(const std::string& path, const CastSink& take, const NoteSink& notes) {
  if (!IsNetcdfFile(path)) return Refused("not a netCDF file");
  const auto readAll = [&](const CastSink& casts, const NoteSink& said) {
    NetcdfFile nc;
    if (!nc.Open(path)) return Refused(nc.error());
    return ReadOpen(nc, casts, said);
  };
  if (const std::string trouble = TroubleOpening(path, [&] { readAll({}, {}); }); !trouble.empty())
    return Refused(trouble);
  return readAll(take, notes);
}

ReadOutcome ReadNetcdfBytes(const void* bytes, std::size_t size, const CastSink& take,
                            const NoteSink& notes) {
  const auto* head = static_cast<const unsigned char*>(bytes);
  if (!IsNetcdfBytes(head, size)) return Refused("not a netCDF file");
  const ByteReader read = [head, size](std::uint64_t offset, std::size_t n, unsigned char* into) {
    if (offset > size || n > size - offset) return false;
    std::memcpy(into, head + offset, n);
    return true;
  };
  const ClassicExtent extent = ClassicExtentOf(read, size);
  if (const std::string trouble = ClassicTrouble(extent, size); !trouble.empty()) return Refused(trouble);
  const auto readAll = [&](const CastSink& casts, const NoteSink& said) {
    NetcdfFile nc;
    if (!nc.OpenMemory(bytes, size)) return Refused(nc.error());
    return ReadOpen(nc, casts, said);
  };
  if (IsHdf5(head, size))
    if (const std::string trouble = TryInChild([&] { readAll({}, {}); }, size); !trouble.empty())
      return Refused(trouble);
  return readAll(take, notes);
}

void ReportOfNetcdfCast(const Cast& cast, XbtReport& report, std::vector<std::string>& notes) {
  const bool ours = cast.format == "cf-ragged" || cast.format == "ncei-orthogonal";
  if (ours && cast.meta.typeOfData >= 1 && cast.meta.typeOfData <= 3) ReportOfOurs(cast, report);
  else if (!ReportOfEdited(cast, report)) ReportOfCast(cast, report, notes);
}

void ProfileOfNetcdfCast(Cast& cast, NetcdfProfile& profile, std::vector<std::string>& notes) {
  ReportOfNetcdfCast(cast, *profile.report, notes);
  profile.layout = LayoutName(cast.format);
  if (std::isfinite(cast.meta.time.second))
    profile.launchSecond = static_cast<int>(std::floor(cast.meta.time.second));
  profile.levels.depth = cast.levels.depth;
  profile.levels.temperature = cast.levels.temperature;
  profile.levels.soundSpeed = cast.levels.soundSpeed;
  if (const FlagColumn* flags = FindFlags(cast.levels, "temperature"))
    for (std::uint8_t flag : flags->values)
      profile.levels.flags.push_back(flag == kNoFlag || flag > 127 ? -1 : static_cast<signed char>(flag));
  for (const CodedValue& code : cast.meta.codes) profile.surfaceCodes.push_back({code.code, code.value});
  profile.history = cast.history;
  profile.comments = cast.meta.comments;
  profile.cast = std::move(cast);
}

bool ReadNetcdfProfiles(const std::string& path,
                        const std::function<bool(NetcdfProfile&)>& take, std::string& reason,
                        const NoteSink& notes) {
  const ReadOutcome outcome = ReadNetcdfCasts(
      path,
      [&](Cast& cast) {
        NetcdfProfile profile;
        std::vector<std::string> said;
        ProfileOfNetcdfCast(cast, profile, said);
        if (notes)
          for (const std::string& line : said) notes("warning: " + line);
        return take(profile);
      },
      notes);
  if (!outcome.ok) reason = outcome.reason;
  return outcome.ok;
}

}  // namespace xbt::netcdf
