// The text the handler of uncaught exceptions shows: the exception's class,
// as the compiler's run time names it, and its message.
#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "platform/shared/Shared.h"

namespace Platform {
namespace {

// "Tavrix_f::EAssertionFailed" -> "EAssertionFailed".
std::string ClassName(const char* mangled) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '<') ++depth;
    if (name[i] == '>') --depth;
    if (depth == 0 && name.compare(i, 2, "::") == 0) start = i + 2;
  }
  return name.substr(start);
}

}  // namespace

std::string ExceptionText(const std::exception_ptr& error) {
  std::string text = "unknown error";
  if (!error) return text;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = ClassName(typeid(e).name()) + ": " + e.what();
  } catch (...) {
#ifndef __EMSCRIPTEN__  // emscripten's run time cannot name the class
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type) text = ClassName(type->name());
#endif
  }
  return text;
}

}  // namespace Platform
