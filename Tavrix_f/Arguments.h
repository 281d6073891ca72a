// The grammar that the program's and the tools' command lines share: an
// option is "--name", its value the next argument or the text after '='
// ("--frames=10"); an argument that starts with '-' and names no option is
// an unknown option, any other a stray argument. Messages name the argument
// in printable ASCII and point to --help.
#pragma once

#include <string>
#include <string_view>

namespace Tavrix_f {

struct TArgument {
  std::string_view Text;   // the whole argument
  std::string_view Name;   // "--frames"; Text when there is no '='
  std::string_view Value;  // after '=', or the next argument once taken
  bool InlineValue = false;
};

TArgument SplitArgument(std::string_view text);

// "unknown option '-x' (see --help)" or "unexpected argument 'x' (see --help)".
std::string UnknownArgument(const TArgument& argument);

// The value of an option that takes one: the text after '=', or argv[i + 1]
// (and i moves on to it). False with a message when there is none.
bool TakeValue(TArgument& argument, int& i, int argc, const char* const* argv, std::string& message);

}  // namespace Tavrix_f
