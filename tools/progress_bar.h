// A progress bar for long runs, drawn on the diagnostic stream only when that
// stream is a terminal, so that logs and pipes never see it.
#pragma once

#include <chrono>
#include <cstddef>

#include "tools/command.h"

namespace xbt::tools {

class ProgressBar {
 public:
  // Draws nothing until the run has lasted `after`.
  ProgressBar(const Console& console, std::size_t total,
              std::chrono::milliseconds after = std::chrono::seconds(1));

  // `done` of the total are finished. Redraws at most ten times a second,
  // and always when the last one is done.
  void Update(std::size_t done);
  // Takes the bar off the line, so that a message can take its place; the
  // next Update draws it again.
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;

  const Console& console_;
  std::size_t total_;
  Clock::time_point start_;
  Clock::time_point drawn_{};
  std::chrono::milliseconds after_;
  std::size_t width_ = 0;  // characters on the line now
};

}  // namespace xbt::tools
