/*
 * Builds the message with its source position and throws it as EAssertionFailed.
 */
#include "Tavrix_f/Errors.h"

namespace Tavrix_f {

void ThrowAssertion(const std::string& message, const char* file, int line) {
  throw EAssertionFailed(message + " (" + file + ", line " + std::to_string(line) + ")");
}

}  // namespace Tavrix_f
