// A cruise report: one self-contained HTML page (inline SVG and CSS, no
// script, nothing fetched) with the cruise summary (ships, dates, drops,
// probes, QC outcomes, usable depths), the map, the section, a table of the
// drops in time order (time, position, probe, usable depth, QC flag and the
// tests that fired, each row linking to the drop's profile further down the
// page) and every drop's profile with its flags. Readable at a laptop's
// width and printable.
#pragma once

#include <string>
#include <vector>

#include "drop.h"
#include "map.h"
#include "section.h"

namespace xbt::views {

struct ReportOptions {
  std::string title = "XBT cruise report";
  // What made the page, said at its foot ("xbt 1.0.0").
  std::string generator;
  SeaFloor seaFloor;
  const Coastlines* coastlines = nullptr;
  std::string coastlineSource;
  // Quality-control marks in the profiles.
  bool marks = true;
};

struct Report {
  std::string html;
  // Drops left out of the section or the map, by index with the reason.
  std::vector<std::pair<std::size_t, std::string>> left;
};

Report CruiseReportHtml(const std::vector<Drop>& drops, const ReportOptions& options = {});

}  // namespace xbt::views
