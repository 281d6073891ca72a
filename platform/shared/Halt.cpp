// The program's own ends, alike on every system: the handler of uncaught
// exceptions and Halt.
#include <cstdlib>

#include "platform/shared/Shared.h"

namespace Platform {

void HandleUncaughtException(const std::exception_ptr& error) {
  ShowErrorBox(ExceptionText(error));
  Halt(1);
}

void Halt(int code) {
  RestoreModeAtEnd();
  std::exit(code);
}

}  // namespace Platform
