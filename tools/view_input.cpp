#include "tools/view_input.h"

#include "tools/background_source.h"
#include "tools/drop_input.h"
#include "tools/output_file.h"

namespace xbt::tools {

namespace {

// Within a hundredth of a degree: the record's resolution.
constexpr double kThinningTolerance = 0.01;

}  // namespace

views::Drop ViewOf(const Drop& drop, bool runQc) {
  if (drop.ownReport) return views::DropOfReport(drop.report, drop.name, runQc, RunBackgroundOf);
  return views::DropOfCast(*drop.cast, drop.report, drop.name, runQc, RunBackgroundOf);
}

int ReadViewDrops(const std::vector<std::string>& files, const ProfileOptions& options,
                  bool noQc, bool thin, Console& console, std::vector<views::Drop>& drops) {
  int status = kExitOk;
  for (const std::string& file : files)
    status = Worse(status, ForEachDrop(file, options, console, DamagedRecord::kShow,
                                       [&](const Drop& drop) {
                                         drops.push_back(ViewOf(drop, !noQc));
                                         if (thin) views::ThinLevels(drops.back(), kThinningTolerance);
                                         return kExitOk;
                                       }));
  return status;
}

int WriteWhole(const std::string& output, const std::string& text,
               const std::vector<std::string>& inputs, Console& console) {
  if (const std::string input = InputAt(output, inputs); !input.empty()) {
    console.Complain(output, "is the input " + input + ", not written over");
    return kExitTrouble;
  }
  std::string reason;
  AtomicOutput file(output);
  if (!file.Open(reason) || !file.Write(text.data(), text.size(), reason) || !file.Commit(reason)) {
    console.Complain(output, reason);
    return kExitTrouble;
  }
  return kExitOk;
}

}  // namespace xbt::tools
