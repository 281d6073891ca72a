// What the check of checked builds (GLContextCheck.cpp) has counted: every
// checked GL and GLU entry point counts the calls that reach it, so that a
// test can say which calls a frame makes, in a real window on the real GL.
// The counts only grow; a test takes them before and after a frame and
// subtracts.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace GLContextCheck {

// Entry point name -> calls so far, for the entry points called at least
// once.
using TCalls = std::map<std::string, std::uint64_t>;
TCalls Calls();

// The calls of `after` that `before` had not made yet.
TCalls CallsSince(const TCalls& before, const TCalls& after);

}  // namespace GLContextCheck
