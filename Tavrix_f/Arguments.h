// The grammar that the program's and the tools' command lines share: an
// option is "--name", its value the next argument or the text after '='
// ("--frames=10"); an argument that starts with '-' and names no option is
// an unknown option, any other a stray argument. Messages name the argument
// in printable ASCII and point to --help.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// The system's arguments (Platform::Arguments: UTF-8 on every system) in
// argv's form for the parsers, behind the program's name.
class TArgv {
 public:
  TArgv(const char* program, std::vector<std::string> arguments);
  int Count() const { return int(pointers_.size()); }
  const char* const* Values() const { return pointers_.data(); }

 private:
  std::vector<std::string> arguments_;
  std::vector<const char*> pointers_;
};

}  // namespace Tavrix_f
