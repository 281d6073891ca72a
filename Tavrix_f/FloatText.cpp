#include "Tavrix_f/FloatText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Tavrix_f {
namespace {

char* Copy(char* first, char* last, const std::string& s) {
  if (s.size() > std::size_t(last - first)) return first;  // too small: nothing written
  std::memcpy(first, s.data(), s.size());
  return first + s.size();
}

}  // namespace

char* ShortestFloatByPrintf(char* first, char* last, float v) {
  const bool negative = std::signbit(v);
  std::string sign = negative ? "-" : "";
  if (std::isnan(v)) return Copy(first, last, sign + "nan");
  if (std::isinf(v)) return Copy(first, last, sign + "inf");
  if (v == 0) return Copy(first, last, sign + "0");

  // The fewest significant digits that read back as v; printf gives the
  // nearest decimal of each length, and of the decimals of that length that
  // read back, the nearest is the one to_chars chooses.
  char sci[32];
  int digits = 1;
  for (; digits < 9; ++digits) {
    std::snprintf(sci, sizeof sci, "%.*e", digits - 1, double(std::fabs(v)));
    if (std::strtof(sci, nullptr) == std::fabs(v)) break;
  }
  std::snprintf(sci, sizeof sci, "%.*e", digits - 1, double(std::fabs(v)));
  const char* e = std::strchr(sci, 'e');
  const int exponent = std::atoi(e + 1);
  std::string mantissa;  // the significant digits alone
  for (const char* p = sci; p < e; ++p)
    if (*p != '.') mantissa += *p;

  // Scientific: printf's own d[.ddd]e±XX, as to_chars writes it.
  const std::string scientific = sign + sci;

  // Fixed: an integer is written exactly (of the integers of its length
  // that read back, v itself is the nearest); otherwise the digits with
  // the point put in.
  std::string fixed = sign;
  if (exponent >= digits - 1) {
    char whole[64];
    std::snprintf(whole, sizeof whole, "%.0f", double(std::fabs(v)));
    fixed += whole;
  } else if (exponent >= 0) {
    fixed += mantissa.substr(0, exponent + 1) + "." + mantissa.substr(exponent + 1);
  } else {
    fixed += "0." + std::string(-exponent - 1, '0') + mantissa;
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
