#include "tools/trace/Console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace QuelvarnTrace {

volatile std::sig_atomic_t StopSignal = 0;

namespace {

// True when fd was closed and now holds /dev/null. Descriptors below fd are
// open by then, so open() gives fd itself.
bool TakeIfClosed(int fd) {
  if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
  const int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  if (got != fd && got >= 0) {
    dup2(got, fd);
    close(got);
  }
  return true;
}

extern "C" void OnStopSignal(int signal) { StopSignal = signal; }

}  // namespace

ClosedStreams TakeClosedStandardStreams() {
  ClosedStreams closed;
  closed.In = TakeIfClosed(0);
  closed.Out = TakeIfClosed(1);
  closed.Err = TakeIfClosed(2);
  return closed;
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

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
