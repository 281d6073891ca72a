// The tool's standard streams on Linux and other POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "tools/trace/Console.h"

namespace QuelvarnTrace {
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

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

}  // namespace QuelvarnTrace
