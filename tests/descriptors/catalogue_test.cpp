// Every element class, constructed, must give back its catalogue row exactly;
// the expected rows are kept in catalogue.txt beside this test.
#include "descriptors/catalogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "descriptors/code_tables.h"
#include "tests/test_files.h"

namespace xbt {
namespace {

std::string Describe(const char* className, const Descriptor& d) {
  char line[256];
  std::snprintf(line, sizeof line, "%s %d %d %d %d %d %d \"%s\" \"%s\"", className,
                d.GetFxy(), d.GetReference(), d.GetMinimum(), d.GetWidth(),
                d.GetMaximum(), d.GetScale(), d.GetName(), d.GetUnit());
  return line;
}

struct Constructed {
  std::string row;
  int count;
  bool isSet;
  ValueArea value;
};

std::vector<Constructed> ConstructEveryClass() {
  std::vector<Constructed> all;
#define XBT_ELEMENT(kind, Class, ...)                                   \
  {                                                                     \
    const Class element;                                                \
    all.push_back({Describe(#Class, element), element.GetCount(),       \
                   element.IsSet(), element.GetValue()});               \
  }
#include "descriptors/catalogue.def"
#undef XBT_ELEMENT
  return all;
}

TEST(Catalogue, EveryClassCarriesItsRowAndStartsMissing) {
  const std::vector<std::string> expected = testing::ReadLines("descriptors/catalogue.txt");
  const std::vector<Constructed> actual = ConstructEveryClass();
  ASSERT_EQ(expected.size(), 113u);
  ASSERT_EQ(actual.size(), expected.size());
  ValueArea missing;
  missing.fill(0xFF);
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].row, expected[i]);
    EXPECT_EQ(actual[i].count, 1) << expected[i];
    EXPECT_FALSE(actual[i].isSet) << expected[i];
    EXPECT_EQ(actual[i].value, missing) << expected[i];
  }
}

TEST(Catalogue, RangeEdgesOfSomeElements) {
  struct Case {
    Descriptor element;
    int raw;
    bool accepted;
  };
  const Case cases[] = {
      {FXY22042S(), 0, true},     {FXY22042S(), 4094, true},
      {FXY22042S(), 4095, false}, {FXY22042S(), -1, false},
      {FXY04003(), 0, false},     {FXY04003(), 31, true},
      {FXY48214(), 0, false},     {FXY48214(), 1, true},
      {FXY48204(), 1, false},     {FXY48204(), 2, true},
      {FXY20201(), 1, true},      {FXY20201(), 2, false},
      {FXY11001B(), 36, true},    {FXY11001B(), 37, false},
      {FXY11001A(), 510, true},   {FXY11001A(), 511, false},
  };
  for (Case c : cases) {
    c.element.SetValue(c.raw);
    EXPECT_EQ(c.element.IsSet(), c.accepted) << c.element.GetName() << " " << c.raw;
  }
}

TEST(Catalogue, CruiseNameKeepsTwentyCharacters) {
  FXY48301 cruise;
  cruise.SetText("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  ValueArea v = cruise.GetValue();
  EXPECT_EQ(std::string(v.begin(), v.begin() + 20), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(v[20], 0xFF);
}

}  // namespace
}  // namespace xbt
