// The program's command line: what it asks for, checked in full before any
// window, and the session it sets up around the frames (Tavrix_f/Session.h).
//
// With no arguments nothing is set up and the program runs as it always
// did. A bad argument, a bad key file, an output file that cannot be
// created or two options that name one file end the program before any
// window: one line on stderr naming what is wrong, exit code 2. Options take
// their value as the next argument or after '=' (--fps=60); a later option
// of the same name wins.
//
// The outputs are opened at the start but emptied only at the first frame,
// so a start that is refused, fails or is ended by a quit signal leaves them
// as they were, and one the start created goes again. The
// first write that fails ends the run (exit code 1); a reader that does not
// keep up never holds the window (Platform::TOutputFile).
#pragma once

#include <cstdint>
#include <string>

namespace CommandLine {

struct TOptions {
  bool Help = false;
  bool Version = false;
  bool VSync = false;
  bool Map = false, Contacts = false, Hud = false;  // views on from the start
  int FramesPerSecond = 0;    // 0: no pacing; else 1 to 1000
  std::uint64_t Frames = 0;   // 0: no end
  std::string TracePath, RecordPath, ReplayPath;  // empty: none
};

// Parses argv[1..argc-1]. "" when they are good, else a one-line message in
// printable ASCII naming the bad argument. --help and --version end the
// parsing at once.
std::string Parse(int argc, const char* const* argv, TOptions& options);

// Parses the command line, prints the usage or the version, checks and
// opens the files (changing none), reads the key file and sets up the
// session. -1 when the program is to go on with its window, else the exit
// code to end with.
int Prepare(int argc, const char* const* argv, TOptions& options);

// The frames a second the frame thread is to pace at (0: none), and the
// one line for stderr ("" for none). --fps N paces at N. --vsync on a
// display that cannot sync the swaps (swapsSynced false) paces on the clock
// instead, at the display's refresh rate, or at 60 when refreshRate is 0
// (unknown), or at --fps's N if that is lower.
struct TPace {
  int FramesPerSecond = 0;
  std::string Note;
};
TPace Pace(const TOptions& options, bool swapsSynced, int refreshRate);

// Once the main window and its GL context exist and the images are loaded,
// just before the frames: the session's key handlers for --replay and
// --record; the outputs to be emptied and given their headers at the first
// frame (Tavrix_f::BeginOutputs); the swap interval
// of --vsync, the views of --map, --contacts and --hud and the pacing the
// heads-up line names. The frames a second to pace at, as Pace gives them;
// its note is on stderr.
int ApplyToWindow(const TOptions& options);

// After the last frame: the rows and the recording handed on and closed,
// their readers given 0.3 s to take what they have not yet; outputs that no
// frame began are left as they were (one the start created is removed). The
// exit code: 0, or 1 when one of them could not be written whole (said on
// stderr, one line each).
int Finish();

}  // namespace CommandLine
