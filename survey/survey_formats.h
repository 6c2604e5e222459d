// Sound-speed profiles in the file formats of survey acquisition software.
// Each writer gives the whole file as text, with the line ends its readers
// need: CR LF for CARIS, HYPACK, the Kongsberg S12 datagram and AML CALC,
// LF elsewhere.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sound_speed_profile.h"

namespace xbt::survey {

enum class SurveyFormat {
  kCsv,        // comma-separated with a header of date, time and position, each
               // left empty when the drop lacks it
  kAsvp,       // Kongsberg ASVP
  kS12,        // Kongsberg SSP datagram S12, with its XOR checksum
  kCaris,      // CARIS [SVP_VERSION_2]
  kHypack,     // HYPACK .vel
  kSonardyne,  // Sonardyne .pro
  kUnb,        // UNB .unb
  kElac,       // ELAC .sva
  kCalc,       // AML CALC
  kMbSystem,   // MB-System .sv
};

struct SurveyFormatName {
  SurveyFormat format;
  std::string_view name;       // as --format takes it
  std::string_view extension;  // of the file written, with its dot
  std::string_view description;
};
std::span<const SurveyFormatName> SurveyFormatNames();
std::optional<SurveyFormat> SurveyFormatNamed(std::string_view name);
const SurveyFormatName& SurveyFormatEntry(SurveyFormat format);

// What `format`'s header needs that `profile` lacks: "no position", "no
// date and time" or "no date, time or position"; empty when the file can be
// written. CSV and MB-System write what there is (empty fields, or a comment
// without it) and ELAC needs neither.
std::string SurveyProfileLacks(SurveyFormat format, const SoundSpeedProfile& profile);

// The whole file for `profile` in `format`; the empty text when the profile
// lacks what the format needs (SurveyProfileLacks).
std::string WriteSurveyProfile(SurveyFormat format, const SoundSpeedProfile& profile);
// The same into `text`, replacing what it held but keeping its storage, so
// that a batch of drops writes through one buffer.
void WriteSurveyProfile(SurveyFormat format, const SoundSpeedProfile& profile, std::string& text);

// The checksum of a Kongsberg datagram: the XOR of the characters after '$'
// up to the '*' (or the end).
unsigned DatagramChecksum(std::string_view datagram);

}  // namespace xbt::survey
