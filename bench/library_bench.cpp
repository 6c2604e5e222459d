// Benchmarks of the library paths the converter takes for every file
// (reading a profile file, filling a report, the unique tag with its
// inflection selection, packing) and of the BATHY encoder.
//
//   xbt_library_bench [--benchmark_filter=...]
//
// DeepBlue20000/QualityControl times the quality control of one profile.
// DeepBlue20000/Convert is the named case: a 20,000-sample Deep Blue profile
// filled, tagged (the tag runs the whole inflection selection) and packed, as
// the converter's report stage does it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/profiles.h"
#include "converter/mk21_reader.h"
#include "converter/run.h"
#include "qc/quality_control.h"
#include "reports/xbt_report.h"

namespace xbt::bench {
namespace {

void ReadProfile(benchmark::State& state, const char* name) {
  const std::filesystem::path path = std::filesystem::path(XBT_EXAMPLES_DIR) / name;
  RunOptions options;
  options.FourDigits = true;
  Mk21Reader reader(options, nullptr);
  for (auto _ : state) {
    if (!ReadProfileFile(path, reader)) state.SkipWithError("cannot read the example");
    benchmark::DoNotOptimize(reader.File().fileTemperatures.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK_CAPTURE(ReadProfile, DB_00101, "DB_00101.prf");
BENCHMARK_CAPTURE(ReadProfile, T5_00104, "T5_00104.prf");
BENCHMARK_CAPTURE(ReadProfile, T7_00102, "T7_00102.prf");

// Fill, tag and pack a fresh report, as the report stage does for each file.
void Convert(benchmark::State& state, std::vector<float> (*profile)()) {
  const std::vector<float> samples = profile();
  for (auto _ : state) {
    XbtReport report;
    FillReport(report, kDeepBlue, samples);
    bool ok = false;
    report.SetUniqueTag(report.ComputeUniqueTag(&ok));
    const PackedReport record = report.Pack(1);
    benchmark::DoNotOptimize(record.bytes);
  }
}
BENCHMARK_CAPTURE(Convert, DeepBlue20000, DeepBlue20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, Zigzag20000, Zigzag20000)->Unit(benchmark::kMillisecond);

void Fill(benchmark::State& state) {
  const std::vector<float> samples = DeepBlue20000();
  for (auto _ : state) {
    XbtReport report;
    FillReport(report, kDeepBlue, samples);
    benchmark::DoNotOptimize(report.samples.data());
  }
}
BENCHMARK(Fill)->Name("DeepBlue20000/Fill")->Unit(benchmark::kMillisecond);

// The inflection selection alone on a fresh report (filter, levels, end of
// profile and the attempts); filling the report is not timed.
void Select(benchmark::State& state) {
  const std::vector<float> samples = DeepBlue20000();
  for (auto _ : state) {
    state.PauseTiming();
    auto report = std::make_unique<XbtReport>();
    FillReport(*report, kDeepBlue, samples);
    state.ResumeTiming();
    benchmark::DoNotOptimize(report->ComputeInflectionPoints());
    state.PauseTiming();
    report.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(Select)->Name("DeepBlue20000/InflectionSelection")->Unit(benchmark::kMillisecond);

// The running median alone, as the tag's selection runs it once per file.
void Filter(benchmark::State& state) {
  XbtReport report;
  FillReport(report, kDeepBlue, DeepBlue20000());
  for (auto _ : state) {
    report.FilterProfile();
    benchmark::DoNotOptimize(report.filtered.data());
  }
}
BENCHMARK(Filter)->Name("DeepBlue20000/Filter")->Unit(benchmark::kMillisecond);

void Pack(benchmark::State& state) {
  XbtReport report;
  FillReport(report, kDeepBlue, DeepBlue20000());
  for (auto _ : state) benchmark::DoNotOptimize(report.Pack(1).bytes);
}
BENCHMARK(Pack)->Name("DeepBlue20000/Pack")->Unit(benchmark::kMillisecond);

void Bathy(benchmark::State& state, int selection) {
  XbtReport report;
  FillReport(report, kDeepBlue, DeepBlue20000());
  report.ComputeInflectionPoints();
  report.FindProfileEnd();
  for (auto _ : state) benchmark::DoNotOptimize(report.EncodeBathy(selection));
}
BENCHMARK_CAPTURE(Bathy, EveryTwoMetres, 1);
BENCHMARK_CAPTURE(Bathy, InflectionPoints, 2);

// Quality control of the 20,000 samples: every test over the profile as
// read (QualityControl), and with reading the samples and their depths from
// the report (QualityControlOfReport). Both must stay under a millisecond.
void QualityControl(benchmark::State& state) {
  auto report = std::make_unique<XbtReport>();
  FillReport(*report, kDeepBlue, DeepBlue20000());
  qc::ReportProfile profile;
  qc::ReadReportProfile(*report, 0, profile);
  for (auto _ : state) {
    const qc::Result result = qc::Check(profile.profile);
    benchmark::DoNotOptimize(result.flag.data());
  }
}
BENCHMARK(QualityControl)->Name("DeepBlue20000/QualityControl")->Unit(benchmark::kMicrosecond);

void QualityControlOfReport(benchmark::State& state) {
  auto report = std::make_unique<XbtReport>();
  FillReport(*report, kDeepBlue, DeepBlue20000());
  for (auto _ : state) {
    const qc::Result result = qc::CheckReport(*report, 0, nullptr);
    benchmark::DoNotOptimize(result.flag.data());
  }
}
BENCHMARK(QualityControlOfReport)
    ->Name("DeepBlue20000/QualityControlOfReport")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace xbt::bench

BENCHMARK_MAIN();
