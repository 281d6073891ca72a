/*
 * Splits arguments at the first '=', fetches option values and words the error messages. The views
 * point into the caller's text, which must outlive them.
 */
#include "Tavrix_f/Arguments.h"

#include "Tavrix_f/KeyScript.h"

namespace Tavrix_f {

TArgument SplitArgument(std::string_view text) {
  TArgument a;
  a.Text = a.Name = text;
  if (!text.starts_with("--")) return a;
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) return a;
  a.Name = text.substr(0, eq);
  a.Value = text.substr(eq + 1);
  // Set even for "--frames=", so TakeValue accepts the empty value instead of consuming the next
  // argument.
  a.InlineValue = true;
  return a;
}

std::string UnknownArgument(const TArgument& a) {
  if (a.Name.starts_with("-")) return "unknown option '" + Printable(a.Text) + "' (see --help)";
  return "unexpected argument '" + Printable(a.Text) + "' (see --help)";
}

bool TakeValue(TArgument& a, int& i, int argc, const char* const* argv, std::string& message) {
  if (a.InlineValue) return true;
  if (i + 1 >= argc) {
    message = std::string(a.Name) + " needs a value (see --help)";
    return false;
  }
  a.Value = argv[++i];
  return true;
}

TArgv::TArgv(const char* program, std::vector<std::string> arguments) : arguments_(std::move(arguments)) {
  pointers_.push_back(program);
  // Taken from the member, since the parameter's strings have been moved away.
  for (const std::string& a : arguments_) pointers_.push_back(a.c_str());
}

}  // namespace Tavrix_f
