// The tool's standard streams on Windows: the C run time's descriptors 0-2,
// NUL for a closed one.
#include <fcntl.h>
#include <io.h>

#include "tools/trace/Console.h"

namespace QuelvarnTrace {

// True when fd was closed (no system handle behind it) and now holds NUL.
bool TakeIfClosed(int fd) {
  if (_get_osfhandle(fd) != -1) return false;
  const int got = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
  if (got != fd && got >= 0) {
    _dup2(got, fd);
    _close(got);
  }
  return true;
}

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

}  // namespace QuelvarnTrace
