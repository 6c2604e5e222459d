#include "views/cruise_report.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "views/profile_plot.h"
#include "views/scale.h"
#include "views/track.h"

namespace xbt::views {

namespace {

// The page's style: one column up to 1200 px, pictures that shrink with the
// window, a table that wraps its cells, profiles in a grid; on paper every
// drop stays on one page and links show as plain text.
constexpr const char* kStyle = R"(
*{box-sizing:border-box}
body{font-family:sans-serif;margin:0;color:#1a1a1a;background:#fff;line-height:1.4}
main{max-width:1200px;margin:0 auto;padding:16px 24px}
h1{font-size:1.6em;margin:0.4em 0}
h2{font-size:1.25em;margin:1.4em 0 0.5em;border-bottom:1px solid #ccc}
h3{font-size:1.05em;margin:0.3em 0}
figure{margin:0}
svg{max-width:100%;height:auto;display:block}
dl.summary{display:grid;grid-template-columns:max-content 1fr;gap:2px 16px;margin:0}
dl.summary dt{font-weight:bold}
dl.summary dd{margin:0;overflow-wrap:anywhere}
table{border-collapse:collapse;width:100%;font-size:0.9em}
th,td{border:1px solid #ccc;padding:3px 6px;text-align:left;vertical-align:top;overflow-wrap:anywhere}
th{background:#f0f0f0}
td.number{text-align:right;white-space:nowrap}
.flag{display:inline-block;width:0.9em;height:0.9em;border:1px solid #333;vertical-align:middle;margin-right:4px}
.drops{display:grid;grid-template-columns:repeat(auto-fill,minmax(360px,1fr));gap:16px}
.drop{border:1px solid #ddd;padding:8px;break-inside:avoid}
.drop p{margin:0.2em 0;font-size:0.9em;overflow-wrap:anywhere}
ul.notes{font-size:0.9em}
footer{font-size:0.8em;color:#555;margin-top:2em}
@media print{main{max-width:none;padding:0}a{color:inherit;text-decoration:none}.drop{page-break-inside:avoid}h2{page-break-after:avoid}}
)";

std::string Joined(const std::set<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text.empty() ? "not given" : text;
}

std::string DepthText(const Drop& drop) {
  if (!std::isfinite(drop.usableDepth)) return "none";
  return Fixed(drop.usableDepth, 1) + (drop.byDepth ? " m" : " s");
}

std::string Anchor(std::size_t index) { return "drop-" + std::to_string(index + 1); }

void Fact(XmlWriter& html, const std::string& term, const std::string& value) {
  html.Open("dt").Text(term).Close();
  html.Open("dd").Text(value).Close();
}

}  // namespace

Report CruiseReportHtml(const std::vector<Drop>& drops, const ReportOptions& options) {
  Report report;
  const Track track = TrackOf(drops);
  // The drops in time order, then those the track could not place.
  std::vector<std::size_t> order;
  for (const TrackStop& stop : track.stops) order.push_back(stop.drop);
  for (const auto& [index, reason] : track.left) order.push_back(index);

  // ---- the summary
  std::set<std::string> ships, callSigns;
  std::map<std::string, std::size_t> probes, outcomes;
  std::vector<double> usable;
  for (const Drop& drop : drops) {
    if (!drop.meta.shipName.empty()) ships.insert(drop.meta.shipName);
    if (!drop.meta.callSign.empty()) callSigns.insert(drop.meta.callSign);
    ++probes[ProbeText(drop.meta)];
    ++outcomes[OutcomeName(drop.checked ? drop.profileFlag : -1)];
    if (std::isfinite(drop.usableDepth) && drop.byDepth) usable.push_back(drop.usableDepth);
  }
  std::sort(usable.begin(), usable.end());
  std::string dates = "not given";
  if (!track.stops.empty())
    dates = LaunchText(drops[track.stops.front().drop].meta) + " to " +
            LaunchText(drops[track.stops.back().drop].meta);
  const auto counted = [](const std::map<std::string, std::size_t>& counts) {
    std::string text;
    for (const auto& [name, count] : counts)
      text += (text.empty() ? "" : ", ") + name + ": " + std::to_string(count);
    return text;
  };
  std::string depths = "none";
  if (!usable.empty())
    depths = Fixed(usable.front(), 1) + " m to " + Fixed(usable.back(), 1) + " m, median " +
             Fixed(usable[usable.size() / 2], 1) + " m";

  SectionOptions sectionOptions;
  sectionOptions.seaFloor = options.seaFloor;
  sectionOptions.markup = Markup::kSvgFragment;
  const Section section = SectionSvg(drops, sectionOptions);
  MapOptions mapOptions;
  mapOptions.coastlines = options.coastlines;
  mapOptions.coastlineSource = options.coastlineSource;
  mapOptions.markup = Markup::kSvgFragment;
  const std::string map = MapSvg(drops, RegionOf(drops), mapOptions);
  report.left = section.left;

  XmlWriter html(Markup::kHtml);
  html.Inline("<!DOCTYPE html>\n");
  html.Open("html").Attribute("lang", "en");
  html.Open("head");
  html.Open("meta").Attribute("charset", "utf-8").Close();
  html.Open("meta").Attribute("name", "viewport");
  html.Attribute("content", "width=device-width, initial-scale=1").Close();
  const std::string title =
      options.title + (callSigns.empty() ? std::string() : ": " + Joined(callSigns));
  html.Open("title").Text(title).Close();
  html.Open("style").Inline(kStyle).Close();
  html.Close();  // head
  html.Open("body").Open("main");
  html.Open("h1").Text(title).Close();

  html.Open("section").Attribute("id", "summary");
  html.Open("h2").Text("Summary").Close();
  html.Open("dl").Attribute("class", "summary");
  Fact(html, "Ship", Joined(ships));
  Fact(html, "Call sign", Joined(callSigns));
  Fact(html, "Dates (UTC)", dates);
  Fact(html, "Drops", std::to_string(drops.size()) + " (" + std::to_string(track.stops.size()) +
                          " with position and time)");
  Fact(html, "Along the track", Fixed(track.stops.empty() ? 0.0 : track.stops.back().km, 0) +
                                    " km" +
                                    (track.legs > 1 ? " in " + std::to_string(track.legs) + " legs"
                                                    : std::string()));
  Fact(html, "Probes", counted(probes));
  Fact(html, "Quality control", counted(outcomes));
  Fact(html, "Usable depths", depths);
  html.Close();  // dl
  html.Close();  // section

  html.Open("section").Attribute("id", "map");
  html.Open("h2").Text("Map").Close();
  html.Open("figure").Inline(map).Close();
  html.Close();

  html.Open("section").Attribute("id", "section");
  html.Open("h2").Text("Temperature section").Close();
  html.Open("figure").Inline(section.svg).Close();
  if (!section.left.empty()) {
    html.Open("ul").Attribute("class", "notes");
    for (const auto& [index, reason] : section.left)
      html.Open("li").Text(drops[index].name + ": not in the section or on the track: " + reason).Close();
    html.Close();
  }
  html.Close();

  html.Open("section").Attribute("id", "drops");
  html.Open("h2").Text("Drops").Close();
  html.Open("table").Attribute("id", "drop-table");
  html.Open("thead").Open("tr");
  for (const char* heading : {"#", "Time (UTC)", "Position", "Probe", "Usable depth", "QC flag",
                              "Tests that fired", "Source"})
    html.Open("th").Attribute("scope", "col").Text(heading).Close();
  html.Close().Close();
  html.Open("tbody");
  for (std::size_t row = 0; row < order.size(); ++row) {
    const std::size_t i = order[row];
    const Drop& drop = drops[i];
    const int flag = drop.checked ? drop.profileFlag : -1;
    html.Open("tr").Attribute("class", "drop-row");
    html.Open("td").Attribute("class", "number");
    html.Open("a").Attribute("href", "#" + Anchor(i)).Text(std::to_string(row + 1)).Close();
    html.Close();
    html.Open("td").Text(LaunchText(drop.meta)).Close();
    html.Open("td").Text(PositionText(drop.meta)).Close();
    html.Open("td").Text(ProbeText(drop.meta)).Close();
    html.Open("td").Attribute("class", "number").Text(DepthText(drop)).Close();
    html.Open("td");
    html.Open("span").Attribute("class", "flag").Attribute("style",
                                                          std::string("background:") + OutcomeColour(flag));
    html.Close();
    html.Text(drop.checked ? std::to_string(drop.profileFlag) + " " + OutcomeName(flag)
                           : OutcomeName(flag));
    html.Close();
    html.Open("td").Text(drop.checked ? TestsText(drop.profileTests) : "").Close();
    html.Open("td").Text(drop.name).Close();
    html.Close();  // tr
  }
  html.Close().Close();  // tbody, table
  html.Close();          // section

  html.Open("section").Attribute("id", "profiles");
  html.Open("h2").Text("Profiles").Close();
  html.Open("div").Attribute("class", "drops");
  ProfilePlotOptions plot;
  plot.marks = options.marks;
  plot.width = 400;
  plot.height = 520;
  plot.markup = Markup::kSvgFragment;
  for (std::size_t row = 0; row < order.size(); ++row) {
    const std::size_t i = order[row];
    const Drop& drop = drops[i];
    html.Open("article").Attribute("class", "drop").Attribute("id", Anchor(i));
    html.Open("h3").Text(std::to_string(row + 1) + ". " +
                         (drop.meta.callSign.empty() ? "call sign missing" : drop.meta.callSign) +
                         ", " + LaunchText(drop.meta))
        .Close();
    html.Open("figure").Inline(ProfileSvg({&drop}, plot)).Close();
    html.Open("p").Text(drop.name + ": " + PositionText(drop.meta) + ", " + ProbeText(drop.meta))
        .Close();
    html.Open("p").Text(
        drop.checked ? "QC " + std::to_string(drop.profileFlag) + " " +
                           OutcomeName(drop.profileFlag) + ", usable to " + DepthText(drop) +
                           "; tests that fired: " + TestsText(drop.profileTests)
                     : "not checked");
    html.Close();
    html.Open("p").Open("a").Attribute("href", "#drop-table").Text("back to the table").Close();
    html.Close();
    html.Close();  // article
  }
  html.Close().Close();  // div, section

  html.Open("footer").Text("Made by " + (options.generator.empty() ? "xbt" : options.generator) +
                           "; distances along great circles; depths as the drops give them.")
      .Close();
  report.html = html.Finish();
  return report;
}

}  // namespace xbt::views
