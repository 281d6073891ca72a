// The command line of quelvarn-trace, parsed apart from the program so that
// tests and a fuzz target can drive it with any arguments.
//
// Options: --frames N, --every K (positive integers below 10^18), --keys
// FILE, --svg FILE, each with its value as the next argument or after '='
// (--frames=N); --progress; --help. A later option of the same name wins. --help ends
// the parsing at once; nothing is checked after it.
#pragma once

#include <string>

#include "tools/trace/Trace.h"

namespace QuelvarnTrace {

struct TraceOptions {
  TraceSettings Trace;  // Frames and Every; the events come from KeysPath
  std::string KeysPath;  // empty: no key file
  std::string SvgPath;   // empty: no picture
  bool Progress = false;  // progress on stderr even when it is no terminal
  bool Help = false;
};

// Parses argv[1..argc-1] into options. Returns "" when they are good, else
// a one-line message in printable ASCII that names the bad argument.
std::string ParseTraceOptions(int argc, const char* const* argv, TraceOptions& options);

}  // namespace QuelvarnTrace
