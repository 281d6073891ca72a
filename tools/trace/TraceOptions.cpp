/*
 * Reads the arguments once from left to right, storing each option as it passes, so those before a
 * bad one are already in the options when the message comes back. Names are settled before values:
 * flags first, then unknown names, then the value's own check.
 */
#include "tools/trace/TraceOptions.h"

#include <string_view>

#include "Tavrix_f/Arguments.h"
#include "Tavrix_f/KeyScript.h"

namespace QuelvarnTrace {

using Tavrix_f::ParsePositiveInteger;
using Tavrix_f::PositiveIntegerProblem;
using Tavrix_f::Printable;

std::string ParseTraceOptions(int argc, const char* const* argv, TraceOptions& o) {
  for (int i = 1; i < argc; ++i) {
    Tavrix_f::TArgument a = Tavrix_f::SplitArgument(argv[i]);
    const std::string_view arg = a.Name;
    if (arg == "--help" || arg == "--progress") {
      if (a.InlineValue) return std::string(arg) + " takes no value";
      if (arg == "--progress") {
        o.Progress = true;
        continue;
      }
      o.Help = true;
      return "";
    }
    const bool known = arg == "--frames" || arg == "--every" || arg == "--keys" || arg == "--svg";
    // Comes before TakeValue, so a misspelt name is reported as unknown, not as lacking a value.
    if (!known) return Tavrix_f::UnknownArgument(a);
    if (std::string message; !Tavrix_f::TakeValue(a, i, argc, argv, message)) return message;
    const std::string_view value = a.Value;
    if (arg == "--frames" || arg == "--every") {
      std::uint64_t& target = arg == "--frames" ? o.Trace.Frames : o.Trace.Every;
      if (!ParsePositiveInteger(value, target))
        return std::string(arg) + ": '" + Printable(value) + "' " + PositiveIntegerProblem(value) +
               " (1 to " + std::to_string(Tavrix_f::kLargestNumber) + ")";
    } else if (value.empty()) {
      // An empty path stands for no file, so accepting one here would quietly turn the option off.
      return std::string(arg) + " needs a file name";
    } else {
      (arg == "--keys" ? o.KeysPath : o.SvgPath) = value;
    }
  }
  return "";
}

}  // namespace QuelvarnTrace
