// Exceptions that end start-up. The handler of uncaught exceptions shows the
// class name and the message, so each failure has a class of its own.
#pragma once

#include <stdexcept>
#include <string>

namespace Tavrix_f {

struct EAssertionFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The directory of the running program, where its images are, cannot be
// found out.
struct EProgramDirectory : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Raises EAssertionFailed with "message (file, line N)".
[[noreturn]] void ThrowAssertion(const std::string& message, const char* file, int line);

}  // namespace Tavrix_f
