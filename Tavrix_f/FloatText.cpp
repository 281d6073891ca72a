#include "Tavrix_f/FloatText.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Tavrix_f {
namespace {

std::uint64_t Power10(int n) {
  std::uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

char* Copy(char* first, char* last, const std::string& s) {
  if (s.size() > std::size_t(last - first)) return first;  // too small: nothing written
  std::memcpy(first, s.data(), s.size());
  return first + s.size();
}

}  // namespace

char* ShortestFloatByPrintf(char* first, char* last, float v) {
  const bool negative = std::signbit(v);
  const std::string sign = negative ? "-" : "";
  if (std::isnan(v)) return Copy(first, last, sign + "nan");
  if (std::isinf(v)) return Copy(first, last, sign + "inf");
  if (v == 0) return Copy(first, last, sign + "0");

  // The fewest significant digits that read back as v. printf gives the
  // nearest decimal of each length; where v is a power of two the floats
  // below lie twice as close as those above, and the nearest decimal may
  // miss while the next one up reads back: of those that read back at the
  // shortest length, the nearer is the one to_chars chooses.
  const double x = std::fabs(double(v));
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const bool powerOfTwo = (bits & 0x7FFFFF) == 0;
  std::uint64_t mantissa = 0;  // the significant digits
  int digits = 1, exponent = 0;
  for (;; ++digits) {
    char sci[32];
    std::snprintf(sci, sizeof sci, "%.*e", digits - 1, x);
    const char* e = std::strchr(sci, 'e');
    exponent = std::atoi(e + 1);
    mantissa = 0;
    for (const char* p = sci; p < e; ++p)
      if (*p != '.') mantissa = mantissa * 10 + std::uint64_t(*p - '0');
    if (std::strtof(sci, nullptr) == float(x)) break;
    if (powerOfTwo && std::strtod(sci, nullptr) < x) {
      char up[40];
      std::snprintf(up, sizeof up, "%llue%d", static_cast<unsigned long long>(mantissa + 1),
                    exponent - (digits - 1));
      if (std::strtof(up, nullptr) == float(x)) {
        if (++mantissa == Power10(digits)) {  // 99..9 + 1: one digit more, then its zero dropped
          mantissa /= 10;
          ++exponent;
        }
        break;
      }
    }
  }
  const std::string digitText = std::to_string(mantissa);

  // Scientific: d[.ddd]e±XX, at least two exponent digits, as printf.
  char exp[16];
  std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
  // The point appended, not "." + string: GCC 12's -O3 takes that for an
  // overlapping copy (-Wrestrict, a false alarm).
  const std::string scientific =
      sign + digitText.substr(0, 1) + (digits > 1 ? std::string(".").append(digitText, 1) : "") + exp;

  // Fixed: an integer is written exactly (of the integers of its length
  // that read back, v itself is the nearest); otherwise the digits with
  // the point put in.
  std::string fixed = sign;
  if (exponent >= digits - 1) {
    char whole[64];
    std::snprintf(whole, sizeof whole, "%.0f", x);
    fixed += whole;
  } else if (exponent >= 0) {
    fixed += digitText.substr(0, exponent + 1) + "." + digitText.substr(exponent + 1);
  } else {
    fixed += "0." + std::string(-exponent - 1, '0') + digitText;
  }
  return Copy(first, last, fixed.size() <= scientific.size() ? fixed : scientific);
}

char* FixedOneDecimalByPrintf(char* first, char* last, double v) {
  char buf[512];
  const int n = std::snprintf(buf, sizeof buf, "%.1f", v);
  if (n < 0 || n >= int(sizeof buf)) return first;
  return Copy(first, last, std::string(buf, n));
}

#if defined(__cpp_lib_to_chars)
char* ShortestFloat(char* first, char* last, float v) { return std::to_chars(first, last, v).ptr; }
char* FixedOneDecimal(char* first, char* last, double v) {
  return std::to_chars(first, last, v, std::chars_format::fixed, 1).ptr;
}
#else
char* ShortestFloat(char* first, char* last, float v) { return ShortestFloatByPrintf(first, last, v); }
char* FixedOneDecimal(char* first, char* last, double v) {
  return FixedOneDecimalByPrintf(first, last, v);
}
#endif

}  // namespace Tavrix_f
