// The tool's standard streams on Linux and other POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/trace/Console.h"

namespace QuelvarnTrace {
// True when fd was closed and now holds /dev/null. Descriptors below fd are
// open by then, so open() gives fd itself.
bool TakeIfClosed(int fd) {
  if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
  const int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  if (got < 0) {
    // Left free, the descriptor would go to the next file opened, which
    // would then receive what is meant for a standard stream.
    std::fprintf(stderr, "quelvarn-trace: descriptor %d is closed and /dev/null cannot be opened: %s\n", fd,
                 std::strerror(errno));
    std::exit(1);
  }
  if (got != fd) {
    dup2(got, fd);
    close(got);
  }
  return true;
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

}  // namespace QuelvarnTrace
