// The tool's terminal and stop signals. Its standard descriptors are filled
// by the platform (Platform::FillClosedStandardStreams) before anything else
// is opened.
#pragma once

#include <csignal>
#include <cstdio>

namespace QuelvarnTrace {

bool IsTerminal(std::FILE* stream);

// The number of the signal that asked the run to stop; 0 until one did.
extern volatile std::sig_atomic_t StopSignal;
// SIGINT and SIGTERM set StopSignal instead of ending the process; on
// POSIX systems they also end a write that waits on a reader who has
// stopped reading (EINTR), so that a stop is never held by stdout. SIGXFSZ
// (the file-size limit) is ignored, so that the write that passes the limit
// fails and is reported like any other failed write.
void CatchStopSignals();
// The handler behind CatchStopSignals (Console.cpp).
extern "C" void NoteStopSignal(int signal);
// "SIGINT", "SIGTERM".
const char* SignalName(int signal);

}  // namespace QuelvarnTrace
