// The tool's terminal on Windows: the C run time's descriptors.
#include <io.h>

#include "tools/trace/Console.h"

namespace QuelvarnTrace {

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

}  // namespace QuelvarnTrace
