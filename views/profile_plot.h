// Profiles as SVG pictures: temperature across the top, depth increasing
// downward (elapsed time when no drop has a usable fall rate). One drop, or
// several overlaid in the colours of views/scale.h with a legend naming each
// by call sign, launch time and probe. The axes cover the accepted levels;
// rejected levels are drawn in their own style but widen an axis by no more
// than a margin, and what lies beyond is cut at the plot's edge.
#pragma once

#include <string>
#include <vector>

#include "drop.h"
#include "xml_writer.h"

namespace xbt::views {

struct ProfilePlotOptions {
  // Quality control drawn: rejected levels in their own style and the end of
  // the usable profile. Without, every level is drawn as accepted.
  bool marks = true;
  // The picture's size, in pixels; the plot area follows from it.
  double width = 640;
  double height = 800;
  Markup markup = Markup::kXmlDocument;
};

// The margin by which rejected levels may widen an axis beyond the accepted
// range: this share of that range, and at least the floor.
inline constexpr double kRejectedMarginShare = 0.1;
inline constexpr double kRejectedMarginDegrees = 1.0;
inline constexpr double kRejectedMarginMetres = 20.0;

// The picture of `drops` (one or more; none gives an empty plot). Each
// drop's accepted levels are one path of class "profile", its rejected
// levels one of class "qc-rejected", its inflection points circles of class
// "inflections". Drops without depths are left out (and named in the
// legend) when others have them.
std::string ProfileSvg(const std::vector<const Drop*>& drops,
                       const ProfilePlotOptions& options = {});

}  // namespace xbt::views
