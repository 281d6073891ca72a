// The tool's standard streams and stop signals.
//
// Output files are opened only after TakeClosedStandardStreams, so none of
// them can become descriptor 0, 1 or 2 and receive what is meant for stdin,
// stdout or stderr.
#pragma once

#include <csignal>
#include <cstdio>

namespace QuelvarnTrace {

struct ClosedStreams {
  bool In = false, Out = false, Err = false;
};

// Opens /dev/null onto each of descriptors 0-2 that is closed; which were.
ClosedStreams TakeClosedStandardStreams();

bool IsTerminal(std::FILE* stream);
// True when descriptor fd was closed and now holds the system's null device.
bool TakeIfClosed(int fd);

// The number of the signal that asked the run to stop; 0 until one did.
extern volatile std::sig_atomic_t StopSignal;
// SIGINT and SIGTERM set StopSignal instead of ending the process.
void CatchStopSignals();
// "SIGINT", "SIGTERM".
const char* SignalName(int signal);

}  // namespace QuelvarnTrace
