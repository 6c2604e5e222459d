// A drop as a BUFR message of template 3 15 004: a record's or an export's
// profile from its report, a cast of another source from its own levels,
// with our automatic quality control's flags on the GTSPP scale for each
// level (0 33 050) and the whole profile, or none and the profile flag 0
// (unqualified) without it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../cast/cast.h"
#include "../formats/bufr/bufr_message.h"
#include "../qc/quality_control.h"
#include "../reports/xbt_report.h"

namespace xbt::exchange {

// What 3 15 004 needs and a cast of another source lacks ("no position, no
// launch date and time"); empty when it has it all.
std::string WhatBufrLacks(const Cast& cast);

// The message of one drop in `message`, encoded by `encoder` with
// `options`: from `report`'s profile when `cast` is null (the report is the
// drop), else from the cast's levels, the report giving the launch metadata
// quality control needs; `checked` adds its flags, against the background
// `backgroundOf` gives at the report's position. `noLevels` says why a
// report's message has no levels (empty when it has them). False, with the
// reason, when it cannot be encoded.
bool EncodeBufrDrop(bufr::BufrEncoder& encoder, const XbtReport& report, const Cast* cast,
                    bool checked, const qc::BackgroundSource& backgroundOf,
                    bufr::BufrOptions options, std::vector<std::uint8_t>& message,
                    std::string& reason, std::string& noLevels);

}  // namespace xbt::exchange
