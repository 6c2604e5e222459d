// Messages read, written again and read again, group by group: every value a
// group can carry comes back through decode -> encode -> decode, and where the
// code form cannot carry a value exactly, a second pass changes nothing more.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "reports/xbt_report.h"
#include "tests/bathy/bathy_testing.h"

namespace xbt {
namespace {

using testing::ExpectSameElements;
using testing::kReferenceYear;

// A message of every group, the worked example's by default; a table case
// replaces the group it is about.
struct Message {
  std::string date = "05034";
  std::string time = "1407/";
  std::string latitude = "745123";
  std::string longitude = "012346";
  std::string wind = "12712";
  std::string air = "40215";
  std::string instrument = "05211";
  std::string profile = "02215 48207";
  std::string depth = "13500";
  std::string current = "21812";

  // The groups separated by single spaces, as the tests compare them; an
  // empty group is left out.
  std::string Text() const {
    std::string text = "JJVV";
    for (const std::string* group : {&date, &time, &latitude, &longitude, &wind, &air})
      if (!group->empty()) text += " " + *group;
    return text + " 88888 " + instrument + " " + profile + " 66666 " + depth + " " + current +
           " ABCD=";
  }
};

std::string Joined(const std::string& message) {
  std::istringstream in(message);
  std::string joined;
  for (std::string group; in >> group;) joined += (joined.empty() ? "" : " ") + group;
  return joined;
}

std::string Formatted(const char* format, int a, int b = 0) {
  char text[32];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// Two passes: the message decoded (first), written with its inflection
// points (written), decoded again (second), written again (rewritten) and
// decoded a third time (third).
struct RoundTrip {
  std::unique_ptr<XbtReport> first = std::make_unique<XbtReport>();
  std::unique_ptr<XbtReport> second = std::make_unique<XbtReport>();
  std::unique_ptr<XbtReport> third = std::make_unique<XbtReport>();
  std::string written, rewritten;

  explicit RoundTrip(const std::string& message) {
    EXPECT_TRUE(first->DecodeBathy(message, kReferenceYear)) << message;
    written = Joined(first->EncodeBathy(2));
    EXPECT_TRUE(second->DecodeBathy(written, kReferenceYear)) << written;
    rewritten = Joined(second->EncodeBathy(2));
    EXPECT_TRUE(third->DecodeBathy(rewritten, kReferenceYear)) << rewritten;
  }
};

void ExpectSamePoints(const std::vector<DepTemp>& actual, const std::vector<DepTemp>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(actual[k].depth, expected[k].depth) << k;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual[k].temperature),
              std::bit_cast<std::uint32_t>(expected[k].temperature))
        << k << ": " << actual[k].temperature << " " << expected[k].temperature;
  }
}

// Exact after one pass: the message is written as `expected` says and its
// second reading holds every value of the first.
void ExpectExact(const Message& message, const Message& expected) {
  SCOPED_TRACE(message.Text());
  const RoundTrip trip(message.Text());
  EXPECT_EQ(trip.written, expected.Text());
  ExpectSameElements(*trip.second, *trip.first);
  ExpectSamePoints(trip.second->inflections, trip.first->inflections);
}

void ExpectExact(const Message& message) { ExpectExact(message, message); }

// Stable after one pass: the first writing may change the group (to
// `expected`), the second pass changes no value. A group written as slashes
// is read as nothing and then left out, so the texts may still differ.
void ExpectStable(const RoundTrip& trip, const std::string& expected) {
  EXPECT_EQ(trip.written, expected);
  ExpectSameElements(*trip.third, *trip.second);
  ExpectSamePoints(trip.third->inflections, trip.second->inflections);
}

void ExpectStable(const Message& message, const Message& expected) {
  SCOPED_TRACE(message.Text());
  ExpectStable(RoundTrip(message.Text()), expected.Text());
}

// Every TTT code at 10 m, between two other points. Codes of sea
// temperatures come back unchanged; every other code (+37.0 to +50.0, below
// -4.0) is written as 10/// and only that point is dropped.
TEST(BathyGroupRoundTrip, ProfileTemperatureCodes) {
  for (int ttt = 0; ttt <= 999; ++ttt) {
    const std::string group = Formatted("10%3.3d", ttt);
    const Message message{.profile = "02215 " + group + " 48207"};
    SCOPED_TRACE(group);
    const RoundTrip trip(message.Text());
    ASSERT_EQ(trip.first->inflections.size(), 3u);
    const bool sea = ttt <= 369 || (ttt >= 501 && ttt <= 540);
    if (sea) {
      EXPECT_EQ(trip.written, message.Text());
      ExpectSamePoints(trip.second->inflections, trip.first->inflections);
    } else {
      EXPECT_EQ(trip.written, Message{.profile = "02215 10/// 48207"}.Text());
      const std::vector<DepTemp>& kept = trip.first->inflections;
      ExpectSamePoints(trip.second->inflections, {kept[0], kept[2]});
    }
    ExpectSameElements(*trip.second, *trip.first);
    ExpectSameElements(*trip.third, *trip.second);
    ExpectSamePoints(trip.third->inflections, trip.second->inflections);
  }
}

// Points that read back as markers when their impossible temperatures are
// written again: 66 m at -16.7 would give 66666, 88 m at -38.8 the profile
// opening 88888. Both are dropped, and the section 3 after them survives.
TEST(BathyGroupRoundTrip, ImpossibleTemperaturesNeverBecomeMarkers) {
  for (const char* group : {"66667", "88888", "66999"}) {
    ExpectStable(Message{.profile = std::string(group) + " 99901 05512"},
                 Message{.profile = std::string(group).substr(0, 2) + "/// 99901 05512"});
  }
}

TEST(BathyGroupRoundTrip, HundredsAndDepths) {
  ExpectExact(Message{.profile = "00215 99901 00207 99998 99100"});
  // A hundreds group the next point does not need is left out; the depths stay.
  ExpectStable(Message{.profile = "00215 99901 99902 00207"},
               Message{.profile = "00215 99902 00207"});
}

// Every thousandth of a degree at a few whole degrees in each quadrant.
// Latitude 0 and longitude 0 have no sign: the quadrant they are written
// with follows the rule of the encoder, the values stay.
TEST(BathyGroupRoundTrip, Position) {
  for (const char quadrant : {'1', '3', '5', '7'}) {
    for (const int degrees : {0, 1, 45, 89}) {
      for (int thousandths = 0; thousandths <= 999; ++thousandths) {
        const int lat = degrees * 1000 + thousandths;
        const std::string latitude = Formatted("%5.5d", lat);
        const Message message{.latitude = quadrant + latitude,
                              .longitude = Formatted("%6.6d", 12346 + 1000 * degrees)};
        if (lat == 0) {
          // North and south meet at 0: quadrant 3 becomes 1, 5 becomes 7.
          const char written = quadrant == '3' ? '1' : quadrant == '5' ? '7' : quadrant;
          Message expected = message;
          expected.latitude = written + latitude;
          ExpectStable(message, expected);
        } else {
          ExpectExact(message);
        }
      }
    }
    for (const int degrees : {0, 1, 100, 179}) {
      for (int thousandths = 0; thousandths <= 999; ++thousandths) {
        const int lon = degrees * 1000 + thousandths;
        const std::string latitude = quadrant + std::string("45123");
        const std::string longitude = Formatted("%6.6d", lon);
        if (lon == 0) {
          // West and east meet at 0: quadrant 1 becomes 7, 5 becomes 3.
          const char written = quadrant == '1' ? '7' : quadrant == '5' ? '3' : quadrant;
          ExpectStable(Message{.latitude = latitude, .longitude = longitude},
                       Message{.latitude = written + std::string("45123"),
                               .longitude = longitude});
        } else {
          ExpectExact(Message{.latitude = latitude, .longitude = longitude});
        }
      }
    }
  }
  // The poles, the date line, and positions given in hundredths.
  ExpectExact(Message{.latitude = "190000", .longitude = "180000"});
  ExpectExact(Message{.latitude = "590000", .longitude = "180000"});
  ExpectStable(Message{.latitude = "74512/", .longitude = "01234/"},
               Message{.latitude = "745120", .longitude = "012340"});
}

TEST(BathyGroupRoundTrip, DateAndTime) {
  for (int month = 1; month <= 12; ++month)
    for (int day = 1; day <= 31; ++day)
      for (int digit = 0; digit <= 9; ++digit)
        ExpectExact(Message{.date = Formatted("%2.2d%2.2d", day, month) + char('0' + digit)});
  for (int hour = 0; hour <= 23; ++hour)
    for (int minute = 0; minute <= 59; ++minute)
      ExpectExact(Message{.time = Formatted("%2.2d%2.2d/", hour, minute)});
}

// Direction in tens of degrees up to 510, the most the element holds, and
// every speed, in metres per second (iu 0, 2) and in knots (iu 1, 3).
TEST(BathyGroupRoundTrip, Wind) {
  for (int iu = 0; iu <= 3; ++iu)
    for (int dd = 0; dd <= 51; ++dd)
      for (int ff = 0; ff <= 99; ++ff)
        ExpectExact(Message{.wind = Formatted("%1.1d%2.2d", iu, dd) + Formatted("%2.2d", ff)});
  // A direction beyond the element is dropped, the speed stays; slashes
  // for a missing direction or speed keep the rest of the group.
  ExpectStable(Message{.wind = "15212"}, Message{.wind = "1//12"});
  for (const char* wind : {"1//12", "327//", "0//05", "2//99", "027//", "3////"})
    ExpectExact(Message{.wind = wind});
}

TEST(BathyGroupRoundTrip, AirTemperature) {
  for (int sn = 0; sn <= 1; ++sn)
    for (int ttt = 0; ttt <= 999; ++ttt) {
      const Message message{.air = Formatted("4%1.1d%3.3d", sn, ttt)};
      if (sn == 1 && ttt == 0)
        ExpectStable(message, Message{.air = "40000"});  // -0.0 has no sign
      else
        ExpectExact(message);
    }
  // Whole degrees, and other first digits, are written in tenths after 4.
  ExpectStable(Message{.air = "4012/"}, Message{.air = "40120"});
  ExpectStable(Message{.air = "91215"}, Message{.air = "41215"});
}

// Every recorder code, probe codes of the instrument table and not, and
// slashes for either.
TEST(BathyGroupRoundTrip, InstrumentAndRecorder) {
  for (int xr = 0; xr <= 99; ++xr) {
    ExpectExact(Message{.instrument = Formatted("052%2.2d", xr)});
    ExpectExact(Message{.instrument = Formatted("///%2.2d", xr)});
  }
  for (const char* group : {"04211", "052//", "/////"}) ExpectExact(Message{.instrument = group});
  // A probe code outside the table is dropped, the recorder stays.
  ExpectStable(Message{.instrument = "99911"}, Message{.instrument = "///11"});
}

TEST(BathyGroupRoundTrip, WaterDepth) {
  for (int metres = 0; metres <= 9999; ++metres)
    ExpectExact(Message{.depth = Formatted("1%4.4d", metres)});
}

// Method, direction in tens of degrees, speed in tenths of a knot
// below 10 knots.
TEST(BathyGroupRoundTrip, Current) {
  for (int k5 = 1; k5 <= 5; ++k5)
    for (int dc = 0; dc <= 36; ++dc)  // the compass; up to 51 would fit too
      for (int vc = 0; vc <= 99; ++vc)
        ExpectExact(Message{.current = Formatted("%1.1d%2.2d", k5, dc) + Formatted("%2.2d", vc)});
  // Slashes for a missing method, direction or speed keep the rest.
  for (const char* current : {"/1812", "2//12", "218//", "2////"})
    ExpectExact(Message{.current = current});
  // Tens of degrees up to 510, the most the element holds; beyond, dropped.
  ExpectExact(Message{.current = "25199"});
  ExpectStable(Message{.current = "25212"}, Message{.current = "2//12"});
}

// From a report: a current of 10 knots or more has no VcVc and is written
// as slashes; its method and direction come back, and nothing changes after.
TEST(BathyGroupRoundTrip, CurrentOfTenKnotsOrMore) {
  for (const float knots : {10.1f, 12.0f, 40.0f}) {
    XbtReport report;
    testing::FillWorkedExample(report);
    report.SetCurrentSpeed(knots);
    const std::string message = report.EncodeBathy(2);
    SCOPED_TRACE(message);
    const Message expected{.profile = "02215 48208 99901 05513", .current = "218//"};
    ASSERT_EQ(Joined(message), expected.Text());
    const RoundTrip trip(message);
    EXPECT_EQ(trip.first->GetCurrentMethod(), 2);
    EXPECT_EQ(trip.first->GetCurrentDirection(), 180);
    EXPECT_EQ(trip.first->GetCurrentSpeed(), -1.0f);
    ExpectStable(trip, Joined(message));
  }
}

}  // namespace
}  // namespace xbt
