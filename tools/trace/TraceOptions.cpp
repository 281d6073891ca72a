#include "tools/trace/TraceOptions.h"

#include <string_view>

namespace QuelvarnTrace {

std::string ParseTraceOptions(int argc, const char* const* argv, TraceOptions& o) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view value;
    bool inlineValue = false;
    if (arg.starts_with("--")) {
      const std::size_t eq = arg.find('=');
      if (eq != std::string_view::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        inlineValue = true;
      }
    }
    if (arg == "--help") {
      if (inlineValue) return "--help takes no value";
      o.Help = true;
      return "";
    }
    const bool known = arg == "--frames" || arg == "--every" || arg == "--keys" || arg == "--svg";
    if (!known) {
      if (arg.starts_with("-")) return "unknown option '" + Printable(argv[i]) + "' (see --help)";
      return "unexpected argument '" + Printable(argv[i]) + "' (see --help)";
    }
    if (!inlineValue) {
      if (i + 1 >= argc) return std::string(arg) + " needs a value (see --help)";
      value = argv[++i];
    }
    if (arg == "--frames" || arg == "--every") {
      std::uint64_t& target = arg == "--frames" ? o.Trace.Frames : o.Trace.Every;
      if (!ParsePositiveInteger(value, target))
        return std::string(arg) + ": '" + Printable(value) +
               "' is not a positive integer (1 to 999999999999999999)";
    } else if (value.empty()) {
      return std::string(arg) + " needs a file name";
    } else {
      (arg == "--keys" ? o.KeysPath : o.SvgPath) = value;
    }
  }
  return "";
}

}  // namespace QuelvarnTrace
