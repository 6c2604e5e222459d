#include "tools/progress_bar.h"

#include <ostream>
#include <string>

namespace xbt::tools {

namespace {

constexpr std::size_t kBarWidth = 30;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

}  // namespace

ProgressBar::ProgressBar(const Console& console, std::size_t total,
                         std::chrono::milliseconds after)
    : console_(console), total_(total), start_(Clock::now()), after_(after) {}

void ProgressBar::Update(std::size_t done) {
  if (!console_.errIsTerminal || total_ == 0) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < after_) return;
  if (done < total_ && width_ > 0 && now - drawn_ < kRedrawEvery) return;
  const std::size_t filled = kBarWidth * done / total_;
  const std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') +
                           "] " + std::to_string(done) + "/" + std::to_string(total_);
  console_.err << '\r' << line;
  if (line.size() < width_) console_.err << std::string(width_ - line.size(), ' ');
  console_.err.flush();
  width_ = line.size();
  drawn_ = now;
}

void ProgressBar::Clear() {
  if (width_ == 0) return;
  console_.err << '\r' << std::string(width_, ' ') << '\r';
  console_.err.flush();
  width_ = 0;
}

}  // namespace xbt::tools
