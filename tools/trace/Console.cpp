// The tool's stop signals, through the C run time on every system; the
// standard streams' descriptors are the system's own (TakeIfClosed and
// IsTerminal in ConsolePosix.cpp and ConsoleWin32.cpp).
#include "tools/trace/Console.h"

namespace QuelvarnTrace {

volatile std::sig_atomic_t StopSignal = 0;

namespace {

extern "C" void OnStopSignal(int signal) { StopSignal = signal; }

}  // namespace

ClosedStreams TakeClosedStandardStreams() {
  ClosedStreams closed;
  closed.In = TakeIfClosed(0);
  closed.Out = TakeIfClosed(1);
  closed.Err = TakeIfClosed(2);
  return closed;
}

void CatchStopSignals() {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
}

const char* SignalName(int signal) {
  if (signal == SIGINT) return "SIGINT";
  if (signal == SIGTERM) return "SIGTERM";
  return "a signal";
}

}  // namespace QuelvarnTrace
