// Helpers shared by the test programs: readable vectors in failure messages,
// the bit pattern of a float, for values that must come out exactly, and
// the settings through which the scripts run a test's long form.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <ostream>

#include "ZentorMath/ZentorMath.h"

namespace ZentorMath {
// Found by GoogleTest through argument-dependent lookup.
inline void PrintTo(const TVector& v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
}  // namespace ZentorMath

inline std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// A number from the environment (a count, a seed, a limit in seconds);
// fallback when the variable is unset, empty, not a number or negative.
inline double EnvSetting(const char* name, double fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  return end && *end == 0 && value >= 0 ? value : fallback;
}
