/*
 * Turns the text of one WOD cast into a WodCast and back, and converts between doubles and the
 * format's packed decimal numbers. ParseWodCast runs a FieldReader once over the text, header,
 * sections, then levels, and each field's position depends on the ones read before it.
 * FormatWodCast emits the same order through a FieldWriter and puts the byte count in front at the
 * end. Both helpers keep their first failure, so the code runs on and tests the outcome late. A
 * change to a field's layout has to be made in the reading and the writing half alike.
 */
#include "formats/wod/wod_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace xbt::wod {

namespace {

// 10^0 .. 10^9, the precisions a packed number can have.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the fields of one cast in order. The first failure keeps its place
// and reason; every later read then fails at once.
class FieldReader {
 public:
  // The reader keeps a view and copies nothing, so the text must outlive it and every view that
  // Characters returns.
  explicit FieldReader(std::string_view text) : text_(text) {}

  bool ok() const { return ok_; }
  std::size_t offset() const { return at_; }
  const WodError& error() const { return error_; }
  bool AtEnd() const { return at_ >= text_.size(); }
  std::size_t size() const { return text_.size(); }

  // `count` characters as they stand.
  std::string_view Characters(std::size_t count, const char* what) {
    if (!ok_) return {};
    // at_ never passes the end of the text, so this unsigned difference cannot wrap. Testing at_ +
    // count against the size instead could overflow for a huge count.
    if (text_.size() - at_ < count) {
      Fail(std::string(what) + ": the cast ends " + std::to_string(count - (text_.size() - at_)) +
           " characters short of it");
      return {};
    }
    const std::string_view characters = text_.substr(at_, count);
    at_ += count;
    return characters;
  }

  // A whole number of `width` characters: digits, right-aligned after
  // spaces, with an optional minus sign.
  long long Integer(std::size_t width, const char* what) {
    const std::size_t start = at_;
    const std::string_view field = Characters(width, what);
    if (!ok_) return 0;
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    const bool negative = i < field.size() && field[i] == '-';
    if (negative) ++i;
    // Reached for a field of spaces and also for a minus sign with nothing after it. Spaces are
    // skipped at the front alone, so " -5" gives -5 while "1 2" and "5 " are refused below.
    if (i == field.size()) return FailAt(start, std::string(what) + " is blank"), 0;
    long long value = 0;
    for (; i < field.size(); ++i) {
      if (!IsDigit(field[i]))
        return FailAt(start, std::string(what) + " \"" + std::string(field) + "\" is not a number"),
               0;
      value = value * 10 + (field[i] - '0');
    }
    return negative ? -value : value;
  }

  // Gives 0 to 9: in a field one character wide a space or a minus sign fails as blank. After a
  // failure it gives 0, so a caller that branches on the result has to look at ok() first.
  int Digit(const char* what) { return static_cast<int>(Integer(1, what)); }

  // One digit n, then a whole number of n characters (0 when n is 0).
  long long Sized(const char* what) {
    // "3125" is width 3 and then 125, and a lone "0" is the number 0. The width digit limits the
    // number to 9 characters, so the result fits an int and the casts at the callers lose nothing.
    const int width = Digit(what);
    if (!ok_ || width == 0) return 0;
    return Integer(static_cast<std::size_t>(width), what);
  }

  // Reads a lone '-' as an absent value, otherwise three digits (significant, total, precision)
  // and then `total` characters that include any sign. "332125" is 125 with precision 2, so 1.25;
  // "342-125" is -1.25, its total of 4 counting the sign.
  WodNumber Packed(const char* what) {
    WodNumber number;
    if (!ok_) return number;
    const std::size_t start = at_;
    // The absent mark has to be looked for before the first Digit call, which would reject '-' as
    // a blank field.
    if (at_ < text_.size() && text_[at_] == '-') {
      ++at_;
      return number;
    }
    const int significant = Digit(what);
    const int total = Digit(what);
    const int precision = Digit(what);
    if (!ok_) return number;
    // Refusing a total of 0 here also guarantees that value[0] below exists.
    if (total == 0) return FailAt(start, std::string(what) + ": a value of no digits"), number;
    const std::size_t valueAt = at_;
    const std::string_view value = Characters(static_cast<std::size_t>(total), what);
    if (!ok_) return number;
    std::size_t i = value[0] == '-' ? 1 : 0;
    if (i == value.size())
      return FailAt(valueAt, std::string(what) + ": a sign without digits"), number;
    long long digits = 0;
    for (; i < value.size(); ++i) {
      if (!IsDigit(value[i]))
        return FailAt(valueAt,
                      std::string(what) + ": \"" + std::string(value) + "\" is not a number"),
               number;
      digits = digits * 10 + (value[i] - '0');
    }
    number.significant = significant;
    number.total = total;
    number.precision = precision;
    number.digits = value[0] == '-' ? -digits : digits;
    return number;
  }

  void Fail(const std::string& what) { FailAt(at_, what); }

  // Names the part of the cast a failure happened in ("level 3: ...").
  void Within(const std::string& place) {
    if (!ok_) error_.what = place + ": " + error_.what;
  }

  // Callers pass the offset where a field began when the reader has already moved past it, so the
  // error points at the field and not behind it.
  void FailAt(std::size_t offset, const std::string& what) {
    if (!ok_) return;
    ok_ = false;
    error_ = {offset, what};
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  bool ok_ = true;
  WodError error_;
};

// A coded entry: sized code, packed value, and in IQuOD 0.1 the character
// after it.
WodCode ReadCode(FieldReader& in, bool iquod, const char* what) {
  WodCode entry;
  entry.code = static_cast<int>(in.Sized(what));
  entry.value = in.Packed(what);
  if (iquod) {
    // The mark follows the value even when the value is absent. After a failure the view is empty,
    // so mark[0] may be touched only once ok() has been tested.
    const std::string_view mark = in.Characters(1, what);
    if (in.ok()) entry.mark = mark[0];
  }
  return entry;
}

// Reads a section that starts with its total of bytes, and checks that its
// fields take exactly that many.
template <typename Body>
bool Section(FieldReader& in, const char* name, Body body) {
  // A total of 0 means the section is absent: the body does not run and the cast's lists stay
  // empty. The total counts the characters after itself, which is why the start offset is taken
  // once it has been read.
  const long long total = in.Sized(name);
  if (!in.ok() || total == 0) return false;
  const std::size_t start = in.offset();
  body();
  // The body is not held to the total while it reads; a difference either way shows up here. A
  // negative total becomes a huge unsigned number in the cast and so fails this comparison too.
  if (in.ok() && in.offset() - start != static_cast<std::size_t>(total))
    in.FailAt(start, std::string(name) + ": its total says " + std::to_string(total) +
                         " characters, its fields take " + std::to_string(in.offset() - start));
  return true;
}

// A count of entries: a sized or fixed-width number that may not be negative.
long long Count(FieldReader& in, long long value, const char* what) {
  // The number has already been read when this runs, so the reported offset lies just behind it. A
  // failed count comes back as 0, which keeps the caller's loop from starting.
  if (in.ok() && value < 0) in.Fail(std::string("a negative ") + what);
  return in.ok() ? value : 0;
}

// A list of coded entries: its count ("number of <what>s", sized), then the
// entries, each put in `into`.
void ReadCodes(FieldReader& in, bool iquod, const std::string& what, std::vector<WodCode>& into) {
  const std::string count = "number of " + what + "s";
  const long long entries = Count(in, in.Sized(count.c_str()), count.c_str());
  // Entries are added one at a time with no reserve from the count. A count larger than the text
  // can hold therefore ends in a read failure, not in a large allocation.
  for (long long e = 0; e < entries && in.ok(); ++e) {
    WodCode entry = ReadCode(in, iquod, what.c_str());
    if (in.ok()) into.push_back(entry);
  }
}

// The primary header; gives the number of levels it announces.
long long ReadPrimaryHeader(FieldReader& in, WodCast& cast) {
  const std::string_view version = in.Characters(1, "version");
  if (in.ok()) cast.version = version[0];
  const long long length = in.Sized("bytes in the cast");
  // The byte count covers the whole cast, its version character and the count itself included. The
  // text must therefore be exactly one cast, with line ends and padding already removed. Offset 1
  // is where the count starts.
  if (in.ok() && length != static_cast<long long>(in.size()))
    in.FailAt(1, "its byte count says " + std::to_string(length) + " characters, the text has " +
                     std::to_string(in.size()));
  cast.uniqueCast = in.Sized("unique cast number");
  const std::string_view country = in.Characters(2, "country code");
  if (in.ok()) cast.country = std::string(country);
  cast.cruise = in.Sized("cruise number");
  cast.year = static_cast<int>(in.Integer(4, "year"));
  cast.month = static_cast<int>(in.Integer(2, "month"));
  cast.day = static_cast<int>(in.Integer(2, "day"));
  cast.time = in.Packed("time");
  cast.latitude = in.Packed("latitude");
  // The uncertainties stand in the text only when Iquod() holds. Reading one too many or too few
  // would shift every field after it.
  if (cast.Iquod()) cast.latitudeUncertainty = in.Packed("latitude uncertainty");
  cast.longitude = in.Packed("longitude");
  if (cast.Iquod()) cast.longitudeUncertainty = in.Packed("longitude uncertainty");
  const long long levels = Count(in, in.Sized("number of levels"), "number of levels");
  cast.profileType = in.Digit("profile type");
  const long long variables =
      Count(in, in.Integer(2, "number of variables"), "number of variables");
  // The order of the variables matters beyond the header: values in the levels carry no code and
  // belong to a variable by position alone.
  for (long long v = 0; v < variables && in.ok(); ++v) {
    WodVariable variable;
    variable.code = static_cast<int>(in.Sized("variable code"));
    variable.profileFlag = in.Digit("variable's profile flag");
    ReadCodes(in, cast.Iquod(), "variable-specific code", variable.metadata);
    if (in.ok()) cast.variables.push_back(std::move(variable));
  }
  return levels;
}

void ReadCharacterData(FieldReader& in, WodCast& cast) {
  Section(in, "character data", [&] {
    // The number of entries is a single digit, and a whole list of investigators counts as one
    // entry.
    const long long entries = in.Digit("number of character entries");
    for (long long e = 0; e < entries && in.ok(); ++e) {
      const int type = in.Digit("type of character data");
      if (!in.ok()) return;
      if (type == 1 || type == 2) {
        const long long length = Count(in, in.Integer(2, "length of character data"),
                                       "length of character data");
        const std::string_view text =
            in.Characters(static_cast<std::size_t>(length),
                          type == 1 ? "originator's cruise" : "originator's station");
        if (in.ok()) cast.texts.push_back({type, std::string(text)});
      } else if (type == 3) {
        const long long count = Count(in, in.Integer(2, "number of investigators"),
                                      "number of investigators");
        // Investigators of several type 3 entries run together into one list. FormatWodCast writes
        // that list as one entry after the texts, so the order of entries can differ from the text
        // that was read.
        for (long long k = 0; k < count && in.ok(); ++k) {
          WodInvestigator investigator;
          investigator.variable = static_cast<int>(in.Sized("investigator's variable"));
          investigator.code = static_cast<int>(in.Sized("investigator code"));
          if (in.ok()) cast.investigators.push_back(investigator);
        }
      } else {
        // Steps back one character to the type digit that was just read.
        in.FailAt(in.offset() - 1, "character data of type " + std::to_string(type) +
                                       " (1 cruise, 2 station, 3 investigators)");
      }
    }
  });
}

void ReadSecondaryHeader(FieldReader& in, WodCast& cast) {
  Section(in, "secondary header",
          [&] { ReadCodes(in, cast.Iquod(), "secondary header", cast.secondary); });
}

void ReadBiology(FieldReader& in, WodCast& cast) {
  Section(in, "biological header", [&] {
    ReadCodes(in, cast.Iquod(), "biological header", cast.biology);
    const long long sets = Count(in, in.Sized("number of taxa sets"), "number of taxa sets");
    for (long long s = 0; s < sets && in.ok(); ++s) {
      std::vector<WodTaxon> set;
      const long long count =
          Count(in, in.Sized("number of taxa entries"), "number of taxa entries");
      for (long long k = 0; k < count && in.ok(); ++k) {
        WodTaxon taxon;
        taxon.code = static_cast<int>(in.Sized("taxa code"));
        taxon.value = in.Packed("taxa value");
        // Both flags follow even when the taxa value is absent, unlike the values of a level,
        // where an absent value has no flags.
        taxon.flag = in.Digit("taxa flag");
        taxon.originatorFlag = in.Digit("taxa originator's flag");
        if (in.ok()) set.push_back(taxon);
      }
      // A set without entries is kept, so the sets after it keep their numbers.
      if (in.ok()) cast.taxa.push_back(std::move(set));
    }
  });
}

void ReadLevels(FieldReader& in, WodCast& cast, long long count) {
  // Levels are read against the text that is left, so that a count the
  // text cannot hold fails there instead of reserving memory for it.
  for (long long k = 0; k < count && in.ok(); ++k) {
    // Without this test a cast that ends between two levels would fail inside the depth field,
    // with no word of how many levels were announced.
    if (in.AtEnd()) {
      in.Fail("the cast ends after " + std::to_string(k) + " of its " + std::to_string(count) +
              " levels");
      return;
    }
    WodLevel level;
    level.depth = in.Packed("depth");
    // An absent depth ends the level: no flags, uncertainty or values follow it in the text, and
    // the next character belongs to the next level.
    if (level.depth.Present()) {
      level.depthFlag = in.Digit("depth flag");
      level.depthOriginatorFlag = in.Digit("originator's depth flag");
      if (cast.Iquod()) level.depthUncertainty = in.Packed("depth uncertainty");
    }
    // Sized even when the depth is absent, so that values[v] matches variables[v] in every level
    // that is stored.
    level.values.resize(cast.variables.size());
    for (std::size_t v = 0; level.depth.Present() && v < cast.variables.size() && in.ok(); ++v) {
      WodValue& value = level.values[v];
      value.value = in.Packed("value");
      if (!value.value.Present()) continue;
      value.flag = in.Digit("value's flag");
      value.originatorFlag = in.Digit("value's originator's flag");
      if (cast.Iquod()) value.uncertainty = in.Packed("value's uncertainty");
    }
    if (!in.ok()) return in.Within("level " + std::to_string(k + 1));
    cast.levels.push_back(std::move(level));
  }
}

// ---- writing

// Appends the fields of a cast; the first that does not fit its width
// keeps its reason.
class FieldWriter {
 public:
  // An empty reason stands for success, so Fail must be given a text that is not empty.
  bool ok() const { return reason_.empty(); }
  const std::string& reason() const { return reason_; }
  std::string& text() { return text_; }

  void Characters(std::string_view characters) { text_.append(characters); }

  void Integer(long long value, int width, const char* what) {
    char field[32];
    // Pads on the left with spaces, so month 3 becomes " 3". A number too wide is not cut but
    // comes out longer, as year 12345 does in 4 characters, and the length test catches it.
    const int length = std::snprintf(field, sizeof field, "%*lld", width, value);
    if (length != width) return Fail(std::string(what) + " " + std::to_string(value) +
                                     " does not fit " + std::to_string(width) + " characters");
    text_.append(field, static_cast<std::size_t>(length));
  }

  void Digit(int value, const char* what) {
    if (value < 0 || value > 9)
      return Fail(std::string(what) + " " + std::to_string(value) + " is not one digit");
    text_.push_back(static_cast<char>('0' + value));
  }

  void Sized(long long value) {
    // 125 is written as "3125" and 0 as "10", which the reader takes as 0 just like a lone "0". A
    // minus sign counts among the 9 characters.
    const std::string digits = std::to_string(value);
    if (digits.size() > 9) return Fail("the number " + digits + " has more than 9 characters");
    text_.push_back(static_cast<char>('0' + digits.size()));
    text_.append(digits);
  }

  void Packed(const WodNumber& number, const char* what) {
    if (!number.Present()) {
      text_.push_back('-');
      return;
    }
    const long long magnitude = number.digits < 0 ? -number.digits : number.digits;
    std::string value = std::to_string(magnitude);
    // The total counts the sign, so -125 with a total of 4 leaves room for 3 digits. A negative
    // number with a total of 0 wraps here, which is why the test of the total below must come
    // before the padding.
    const std::size_t digits = static_cast<std::size_t>(number.total - (number.digits < 0 ? 1 : 0));
    if (number.total < 1 || number.total > 9 || value.size() > digits || number.precision < 0 ||
        number.precision > 9 || number.significant > 9)
      return Fail(std::string(what) + " " + number.Text() + " does not fit its " +
                  std::to_string(number.total) + " characters");
    // Zeros go in before the sign does, so -125 with a total of 5 becomes "-0125".
    value.insert(0, digits - value.size(), '0');
    if (number.digits < 0) value.insert(0, "-");
    text_.push_back(static_cast<char>('0' + number.significant));
    text_.push_back(static_cast<char>('0' + number.total));
    text_.push_back(static_cast<char>('0' + number.precision));
    text_.append(value);
  }

  void Code(const WodCode& entry, bool iquod, const char* what) {
    Sized(entry.code);
    Packed(entry.value, what);
    if (iquod) text_.push_back(entry.mark);
  }

  // A section: its total of bytes, then the text `body` writes; a lone 0
  // when `present` is false.
  template <typename Body>
  void Section(bool present, Body body) {
    if (!present) {
      text_.push_back('0');
      return;
    }
    // The length has to stand before text that is not yet written. The text so far is set aside,
    // the body writes into an empty buffer through the same writer, and the two are joined once
    // the size is known.
    std::string outer;
    outer.swap(text_);
    body();
    std::string inner;
    inner.swap(text_);
    text_.swap(outer);
    Sized(static_cast<long long>(inner.size()));
    text_.append(inner);
  }

  void Fail(const std::string& reason) {
    if (reason_.empty()) reason_ = reason;
  }

 private:
  std::string text_;
  std::string reason_;
};

}  // namespace

// Clears the cast first and fills it as it reads, so after a failure it holds the part read up to
// then. The error is set on failure alone.
bool ParseWodCast(std::string_view text, WodCast& cast, WodError& error) {
  cast = WodCast{};
  FieldReader in(text);
  const long long levels = ReadPrimaryHeader(in, cast);
  if (in.ok() && !IsWodVersion(cast.version))
    in.FailAt(0, std::string("version character '") + cast.version + "' is none of A B C Q");
  // Before WOD13, standard levels carried no depths of their own.
  if (in.ok() && cast.profileType == 1 && (cast.version == 'A' || cast.version == 'B'))
    in.FailAt(0, std::string("standard levels of version ") + cast.version +
                     " carry no depths of their own; not read");
  ReadCharacterData(in, cast);
  ReadSecondaryHeader(in, cast);
  ReadBiology(in, cast);
  ReadLevels(in, cast, levels);
  // The header has already matched the byte count to the text's size, so characters left here mean
  // that the count covers more than the announced levels take.
  if (in.ok() && !in.AtEnd())
    in.Fail(std::to_string(text.size() - in.offset()) +
            " characters after the last level, within the cast's byte count");
  if (!in.ok()) {
    error = in.error();
    return false;
  }
  return true;
}

// Fields that do not fit are noted in the writer and the rest is still written; the result is
// tested once at the end. On failure `reason` is set and `text` keeps its old contents.
bool FormatWodCast(const WodCast& cast, std::string& text, std::string& reason) {
  const bool iquod = cast.Iquod();
  FieldWriter out;
  // Everything after the byte count first; the count then counts itself.
  out.Sized(cast.uniqueCast);
  if (cast.country.size() != 2)
    out.Fail("country code \"" + cast.country + "\" is not 2 characters");
  out.Characters(cast.country);
  out.Sized(cast.cruise);
  out.Integer(cast.year, 4, "year");
  out.Integer(cast.month, 2, "month");
  out.Integer(cast.day, 2, "day");
  out.Packed(cast.time, "time");
  out.Packed(cast.latitude, "latitude");
  if (iquod) out.Packed(cast.latitudeUncertainty, "latitude uncertainty");
  out.Packed(cast.longitude, "longitude");
  if (iquod) out.Packed(cast.longitudeUncertainty, "longitude uncertainty");
  out.Sized(static_cast<long long>(cast.levels.size()));
  out.Digit(cast.profileType, "profile type");
  out.Integer(static_cast<long long>(cast.variables.size()), 2, "number of variables");
  for (const WodVariable& variable : cast.variables) {
    out.Sized(variable.code);
    out.Digit(variable.profileFlag, "profile flag");
    out.Sized(static_cast<long long>(variable.metadata.size()));
    for (const WodCode& entry : variable.metadata) out.Code(entry, iquod, "variable-specific code");
  }

  // All investigators together make one entry. More than 9 entries fail in Digit, and a text of
  // more than 99 characters fails in its two-character length.
  const std::size_t entries = cast.texts.size() + (cast.investigators.empty() ? 0 : 1);
  out.Section(entries > 0, [&] {
    out.Digit(static_cast<int>(entries), "number of character entries");
    for (const WodText& entry : cast.texts) {
      out.Digit(entry.type, "type of character data");
      out.Integer(static_cast<long long>(entry.text.size()), 2, "length of character data");
      out.Characters(entry.text);
    }
    if (cast.investigators.empty()) return;
    out.Digit(3, "type of character data");
    out.Integer(static_cast<long long>(cast.investigators.size()), 2, "number of investigators");
    for (const WodInvestigator& investigator : cast.investigators) {
      out.Sized(investigator.variable);
      out.Sized(investigator.code);
    }
  });
  out.Section(!cast.secondary.empty(), [&] {
    out.Sized(static_cast<long long>(cast.secondary.size()));
    for (const WodCode& entry : cast.secondary) out.Code(entry, iquod, "secondary header");
  });
  out.Section(!cast.biology.empty() || !cast.taxa.empty(), [&] {
    out.Sized(static_cast<long long>(cast.biology.size()));
    for (const WodCode& entry : cast.biology) out.Code(entry, iquod, "biological header");
    out.Sized(static_cast<long long>(cast.taxa.size()));
    for (const std::vector<WodTaxon>& set : cast.taxa) {
      out.Sized(static_cast<long long>(set.size()));
      for (const WodTaxon& taxon : set) {
        out.Sized(taxon.code);
        out.Packed(taxon.value, "taxa value");
        out.Digit(taxon.flag, "taxa flag");
        out.Digit(taxon.originatorFlag, "taxa originator's flag");
      }
    }
  });
  for (const WodLevel& level : cast.levels) {
    out.Packed(level.depth, "depth");
    // Mirrors ReadLevels: a level without depth is a lone '-', and any values it holds are not
    // written.
    if (!level.depth.Present()) continue;
    out.Digit(level.depthFlag, "depth flag");
    out.Digit(level.depthOriginatorFlag, "originator's depth flag");
    if (iquod) out.Packed(level.depthUncertainty, "depth uncertainty");
    if (level.values.size() != cast.variables.size())
      out.Fail("a level with " + std::to_string(level.values.size()) + " values of " +
               std::to_string(cast.variables.size()) + " variables");
    for (const WodValue& value : level.values) {
      out.Packed(value.value, "value");
      if (!value.value.Present()) continue;
      out.Digit(value.flag, "value's flag");
      out.Digit(value.originatorFlag, "value's originator's flag");
      if (iquod) out.Packed(value.uncertainty, "value's uncertainty");
    }
  }
  if (!IsWodVersion(cast.version))
    out.Fail(std::string("version character '") + cast.version + "'");
  if (!out.ok()) {
    reason = out.reason();
    return false;
  }

  // version, width of the count, the count, the rest.
  const std::size_t rest = out.text().size();
  std::size_t length = 0;
  // The count includes its own digits, so its width is found by trial. With 96 characters in the
  // rest, width 1 gives 99 and width 2 gives 100, neither of which has that many digits; width 3
  // gives 101, which does.
  for (std::size_t width = 1; width <= 9 && length == 0; ++width) {
    const std::size_t candidate = rest + 2 + width;
    if (std::to_string(candidate).size() == width) length = candidate;
  }
  if (length == 0) {
    reason = "the cast has more characters than a 9-digit count holds";
    return false;
  }
  text.clear();
  text.reserve(length);
  text.push_back(cast.version);
  text.push_back(static_cast<char>('0' + std::to_string(length).size()));
  text.append(std::to_string(length));
  text.append(out.text());
  return true;
}

void AppendWodLines(std::string_view text, std::string& out, std::string_view lineEnd) {
  constexpr std::size_t kLine = 80;
  // Cuts the cast into lines wherever the 80 characters fall, even inside a field. A text of 100
  // characters gives two lines, the second with 60 spaces of padding; an empty text adds nothing.
  // Padding and line ends are not part of the cast's byte count.
  for (std::size_t at = 0; at < text.size(); at += kLine) {
    const std::string_view line = text.substr(at, kLine);
    out.append(line);
    if (line.size() < kLine) out.append(kLine - line.size(), ' ');
    out.append(lineEnd);
  }
}

double WodNumber::Value() const {
  if (!Present()) return std::numeric_limits<double>::quiet_NaN();
  // Divides by an exact power of ten instead of multiplying by an inexact 0.01 or the like, so 5
  // with precision 2 gives the double nearest 0.05. The precision must be 0 to 9, the range of the
  // table.
  return static_cast<double>(digits) / kPowersOfTen[precision];
}

std::string WodNumber::Text() const {
  if (!Present()) return {};
  // Negated as unsigned, since the lowest long long has no positive counterpart.
  const unsigned long long magnitude = digits < 0 ? 0ULL - static_cast<unsigned long long>(digits)
                                                  : static_cast<unsigned long long>(digits);
  std::string text = std::to_string(magnitude);
  if (precision > 0) {
    // Makes sure a digit stands before the point: 5 with precision 2 is padded to "005" and
    // becomes "0.05". Trailing zeros stay, so 1800 with precision 2 is "18.00".
    if (text.size() <= static_cast<std::size_t>(precision))
      text.insert(0, static_cast<std::size_t>(precision) + 1 - text.size(), '0');
    text.insert(text.size() - static_cast<std::size_t>(precision), ".");
  }
  if (digits < 0) text.insert(0, "-");
  return text;
}

// NaN gives an absent number and counts as success; infinity is refused. Otherwise it takes the
// fewest decimals that read back as the same double: 12.5 gives 13 at precision 0, which differs,
// then 125 at precision 1, which matches.
bool PackNumber(double value, WodNumber& number) {
  number = WodNumber{};
  if (std::isnan(value)) return true;
  if (!std::isfinite(value)) return false;
  // A value's characters: its digits written out to its decimals, as WOD
  // writes them ("05" for 0.05), or, where those do not fit, only its
  // digits, which the format reads as well ("-123" of precision 9 for
  // -0.000000123).
  const auto characters = [](long long digits, int precision) {
    const long long magnitude = digits < 0 ? -digits : digits;
    int count = 1;
    for (long long rest = magnitude / 10; rest > 0; rest /= 10) ++count;
    const int sign = digits < 0 ? 1 : 0;
    return std::max(count, precision) + sign <= 9 ? std::max(count, precision) + sign : count + sign;
  };
  int best = -1, bestCharacters = 0;
  long long bestDigits = 0;
  for (int precision = 0; precision <= 9; ++precision) {
    const double scaled = value * kPowersOfTen[precision];
    // Tested before llround, whose result is unspecified for a value outside the range of long
    // long.
    if (std::fabs(scaled) >= 1e9) break;
    const long long digits = std::llround(scaled);
    const int count = characters(digits, precision);
    if (count > 9) break;
    best = precision;
    bestDigits = digits;
    bestCharacters = count;
    // The same division as in WodNumber::Value, so a match here means Value() returns the very
    // same double. If no precision matches, the last one that fitted stays: 1234.56789012 is
    // packed as 1234.56789.
    if (static_cast<double>(digits) / kPowersOfTen[precision] == value) break;
  }
  // Not even the whole number fitted 9 characters. The sign takes one of them, so 999999999 can be
  // packed but -100000000 cannot.
  if (best < 0) return false;
  number.precision = best;
  number.digits = bestDigits;
  number.total = bestCharacters;
  // Counts the digits as written, leading zeros included: 0.05 is "05", with 2 significant and a
  // total of 2.
  number.significant = number.total - (bestDigits < 0 ? 1 : 0);
  return true;
}

bool IsWodVersion(char c) { return c == 'A' || c == 'B' || c == 'C' || c == 'Q'; }

// Needs just the first characters of a cast: "C41234" gives 1234. It does not compare the length
// with the text at hand, and `length` is left alone when it returns false.
bool ReadCastLength(std::string_view text, std::size_t& length) {
  if (text.size() < 3 || !IsWodVersion(text[0]) || !IsDigit(text[1]) || text[1] == '0')
    return false;
  const std::size_t width = static_cast<std::size_t>(text[1] - '0');
  if (text.size() < 2 + width) return false;
  std::size_t value = 0;
  for (std::size_t i = 2; i < 2 + width; ++i) {
    if (!IsDigit(text[i])) return false;
    value = value * 10 + static_cast<std::size_t>(text[i] - '0');
  }
  length = value;
  return true;
}

}  // namespace xbt::wod
