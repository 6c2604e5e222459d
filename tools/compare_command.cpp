// xbt compare: silent when two records hold the same elements and samples;
// otherwise each difference with both values, the first 20 and a count.
#include <CLI/CLI.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tools/command.h"
#include "tools/drop_input.h"
#include "tools/report_view.h"

namespace xbt::tools {

namespace {

constexpr int kShown = 20;

struct CompareOptions {
  std::string first;
  std::string second;
  ProfileOptions conversion;
};

class Differences {
 public:
  void Add(const std::string& what, const std::string& a, const std::string& b) {
    if (a == b) return;
    if (count_ < kShown) text_ += what + ": " + a + " | " + b + "\n";
    ++count_;
  }
  int Count() const { return count_; }
  std::string Text() const {
    if (count_ <= kShown) return text_;
    return text_ + "... and " + std::to_string(count_ - kShown) + " more differences\n";
  }

 private:
  int count_ = 0;
  std::string text_;
};

using Values = std::vector<std::pair<std::string, std::string>>;

Values ElementValues(const XbtReport& report) {
  Values values;
  for (const ElementView& view : ElementsOf(report)) values.emplace_back(view.key, ValueText(view));
  return values;
}

const std::string* Find(const Values& values, const std::string& key) {
  for (const auto& [name, value] : values)
    if (name == key) return &value;
  return nullptr;
}

std::string Cell(const std::optional<long long>& hundredths) {
  return hundredths ? HundredthsText(*hundredths) : std::string("missing");
}

std::string Temperature(const std::optional<long long>& hundredths) {
  return hundredths ? HundredthsText(*hundredths) + " C" : std::string("missing");
}

std::string Entry(const ProfileView& profile, std::size_t i) {
  return Cell(profile.depthCm[i]) + " m " + Cell(profile.temperatureCentidegrees[i]) + " C";
}

void CompareReports(XbtReport& a, XbtReport& b, Differences& differences) {
  const Values first = ElementValues(a);
  const Values second = ElementValues(b);
  // The heading and speed stand only in records of report sub-category 2.
  const std::string absent = "absent";
  for (const auto& [key, value] : first) {
    const std::string* other = Find(second, key);
    differences.Add(key, value, other ? *other : absent);
  }
  for (const auto& [key, value] : second)
    if (Find(first, key) == nullptr) differences.Add(key, absent, value);

  const ProfileView p = ProfileOf(a);
  const ProfileView q = ProfileOf(b);
  const std::size_t n = p.depthCm.size();
  const std::size_t m = q.depthCm.size();
  differences.Add("profile", std::to_string(n) + " " + p.form, std::to_string(m) + " " + q.form);
  const char* form = p.type == q.type ? p.form : "entries";
  // The depths of samples follow from the instrument type: samples of two
  // different instruments (told once, among the elements) are compared by
  // their stored temperatures alone.
  const bool temperaturesAlone =
      p.type == 1 && q.type == 1 && a.GetInstrumentType() != b.GetInstrumentType();
  for (std::size_t i = 0; i < n && i < m; ++i) {
    const std::string what = std::string(form) + " " + std::to_string(i);
    if (temperaturesAlone)
      differences.Add(what, Temperature(p.temperatureCentidegrees[i]),
                      Temperature(q.temperatureCentidegrees[i]));
    else
      differences.Add(what, Entry(p, i), Entry(q, i));
  }
}

int Compare(const CompareOptions& options, Console& console) {
  std::unique_ptr<XbtReport> a;
  std::unique_ptr<XbtReport> b;
  RecordFile fileA;
  RecordFile fileB;
  const LoadedRecord first =
      LoadDrop(options.first, options.conversion, console, a, fileA, DamagedRecord::kShow);
  const LoadedRecord second =
      LoadDrop(options.second, options.conversion, console, b, fileB, DamagedRecord::kShow);
  const int status = Worse(first.status, second.status);
  if (!first.loaded || !second.loaded) return status;
  Differences differences;
  CompareReports(*a, *b, differences);
  console.out << differences.Text();
  return Worse(status, differences.Count() == 0 ? kExitOk : kExitFailed);
}

void AddCompareCommand(CLI::App& app, Action& chosen) {
  auto options = std::make_shared<CompareOptions>();
  CLI::App* command = app.add_subcommand(
      "compare", "Compare two records element by element and sample by sample.");
  command->add_option("A", options->first, "first record or export")->required();
  command->add_option("B", options->second, "second record or export")->required();
  AddProfileOptions(*command, options->conversion);
  command->callback([options, &chosen] {
    chosen = [options](Console& console) { return Compare(*options, console); };
  });
}

const CommandRegistration kRegistration{40, AddCompareCommand};

}  // namespace

}  // namespace xbt::tools
