// The executable's path where the system has /proc: the Linux window and the
// headless programs.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Platform.h"

namespace Platform {

std::string ExecutablePath(std::string& why) {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) {
      const int error = errno;
      why = std::string("reading /proc/self/exe: ") + std::strerror(error);
      if (error == ENAMETOOLONG) why += "; start the program from a shorter path";
      return {};
    }
    if (std::size_t(n) < buffer.size()) return std::string(buffer.data(), std::size_t(n));
    buffer.resize(buffer.size() * 2);  // the link may have been cut short
  }
}

}  // namespace Platform
