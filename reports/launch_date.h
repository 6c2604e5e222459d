// Launch dates that no drop can have: a day its month does not have, or a day
// later than tomorrow (UTC), which no ship's clock runs ahead to.
#pragma once

#include <cstdint>
#include <string>

namespace xbt {

class XbtReport;

// Why the date year-month-day cannot be a launch's: "launch date 2023-02-30
// does not exist", "launch date 2068-03-01 lies in the future"; empty for a
// real date no later than the day after the UTC day of `now` (seconds since
// 1970-01-01), and for a date with a part missing (-1): a date a drop does
// not give is no impossible one.
std::string ImpossibleLaunchDate(int year, int month, int day, std::int64_t now);

// The same for the launch date of a report's header.
std::string ImpossibleLaunchDate(const XbtReport& report, std::int64_t now);

}  // namespace xbt
