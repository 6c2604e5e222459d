// A temperature section along a ship's track: temperature against the
// distance along the great-circle path through the drops in time order and
// depth, as bands of colour between isotherms with a colour bar, the
// isotherms drawn and labelled, the drops marked along the top (coloured by
// their QC outcome) with their launch times on a second axis, and the sea
// floor shaded where it is known. Only accepted levels enter it. Between two
// drops each depth is interpolated linearly in distance; where only one of
// them reaches a depth, its value holds for the half of the way nearer to
// it. The track's legs (track.h) are drawn side by side with a break
// between them, each drop given a strip of its own even on a leg of one.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "drop.h"
#include "xml_writer.h"

namespace xbt::views {

// The depth of the sea floor at a position (degrees north, east), metres
// positive down; NaN where unknown.
using SeaFloor = std::function<double(double latitude, double longitude)>;

struct SectionOptions {
  double width = 1000;
  double height = 600;
  // Where the sea floor comes from; none draws no sea floor.
  SeaFloor seaFloor;
  // Degrees between isotherms (and colour bands); 0 chooses about sixteen
  // over the temperatures of the section. Every second one is labelled.
  double isothermStep = 0;
  Markup markup = Markup::kXmlDocument;
};

struct Section {
  std::string svg;
  // The drops left out, by index with the reason in words.
  std::vector<std::pair<std::size_t, std::string>> left;
  int legs = 0;
};

// The section of `drops` (given in any order). With fewer than two drops to
// draw, the picture says so and holds what there is.
Section SectionSvg(const std::vector<Drop>& drops, const SectionOptions& options = {});

}  // namespace xbt::views
