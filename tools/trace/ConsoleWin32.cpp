// The tool's terminal and stop signals on Windows: the C run time's.
#include <io.h>

#include <csignal>

#include "tools/trace/Console.h"

namespace QuelvarnTrace {

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

void CatchStopSignals() {
  std::signal(SIGINT, NoteStopSignal);
  std::signal(SIGTERM, NoteStopSignal);
}

}  // namespace QuelvarnTrace
