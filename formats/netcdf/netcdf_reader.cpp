#include "formats/netcdf/netcdf_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

#include "descriptors/raw_value.h"
#include "formats/netcdf/netcdf_file.h"

namespace xbt::netcdf {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Drops whose per-drop values are read at a time, and the most levels a drop
// may have (a record holds far fewer): a file that declares more is refused
// rather than read into memory.
constexpr std::size_t kDropBlock = 1024;
constexpr std::size_t kMaxLevels = 1 << 22;

// A value the file marks as missing: its _FillValue, the library's default
// fill, or NaN.
bool IsFill(double value, double fill) {
  return std::isnan(value) || value == fill || std::fabs(value) >= 9.9e36;
}

std::string Trimmed(std::string text) {
  const auto end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  std::size_t first = 0;
  while (first < text.size() && text[first] == ' ') ++first;
  return text.substr(first);
}

// The decimal a single-precision value was written from (its shortest
// form): 0.67f reads as 0.67, not 0.6700000166893005.
double AsWritten(float value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  *end = '\0';
  return std::strtod(text, nullptr);
}

// ---- the file's size against its header (classic formats) -----------------
//
// The library reads a classic file cut short as zeros without complaint, so
// the size its header declares is worked out here from the header's own
// contents: the encoded header (magic, record count, dimension, attribute and
// variable lists), the fixed variables, and the records, each padded to four
// bytes. A writer may leave free space after the header, so this is the
// least size a whole file has.

std::size_t Padded(std::size_t n) { return (n + 3) / 4 * 4; }

std::size_t TypeSize(nc_type type) {
  std::size_t size = 0;
  return nc_inq_type(NC_GLOBAL, type, nullptr, &size) == NC_NOERR ? size : 1;
}

struct ClassicSizes {
  std::size_t count;   // bytes of a count or length: 4, or 8 in the 64-bit data format
  std::size_t offset;  // bytes of a variable's start offset: 4 classic, 8 otherwise
};

std::size_t NameBytes(const ClassicSizes& z, const char* name) {
  return z.count + Padded(std::strlen(name));
}

std::size_t AttributeListBytes(int id, int var, int count, const ClassicSizes& z) {
  std::size_t bytes = 4 + z.count;
  for (int a = 0; a < count; ++a) {
    char name[NC_MAX_NAME + 1] = {};
    nc_type type = NC_NAT;
    std::size_t length = 0;
    nc_inq_attname(id, var, a, name);
    nc_inq_att(id, var, name, &type, &length);
    bytes += NameBytes(z, name) + 4 + z.count + Padded(length * TypeSize(type));
  }
  return bytes;
}

// The least size of a whole classic file; 0 for another format.
std::size_t DeclaredClassicSize(NetcdfFile& nc) {
  const int format = nc.Format();
  ClassicSizes z{4, 8};
  if (format == NC_FORMAT_CLASSIC) z = {4, 4};
  else if (format == NC_FORMAT_64BIT_DATA) z = {8, 8};
  else if (format != NC_FORMAT_64BIT_OFFSET) return 0;
  const int id = nc.id();
  int dims = 0, vars = 0, attributes = 0, unlimited = -1;
  if (nc_inq(id, &dims, &vars, &attributes, &unlimited) != NC_NOERR) return 0;
  std::size_t header = 4 + z.count + 4 + z.count;
  std::vector<std::size_t> lengths(static_cast<std::size_t>(dims));
  for (int d = 0; d < dims; ++d) {
    char name[NC_MAX_NAME + 1] = {};
    nc_inq_dim(id, d, name, &lengths[static_cast<std::size_t>(d)]);
    header += NameBytes(z, name) + z.count;
  }
  header += AttributeListBytes(id, NC_GLOBAL, attributes, z);
  header += 4 + z.count;
  std::size_t fixed = 0;
  std::size_t record = 0;
  int recordVariables = 0;
  std::size_t lastRecordVariable = 0;
  for (int v = 0; v < vars; ++v) {
    char name[NC_MAX_NAME + 1] = {};
    nc_type type = NC_NAT;
    int rank = 0;
    int dimIds[NC_MAX_VAR_DIMS] = {};
    int varAttributes = 0;
    nc_inq_var(id, v, name, &type, &rank, dimIds, &varAttributes);
    header += NameBytes(z, name) + z.count + z.count * static_cast<std::size_t>(rank) +
              AttributeListBytes(id, v, varAttributes, z) + 4 + z.count + z.offset;
    bool isRecord = false;
    std::size_t size = TypeSize(type);
    for (int r = 0; r < rank; ++r) {
      if (dimIds[r] == unlimited && r == 0) isRecord = true;
      else size *= lengths[static_cast<std::size_t>(dimIds[r])];
    }
    if (isRecord) {
      ++recordVariables;
      lastRecordVariable = size;
      record += Padded(size);
    } else {
      fixed += Padded(size);
    }
  }
  // A file whose only record variable is narrower than four bytes packs its
  // records without padding.
  if (recordVariables == 1) record = lastRecordVariable;
  const std::size_t records = unlimited >= 0 ? lengths[static_cast<std::size_t>(unlimited)] : 0;
  return header + fixed + records * record;
}

std::size_t FileSize(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? static_cast<std::size_t>(status.st_size) : 0;
}

// ---- reading helpers --------------------------------------------------------

// The whole of a numeric variable of `count` values; fill values become NaN.
std::vector<double> Numbers(NetcdfFile& nc, int var, std::size_t first, std::size_t count) {
  std::vector<double> values(count, kNaN);
  if (var < 0 || count == 0) return values;
  const double fill = nc.NumberAttribute(var, "_FillValue", NC_FILL_DOUBLE);
  const std::size_t rank = nc.Dimensions(var).size();
  std::vector<std::size_t> start(rank, 0), counts(rank, 1);
  if (rank > 0) {
    start[0] = first;
    counts[0] = count;
  }
  if (!nc.Get(var, start, counts, values.data())) return std::vector<double>(count, kNaN);
  const bool single = nc.Type(var) == NC_FLOAT;
  for (double& v : values) {
    if (IsFill(v, fill)) v = kNaN;
    else if (single) v = AsWritten(static_cast<float>(v));
  }
  return values;
}

// Row `row` of a character variable (rows, length) as text, trimmed.
std::string TextRow(NetcdfFile& nc, int var, std::size_t row) {
  if (var < 0) return {};
  const std::vector<int> dims = nc.Dimensions(var);
  if (dims.empty()) return {};
  const std::size_t length = nc.DimensionLength(dims.back());
  std::string text(length, '\0');
  std::vector<std::size_t> start(dims.size(), 0), count(dims.size(), 1);
  if (dims.size() > 1) start[0] = row;
  count.back() = length;
  if (length == 0 || !nc.Get(var, start, count, text.data())) return {};
  return Trimmed(text);
}

void SetRaw(Descriptor& element, long long raw) {
  if (raw < 0 || raw > 0xFFFFFFFFLL) return;
  element.SetUnsignedValue(static_cast<unsigned>(raw));
}

// A physical value back to the raw value the element stored.
void SetPhysical(Descriptor& element, double value) {
  if (std::isnan(value)) return;
  const double scaled = element.GetScale() > 0 ? value * std::pow(10.0, element.GetScale()) : value;
  SetRaw(element, std::llround(scaled) - element.GetReference());
}

// The second within its minute of a launch time in seconds since 1970.
std::optional<int> SecondOf(double seconds) {
  if (std::isnan(seconds) || std::fabs(seconds) > 1e12) return std::nullopt;
  const long long whole = std::llround(seconds);
  return static_cast<int>(((whole % 60) + 60) % 60);
}

void SetLaunch(XbtReport& report, double seconds) {
  if (std::isnan(seconds) || std::fabs(seconds) > 1e12) return;
  const std::time_t t = static_cast<std::time_t>(std::llround(seconds));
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
void FillProfile(XbtReport& report, const Levels& levels) {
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

// ---- our layouts --------------------------------------------------------------

struct ProfileColumns {
  std::vector<double> time, lat, lon;
  std::vector<std::vector<double>> elements;
};

// The per-drop columns of drops first .. first + count - 1.
ProfileColumns ReadProfileColumns(NetcdfFile& nc, std::size_t first, std::size_t count) {
  ProfileColumns c;
  c.time = Numbers(nc, nc.FindVariable("time"), first, count);
  c.lat = Numbers(nc, nc.FindVariable("lat"), first, count);
  c.lon = Numbers(nc, nc.FindVariable("lon"), first, count);
  for (const ElementColumn& column : ElementColumns())
    c.elements.push_back(Numbers(nc, nc.FindVariable(column.name), first, count));
  return c;
}

// Drop `p` of the file, whose columns `c` begin at drop `first`.
void FillHeader(NetcdfFile& nc, const ProfileColumns& c, std::size_t first, std::size_t p,
                XbtReport& report) {
  const std::string callSign = TextRow(nc, nc.FindVariable("call_sign"), p);
  if (!callSign.empty()) report.SetCallSign(callSign.c_str());
  const std::string shipName = TextRow(nc, nc.FindVariable("ship_name"), p);
  if (!shipName.empty()) report.SetShipName(shipName.c_str());
  const std::string id = TextRow(nc, nc.FindVariable("profile_id"), p);
  char* end = nullptr;
  const unsigned long tag = std::strtoul(id.c_str(), &end, 16);
  if (id.size() == 8 && end != nullptr && *end == '\0') report.SetUniqueTag(static_cast<std::uint32_t>(tag));
  const std::size_t i = p - first;
  SetLaunch(report, c.time[i]);
  SetPhysical(report.latitude, c.lat[i]);
  SetPhysical(report.longitude, c.lon[i]);
  std::size_t k = 0;
  for (const ElementColumn& column : ElementColumns()) {
    const double value = c.elements[k++][i];
    if (column.identifier && !std::isnan(value))
      SetRaw(column.element(report), std::llround(value));
    else
      SetPhysical(column.element(report), value);
  }
  ListHeadingAndSpeed(report);
}

bool ReadRagged(NetcdfFile& nc, const std::function<bool(NetcdfProfile&)>& take,
                std::string& reason) {
  const int rowSizeVar = nc.FindVariable("rowSize");
  const std::vector<int> dims = nc.Dimensions(rowSizeVar);
  const int obsDim = nc.FindDimension(nc.TextAttribute(rowSizeVar, "sample_dimension").c_str());
  if (dims.size() != 1 || obsDim < 0) {
    reason = "rowSize names no sample dimension";
    return false;
  }
  const std::size_t profiles = nc.DimensionLength(dims[0]);
  const std::size_t obs = nc.DimensionLength(obsDim);
  std::vector<double> rows;
  ProfileColumns columns;
  std::size_t first = 0;
  const int depth = nc.FindVariable("depth");
  const int temperature = nc.FindVariable("temperature");
  const int flags = nc.FindVariable("temperature_qc");
  if (temperature < 0) {
    reason = "no temperature variable";
    return false;
  }
  std::size_t offset = 0;
  for (std::size_t p = 0; p < profiles; ++p) {
    if (p == first + rows.size()) {  // the next block of drops
      first = p;
      const std::size_t count = std::min(kDropBlock, profiles - p);
      rows = Numbers(nc, rowSizeVar, first, count);
      columns = ReadProfileColumns(nc, first, count);
    }
    const double row = rows[p - first];
    if (std::isnan(row) || row < 0 || row > static_cast<double>(obs - offset) || row > static_cast<double>(kMaxLevels)) {
      reason = "rowSize of profile " + std::to_string(p) + " runs past the levels";
      return false;
    }
    const auto n = static_cast<std::size_t>(row);
    NetcdfProfile profile;
    profile.layout = "cf-ragged";
    FillHeader(nc, columns, first, p, *profile.report);
    profile.launchSecond = SecondOf(columns.time[p - first]);
    profile.levels.depth = Numbers(nc, depth, offset, n);
    profile.levels.temperature = Numbers(nc, temperature, offset, n);
    for (double f : Numbers(nc, flags, offset, n))
      profile.levels.flags.push_back(std::isnan(f) ? -1 : static_cast<signed char>(f));
    if (!nc.ok()) {
      reason = nc.error();
      return false;
    }
    FillProfile(*profile.report, profile.levels);
    AsRecordReadsBack(*profile.report);
    offset += n;
    if (!take(profile)) break;
  }
  return true;
}

bool ReadOrthogonal(NetcdfFile& nc, const std::function<bool(NetcdfProfile&)>& take,
                    std::string& reason) {
  const int z = nc.FindVariable("z");
  const int temperature = nc.FindVariable("temperature");
  const std::vector<int> dims = nc.Dimensions(temperature);
  if (z < 0 || dims.size() != 2) {
    reason = "no temperature(profile, z)";
    return false;
  }
  const std::size_t profiles = nc.DimensionLength(dims[0]);
  const std::size_t levels = nc.DimensionLength(dims[1]);
  if (levels > kMaxLevels || profiles > kDropBlock) {
    reason = "more levels or drops than the archive layout holds";
    return false;
  }
  const ProfileColumns columns = ReadProfileColumns(nc, 0, profiles);
  const std::vector<double> depths = Numbers(nc, z, 0, levels);
  const int flags = nc.FindVariable("temperature_qc");
  for (std::size_t p = 0; p < profiles; ++p) {
    NetcdfProfile profile;
    profile.layout = "ncei-orthogonal";
    FillHeader(nc, columns, 0, p, *profile.report);
    profile.launchSecond = SecondOf(columns.time[p]);
    profile.levels.depth = depths;
    std::vector<double> row(levels, kNaN), flagRow(levels, kNaN);
    const double fill = nc.NumberAttribute(temperature, "_FillValue", NC_FILL_DOUBLE);
    if (levels > 0) nc.Get(temperature, {p, 0}, {1, levels}, row.data());
    if (levels > 0 && flags >= 0) nc.Get(flags, {p, 0}, {1, levels}, flagRow.data());
    for (double& t : row)
      if (IsFill(t, fill)) t = kNaN;
    profile.levels.temperature = row;
    for (double f : flagRow)
      profile.levels.flags.push_back(std::isnan(f) ? -1 : static_cast<signed char>(f));
    if (!nc.ok()) {
      reason = nc.error();
      return false;
    }
    FillProfile(*profile.report, profile.levels);
    AsRecordReadsBack(*profile.report);
    if (!take(profile)) break;
  }
  return true;
}

// ---- MQNC -----------------------------------------------------------------------

// The count a "Single" variable holds, kept within `limit`.
std::size_t CountOf(NetcdfFile& nc, const char* name, std::size_t limit) {
  const std::vector<double> value = Numbers(nc, nc.FindVariable(name), 0, 1);
  if (std::isnan(value[0]) || value[0] < 0) return 0;
  return std::min(limit, static_cast<std::size_t>(value[0]));
}

std::size_t DimensionOf(NetcdfFile& nc, const char* name) {
  const int dim = nc.FindDimension(name);
  return dim < 0 ? 0 : nc.DimensionLength(dim);
}

// The value of surface code `code`; empty when absent.
std::string Surface(const std::vector<SurfaceCode>& codes, const char* code) {
  for (const SurfaceCode& entry : codes)
    if (entry.code == code) return entry.value;
  return {};
}

long long Integer(const std::string& text, long long fallback) {
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  return !text.empty() && end != nullptr && *end == '\0' ? value : fallback;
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

bool ReadMqnc(NetcdfFile& nc, const std::function<bool(NetcdfProfile&)>& take,
              std::string& reason) {
  NetcdfProfile profile;
  profile.layout = "mqnc";
  XbtReport& report = *profile.report;
  // Surface codes and history records: the counts the file declares, within
  // its dimensions.
  const std::size_t codes = CountOf(nc, "Nsurfc", DimensionOf(nc, "Nsurfc"));
  for (std::size_t i = 0; i < codes; ++i) {
    SurfaceCode entry{TextRow(nc, nc.FindVariable("SRFC_Code"), i),
                      TextRow(nc, nc.FindVariable("SRFC_Parm"), i)};
    if (!entry.code.empty()) profile.surfaceCodes.push_back(entry);
  }
  const std::size_t histories = CountOf(nc, "Num_Hists", DimensionOf(nc, "Num_Hists"));
  const std::vector<double> auxDepth = Numbers(nc, nc.FindVariable("Aux_ID"), 0, histories);
  const std::vector<double> severity = Numbers(nc, nc.FindVariable("Flag_severity"), 0, histories);
  for (std::size_t i = 0; i < histories; ++i) {
    HistoryEntry h;
    h.institution = TextRow(nc, nc.FindVariable("Ident_Code"), i);
    h.software = TextRow(nc, nc.FindVariable("PRC_Code"), i);
    h.version = TextRow(nc, nc.FindVariable("Version"), i);
    h.date = TextRow(nc, nc.FindVariable("PRC_Date"), i);
    h.action = TextRow(nc, nc.FindVariable("Act_Code"), i);
    h.parameter = TextRow(nc, nc.FindVariable("Act_Parm"), i);
    h.depth = auxDepth[i];
    h.previousValue = TextRow(nc, nc.FindVariable("Previous_Val"), i);
    h.flag = std::isnan(severity[i]) ? 0 : static_cast<int>(severity[i]);
    profile.history.push_back(h);
  }
  for (const char* name : {"PreDropComments", "PostDropComments"})
    if (std::string text = TextRow(nc, nc.FindVariable(name), 0); !text.empty())
      profile.comments.push_back(name + std::string(": ") + text);

  // Header: call sign, ship, date and time, position, probe and recorder.
  const std::string callSign = Surface(profile.surfaceCodes, "GCLL");
  if (!callSign.empty()) report.SetCallSign(callSign.c_str());
  const std::string ship = Surface(profile.surfaceCodes, "SHP#");
  if (!ship.empty()) report.SetShipName(ship.c_str());
  const double date = Numbers(nc, nc.FindVariable("woce_date"), 0, 1)[0];
  const double clock = Numbers(nc, nc.FindVariable("woce_time"), 0, 1)[0];
  if (!std::isnan(date) && !std::isnan(clock) && date > 0 && clock >= 0) {
    const auto d = static_cast<long long>(date);
    const auto t = static_cast<long long>(clock);
    CalendarTime when{};
    when.tm_year = static_cast<int>(d / 10000 - 1900);
    when.tm_mon = static_cast<int>(d / 100 % 100 - 1);
    when.tm_mday = static_cast<int>(d % 100);
    when.tm_hour = static_cast<int>(t / 10000);
    when.tm_min = static_cast<int>(t / 100 % 100);
    report.SetDateTime(when);
    profile.launchSecond = static_cast<int>(t % 100);  // woce_time is hhmmss
  }
  const double lat = Numbers(nc, nc.FindVariable("latitude"), 0, 1)[0];
  double lon = Numbers(nc, nc.FindVariable("longitude"), 0, 1)[0];
  if (!std::isnan(lon) && lon > 180.0) lon -= 360.0;  // stored as 0..360 east
  SetPhysical(report.latitude, lat);  // a float of five decimals, rounded back to them
  SetPhysical(report.longitude, lon);
  if (const long long probe = Integer(Surface(profile.surfaceCodes, "PEQ$"), -1); probe >= 0)
    report.SetInstrumentType(static_cast<int>(probe));
  if (const long long recorder = Integer(Surface(profile.surfaceCodes, "RCT$"), -1); recorder >= 0)
    report.SetRecorderType(static_cast<int>(recorder));
  if (const long long serial = Integer(Surface(profile.surfaceCodes, "SER#"), -1); serial >= 0)
    report.SetProbeSerialNumber(static_cast<int>(serial));

  // The temperature profile: the first profile whose type is TEMP.
  const int depthVar = nc.FindVariable("Depthpress");
  const int temperatureVar = nc.FindVariable("Profparm");
  const int flagVar = nc.FindVariable("ProfQP");
  const std::size_t profiles = DimensionOf(nc, "N_Prof");
  const std::size_t depthLength = std::min(DimensionOf(nc, "depth"), kMaxLevels);
  std::size_t p = 0;
  while (p < profiles && TextRow(nc, nc.FindVariable("Prof_Type"), p).rfind("TEMP", 0) != 0) ++p;
  if (p < profiles) {
    const std::vector<double> declared = Numbers(nc, nc.FindVariable("No_Depths"), p, 1);
    const std::size_t n = std::isnan(declared[0]) || declared[0] < 0
                              ? depthLength
                              : std::min(depthLength, static_cast<std::size_t>(declared[0]));
    std::vector<double> depths(n, kNaN);
    if (n > 0 && nc.Dimensions(depthVar).size() == 2) nc.Get(depthVar, {p, 0}, {1, n}, depths.data());
    const double depthFill = nc.NumberAttribute(depthVar, "_FillValue", -99.99);
    for (double& d : depths) d = IsFill(d, depthFill) ? kNaN : AsWritten(static_cast<float>(d));
    profile.levels.depth = depths;
    std::vector<double> temperature(n, kNaN);
    std::vector<char> flags(n, ' ');
    if (n > 0) {
      const std::vector<int> tdims = nc.Dimensions(temperatureVar);
      const std::vector<int> fdims = nc.Dimensions(flagVar);
      // Profparm(N_Prof, time, depth, latitude, longitude) and ProfQP with a
      // String_1 after them: one time, latitude and longitude each.
      if (tdims.size() == 5) nc.Get(temperatureVar, {p, 0, 0, 0, 0}, {1, 1, n, 1, 1}, temperature.data());
      if (fdims.size() == 6) nc.Get(flagVar, {p, 0, 0, 0, 0, 0}, {1, 1, n, 1, 1, 1}, flags.data());
    }
    const double fill = nc.NumberAttribute(temperatureVar, "_FillValue", -99.99);
    for (std::size_t i = 0; i < n; ++i) {
      // 99.99 marks a value the expert removed; its flag says why.
      const double t = temperature[i];
      const bool removed = IsFill(t, fill) || std::fabs(t - 99.99) < 0.005 ||
                           std::fabs(t - fill) < 0.005;
      profile.levels.temperature.push_back(removed ? kNaN : AsWritten(static_cast<float>(t)));
      profile.levels.flags.push_back(flags[i] >= '0' && flags[i] <= '9'
                                         ? static_cast<signed char>(flags[i] - '0')
                                         : static_cast<signed char>(-1));
    }
    const int offset = SampleOffset(report, profile.levels.depth);
    if (offset >= 0) {
      report.SetTypeOfData(1);
      for (int k = 0; k < offset; ++k) {
        report.samples.emplace_back();
        report.sampleValues.push_back(kMissingValue);
      }
      FillProfile(report, profile.levels);
      AsRecordReadsBack(report);
    }
  }
  if (!nc.ok()) {
    reason = nc.error();
    return false;
  }
  take(profile);
  return true;
}

}  // namespace

bool IsNetcdfFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char head[8] = {};
  struct stat status {};
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  const ssize_t got = regular ? read(fd, head, sizeof head) : 0;
  close(fd);
  if (got >= 4 && std::memcmp(head, "CDF", 3) == 0 && (head[3] == 1 || head[3] == 2 || head[3] == 5))
    return true;
  return got == 8 && std::memcmp(head, "\x89HDF\r\n\x1a\n", 8) == 0;
}

bool ReadNetcdfProfiles(const std::string& path,
                        const std::function<bool(NetcdfProfile&)>& take, std::string& reason) {
  if (!IsNetcdfFile(path)) {
    reason = "not a netCDF file";
    return false;
  }
  NetcdfFile nc;
  if (!nc.Open(path)) {
    reason = nc.error();
    return false;
  }
  if (const std::size_t least = DeclaredClassicSize(nc); least > FileSize(path)) {
    reason = "cut short: " + std::to_string(FileSize(path)) + " bytes where its header declares " +
             std::to_string(least);
    return false;
  }
  if (nc.FindVariable("rowSize") >= 0) return ReadRagged(nc, take, reason);
  if (nc.TextAttribute(NC_GLOBAL, "ncei_template_version").find("Orthogonal") != std::string::npos)
    return ReadOrthogonal(nc, take, reason);
  if (nc.FindVariable("Depthpress") >= 0 && nc.FindVariable("Profparm") >= 0)
    return ReadMqnc(nc, take, reason);
  reason = "netCDF file of no known layout (CF ragged profiles, NCEI orthogonal profile, MQNC)";
  return false;
}

}  // namespace xbt::netcdf
