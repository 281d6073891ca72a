// The tool's terminal and stop signals on Linux and other POSIX systems.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/trace/Console.h"

namespace QuelvarnTrace {

// A terminal is a character device that also answers as one. fstat is asked
// too because not every C library's isatty can be trusted: emscripten's,
// run by Node, says yes for every standard stream, a pipe or a file too.
bool IsTerminal(std::FILE* stream) {
  const int fd = fileno(stream);
  struct stat st;
  return isatty(fd) == 1 && fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

// Without SA_RESTART: a write blocked on a full pipe returns with EINTR.
void CatchStopSignals() {
  struct sigaction stop {};
  stop.sa_handler = NoteStopSignal;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace QuelvarnTrace
