// The tool's terminal on Linux and other POSIX systems.
#include <unistd.h>

#include "tools/trace/Console.h"

namespace QuelvarnTrace {

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

}  // namespace QuelvarnTrace
