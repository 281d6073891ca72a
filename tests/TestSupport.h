// Helpers shared by the test programs: readable vectors in failure messages
// and the bit pattern of a float, for values that must come out exactly.
#pragma once

#include <bit>
#include <cstdint>
#include <ostream>

#include "ZentorMath/ZentorMath.h"

namespace ZentorMath {
// Found by GoogleTest through argument-dependent lookup.
inline void PrintTo(const TVector& v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
}  // namespace ZentorMath

inline std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }
