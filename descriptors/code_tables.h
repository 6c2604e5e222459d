// The seven code-table elements: the catalogue rows marked "coded", each with
// its table of codes. Six are CodeTableDescriptors; the instrument type for
// water profile measurement keeps a fixed table of probe types with the
// fall-rate coefficients from which a sample's depth follows.
#pragma once

#include <span>
#include <cstdint>

#include "catalogue.h"
#include "descriptor.h"

namespace xbt {

// One probe type. Depth after t seconds of fall is
// fallRateA * t + (fallRateB * 0.001) * t^2; both coefficients -1.0 mean the
// instrument has no fall-rate equation. maxDepth is -1 where none is known.
struct InstrumentType {
  std::int16_t code;
  double fallRateA;
  double fallRateB;
  std::int32_t maxDepth;
  const char* text;
};

// The fall-rate coefficients of the probe type a report carries.
struct FallRateCoefficients {
  std::int16_t code;
  double fallRateA;
  double fallRateB;
};

// Type of instrument for wind measurement.
class FXY02002 : public CodeTableDescriptor {
 public:
  FXY02002();
  // Accepts only codes of the table; any other code leaves the element missing.
  void SetCode(int code);
};

// Method of current measurement.
class FXY02030 : public CodeTableDescriptor {
 public:
  FXY02030();
};

// Instrument (probe) type for water profile measurement.
class FXY22067 : public Descriptor {
 public:
  static constexpr int kInstrumentCount = 128;

  FXY22067();
  // Accepts only codes of the instrument table.
  void SetCode(int code);
  // Coefficients of the stored code; code -1 and -1.0, -1.0 when it has no row.
  FallRateCoefficients GetFallRate() const;
  // The row of a code; {-1, -1.0, -1.0, -1, ""} when there is none.
  InstrumentType FindInstrument(int code) const;
  // The row at index 0..kInstrumentCount - 1; {0, 0.0, 0.0, 0, nullptr} for any
  // other index.
  InstrumentType GetInstrument(int index) const;
  int GetInstrumentCount() const { return kInstrumentCount; }

 private:
  const InstrumentType* Lookup(int code) const;

  // The instrument table, shared by every element of the class.
  std::span<const InstrumentType, kInstrumentCount> instruments_;
};

// Profile measurement recorder type.
class FXY22068 : public CodeTableDescriptor {
 public:
  FXY22068();
};

// Data quality information.
class FXY33003 : public CodeTableDescriptor {
 public:
  FXY33003();
};

// Type of data: the profile form a packed record carries.
class FXY48303 : public CodeTableDescriptor {
 public:
  FXY48303();
};

// Averaging period.
class FXY48604 : public CodeTableDescriptor {
 public:
  FXY48604();
  // Accepts only codes of the table.
  void SetCode(int code);
};

}  // namespace xbt
