// The derived forms of a profile: the running-median series over the samples,
// the one-metre series interpolated from it, the last usable depth, and the
// trimming of out-of-range tails from the samples.
//
// A missing sample (an unreadable line, or a reading outside the element's
// range) is no temperature: it takes no part in any window, level or step,
// and the samples around it keep their times and depths. The filtered value
// of a missing sample is missing (-9999.0), whatever its window holds, so a
// gap lends no temperature from its edges; so is a one-metre level that lies
// next to one. Temperatures of 35.5 degrees or more never
// occur in the sea; they are what a broken wire looks like, so the filter
// drops them from the end of its series and the end detection steps over them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "descriptors/raw_value.h"
#include "reports/xbt_report.h"

namespace xbt {

namespace {

constexpr float kMissing = static_cast<float>(kMissingValue);
constexpr float kHotLimit = 35.5f;    // at or above: not a sea temperature
constexpr float kColdLimit = -2.5f;   // below: not a sea temperature
constexpr int kWidestHalfWindow = 5;  // the median runs over 11 samples

// A sample stored as missing: its raw value is all ones.
bool IsMissingSample(const Descriptor& sample) { return sample.GetRaw() == -1; }

// Half-width of the median window at sample p: as wide as fits between the
// first and the last sample, from 5 down to 1.
int HalfWindowAt(int p, int last) {
  for (int h = kWidestHalfWindow; h > 1; --h)
    if (p - h >= 0 && p + h <= last) return h;
  return 1;
}

// Appends the level for temperature t: hundredths rounded half away from
// zero; a temperature outside the element's range, the missing one included,
// is stored as missing.
void AppendLevel(std::vector<FXY22042S>& levels, float t) {
  FXY22042S& level = levels.emplace_back();
  level.SetValue(RawNearest(t, level));
}

// The values of the median window in ascending order, kept up to date as
// the window moves: each step adds the samples that enter it and takes out
// those that leave, so no window is sorted from scratch. The middle is the
// value that MedianOf's descending sort would put at index count / 2: the
// middle of an odd count, the lower of the two middles of an even one. Slots
// past the count hold infinity, which no sample value reaches, so that every
// step runs the same fixed loops without branching on the data.
class SortedWindow {
 public:
  SortedWindow() { values_.fill(std::numeric_limits<float>::infinity()); }

  void Add(float t) {
    const std::size_t at = CountBelow(t);
    for (std::size_t i = kSlots - 1; i > 0; --i)
      values_[i] = i > at ? values_[i - 1] : values_[i];
    values_[at] = t;
    ++count_;
  }
  // Takes out one value equal to t, which the window holds.
  void Take(float t) {
    const std::size_t at = CountBelow(t);
    for (std::size_t i = 0; i < kSlots; ++i) values_[i] = i >= at ? values_[i + 1] : values_[i];
    --count_;
  }
  // Takes out one value equal to `out` and adds `in`: as Take then Add, in
  // one pass.
  void Replace(float out, float in) {
    if (in == out) return;  // the same value leaves and enters
    const std::size_t gone = CountBelow(out);                    // where `out` stands
    const std::size_t at = CountBelow(in) - (out < in ? 1 : 0);  // where `in` goes
    std::array<float, kSlots> moved;
    for (std::size_t j = 0; j < kSlots; ++j) {
      // Slots j and j - 1 of the window without `out`.
      const float here = values_[j < gone ? j : j + 1];
      const std::size_t b = j == 0 ? 0 : j - 1;
      const float before = values_[b < gone ? b : b + 1];
      moved[j] = j < at ? here : (j == at ? in : before);
    }
    std::copy(moved.begin(), moved.end(), values_.begin());
  }
  float Middle() const { return values_[(count_ - 1) / 2]; }

 private:
  // The widest window: a step that moves the whole window replaces one value.
  static constexpr std::size_t kSlots = 2 * kWidestHalfWindow + 1;

  std::size_t CountBelow(float t) const {
    std::size_t below = 0;
    for (std::size_t j = 0; j < kSlots; ++j) below += values_[j] < t ? 1 : 0;
    return below;
  }

  // One slot more than the window uses, infinite for good.
  std::array<float, kSlots + 1> values_;
  std::size_t count_ = 0;
};

// The median window by counts, for samples that all share one definition
// and whose raw values lie in the element's range or are missing: a sample's
// temperature only grows with its raw value, so the middle raw value of a
// window is that of its middle temperature. Each step counts the samples that
// enter and leave, and the middle moves from where it was by as many raw
// values as it changed, so no window is sorted at all. Missing samples are
// counted under the highest key, above every present one, and the middle is
// taken among the present samples alone.
class CountingWindow {
 public:
  static constexpr int kMissingKey = 4095;  // the missing raw value
  static constexpr int kKeys = kMissingKey + 1;

  void Add(int key) {
    ++counts_[static_cast<std::size_t>(key)];
    ++count_;
    if (key < middle_) ++below_;
  }
  void Take(int key) {
    --counts_[static_cast<std::size_t>(key)];
    --count_;
    if (key < middle_) --below_;
  }
  // Takes out one value with key `out` and adds one with key `in`, as Take
  // then Add.
  void Replace(int out, int in) {
    if (in == out) return;
    --counts_[static_cast<std::size_t>(out)];
    ++counts_[static_cast<std::size_t>(in)];
    below_ += (in < middle_ ? 1 : 0) - (out < middle_ ? 1 : 0);
  }
  // Present samples in the window.
  int Present() const { return count_ - counts_[kMissingKey]; }
  // The key of the present value at rank (present - 1) / 2 in ascending
  // order, as SortedWindow::Middle; the window holds a present sample.
  int Middle() {
    const int rank = (Present() - 1) / 2;
    while (below_ > rank) below_ -= counts_[static_cast<std::size_t>(--middle_)];
    while (below_ + counts_[static_cast<std::size_t>(middle_)] <= rank)
      below_ += counts_[static_cast<std::size_t>(middle_++)];
    return middle_;
  }

 private:
  std::array<int, kKeys> counts_{};
  int count_ = 0;
  int middle_ = 0;  // the key of the middle value
  int below_ = 0;   // values in the window with a smaller key
};

// The counting keys of the samples: the raw values, with the missing one
// last. False when some sample has another definition or a raw value
// outside the element's range that is not the missing one.
bool CountingKeys(const std::vector<FXY22042S>& samples, std::vector<int>& keys) {
  if (samples.empty()) return false;
  const FXY22042S& first = samples.front();
  if (first.GetMinimum() < 0 || first.GetMaximum() >= CountingWindow::kMissingKey) return false;
  keys.resize(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const FXY22042S& sample = samples[i];
    if (sample.GetReference() != first.GetReference() || sample.GetScale() != first.GetScale())
      return false;
    const std::int32_t raw = sample.GetRaw();
    if (IsMissingSample(sample))
      keys[i] = CountingWindow::kMissingKey;
    else if (raw >= 0 && raw < CountingWindow::kMissingKey)
      keys[i] = raw;
    else
      return false;
  }
  return true;
}

}  // namespace

void XbtReport::FilterProfile() {
  filtered.clear();
  const int count = GetSampleCount();

  // The window of sample p holds samples p - h ... p + h.
  const int last = count - 1;
  if (last > 1) filtered.reserve(static_cast<std::size_t>(last - 1));
  std::vector<int> keys;
  if (CountingKeys(samples, keys)) {
    // The temperature of a key, as the samples with that key give it; the
    // middle often stays on one key from step to step.
    int lastKey = -1;
    float lastTemperature = 0.0f;
    auto temperatureOf = [&](int key) {
      if (key != lastKey) {
        lastKey = key;
        lastTemperature = PhysicalValueOf(key, samples.front());
      }
      return lastTemperature;
    };
    CountingWindow window;
    int first = 0;  // the first sample in the window
    int end = 0;    // one past the last sample in the window
    // Past the first full window, up to the last one, the window moves by
    // one sample a step: one sample leaves it and one enters.
    const int fullUntil = last - kWidestHalfWindow;  // the last p with a full window
    for (int p = 1; p < last; ++p) {
      if (p > kWidestHalfWindow && p <= fullUntil) {
        window.Replace(keys[static_cast<std::size_t>(first++)],
                       keys[static_cast<std::size_t>(end++)]);
      } else {
        const int h = HalfWindowAt(p, last);
        for (; end <= p + h; ++end) window.Add(keys[static_cast<std::size_t>(end)]);
        for (; first < p - h; ++first) window.Take(keys[static_cast<std::size_t>(first)]);
      }
      const bool missing = keys[static_cast<std::size_t>(p)] == CountingWindow::kMissingKey;
      filtered.push_back(missing ? kMissing : temperatureOf(window.Middle()));
    }
  } else {
    // The temperature of every sample, missing ones included as kMissing;
    // those never enter the window.
    std::vector<float> temperatures(samples.size());
    for (int i = 0; i < count; ++i)
      temperatures[static_cast<std::size_t>(i)] = GetSampleTemperature(i);
    const auto present = [&](int i) {
      return !IsMissingSample(samples[static_cast<std::size_t>(i)]);
    };
    const auto at = [&](int i) { return temperatures[static_cast<std::size_t>(i)]; };
    SortedWindow window;
    int first = 0;
    int end = 0;
    for (int p = 1; p < last; ++p) {
      const int h = HalfWindowAt(p, last);
      for (; end <= p + h && first < p - h; ++first, ++end) {
        if (present(first) && present(end))
          window.Replace(at(first), at(end));
        else if (present(first))
          window.Take(at(first));
        else if (present(end))
          window.Add(at(end));
      }
      for (; end <= p + h; ++end)
        if (present(end)) window.Add(at(end));
      for (; first < p - h; ++first)
        if (present(first)) window.Take(at(first));
      filtered.push_back(present(p) ? window.Middle() : kMissing);
    }
  }

  // Drop the hot tail, and missing values at the end; the first two values
  // always stay.
  std::size_t keep = filtered.size();
  while (keep > 2 && (filtered[keep - 1] >= kHotLimit || filtered[keep - 1] == kMissing)) --keep;
  filtered.resize(keep);
  filterDone = true;
}

float XbtReport::MedianOf(const std::vector<float>& values) {
  if (values.empty()) return kMissing;
  std::vector<float> sorted = values;
  // Descending exchange sort: a window holds at most 11 values.
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i)
    for (std::size_t j = i + 1; j < sorted.size(); ++j)
      if (sorted[j] > sorted[i]) std::swap(sorted[i], sorted[j]);
  return sorted[sorted.size() / 2];
}

bool XbtReport::BuildLevels() {
  FilterProfile();
  std::vector<float> temperatures;
  return BuildLevelsFromFiltered(temperatures);
}

// The one-metre series from the filtered series as it stands. A depth
// without a temperature gives a missing level where a deeper one has a
// temperature (a gap of missing samples) and ends the series otherwise (the
// end of the filtered series).
bool XbtReport::BuildLevelsFromFiltered(std::vector<float>& temperatures) {
  if (GetSampleCount() <= 1) return false;
  TemperaturesAtDepths(1, GetFilteredMaxDepth() - 1, temperatures);
  std::size_t count = temperatures.size();
  while (count > 0 && temperatures[count - 1] == kMissing) --count;
  levels.reserve(levels.size() + count);
  for (std::size_t i = 0; i < count; ++i) AppendLevel(levels, temperatures[i]);
  levelsBuilt = true;
  return true;
}

void XbtReport::AddLevel(float temperature) {
  AppendLevel(levels, temperature);
  levelsBuilt = true;
}

void XbtReport::ClearLevels() {
  levels.clear();
  levelsBuilt = false;
}

float XbtReport::GetLevelTemperature(int n) const {
  if (n < 1 || n > GetLevelCount()) return kMissing;
  const FXY22042S& level = levels[static_cast<std::size_t>(n) - 1];
  return IsMissingSample(level) ? kMissing : PhysicalValue(level);
}

int XbtReport::GetLevelCount() const { return static_cast<int>(levels.size()); }

bool XbtReport::AreLevelsBuilt() const { return levelsBuilt; }

// Walks up from the deepest level to the first one that lies less than 0.1
// above the level over it and not 0.2 or more below it: the end of the
// profile before its final spike or drop. Missing levels are stepped over: a
// level is compared with the nearest level above it that has a temperature,
// and without such a step the end is the deepest level with a temperature.
int XbtReport::FindProfileEnd() {
  std::vector<float> temperatures;
  return FindProfileEndFrom(false, temperatures);
}

int XbtReport::FindProfileEndFrom(bool filterIsCurrent, std::vector<float>& temperatures) {
  profileEnd = -1;
  if (!levelsBuilt) {
    if (!filterIsCurrent) FilterProfile();
    BuildLevelsFromFiltered(temperatures);
  }
  // The nearest level at or above n with a temperature; 0 when there is none.
  const auto present = [this](int n) {
    while (n >= 1 && GetLevelTemperature(n) == kMissing) --n;
    return n;
  };
  int n = present(GetLevelCount());
  profileEnd = n;
  while (n >= 1) {
    const int m = present(n - 1);
    const float above = GetLevelTemperature(m);
    if (m >= 1 && above != kHotLimit) {
      const auto d = static_cast<float>(static_cast<double>(GetLevelTemperature(n)) - above);
      if (d > -0.2 && d < 0.1) {
        profileEnd = n;
        profileEndFound = true;
        break;
      }
    }
    n = m;
  }
  return profileEnd;
}

int XbtReport::GetProfileEnd() const { return profileEnd; }

void XbtReport::SetProfileEnd(int depth) { profileEnd = depth; }

bool XbtReport::IsProfileEndFound() const { return profileEndFound; }

// Cuts the samples at the first place where a sample and the one a second
// later are both out of range, then drops out-of-range samples from the end.
// A missing sample counts as a hot one: a broken wire reads above the
// element's range. Sample 0 always stays.
void XbtReport::TrimProfile() {
  if (GetSampleCount() <= 0) return;
  SetTypeOfData(1);

  const auto hot = [this](int i) {
    return IsMissingSample(samples[static_cast<std::size_t>(i)]) ||
           GetSampleTemperature(i) >= kHotLimit;
  };
  const auto cold = [this](int i) {
    return !IsMissingSample(samples[static_cast<std::size_t>(i)]) &&
           GetSampleTemperature(i) < kColdLimit;
  };
  const int count = GetSampleCount();
  for (int i = 0; i < count - 11; ++i) {
    if ((hot(i) && hot(i + 10)) || (cold(i) && cold(i + 10))) {
      samples.erase(samples.begin() + i, samples.end());
      break;
    }
  }

  int keep = GetSampleCount();
  while (keep > 1 && (hot(keep - 1) || cold(keep - 1))) --keep;
  samples.erase(samples.begin() + keep, samples.end());
}

}  // namespace xbt
