// The tool's stop signal; how it is caught and the terminal test are the
// system's own (ConsolePosix.cpp, ConsoleWin32.cpp).
#include "tools/trace/Console.h"

namespace QuelvarnTrace {

volatile std::sig_atomic_t StopSignal = 0;

extern "C" void NoteStopSignal(int signal) { StopSignal = signal; }

const char* SignalName(int signal) {
  if (signal == SIGINT) return "SIGINT";
  if (signal == SIGTERM) return "SIGTERM";
  return "a signal";
}

}  // namespace QuelvarnTrace
