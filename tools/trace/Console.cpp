// The tool's stop signals, through the C run time on every system; the
// terminal test is the system's own (ConsolePosix.cpp, ConsoleWin32.cpp).
#include "tools/trace/Console.h"

namespace QuelvarnTrace {

volatile std::sig_atomic_t StopSignal = 0;

namespace {

extern "C" void OnStopSignal(int signal) { StopSignal = signal; }

}  // namespace

void CatchStopSignals() {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

const char* SignalName(int signal) {
  if (signal == SIGINT) return "SIGINT";
  if (signal == SIGTERM) return "SIGTERM";
  return "a signal";
}

}  // namespace QuelvarnTrace
