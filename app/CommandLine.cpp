#include "app/CommandLine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "Tavrix_f/Arguments.h"
#include "Tavrix_f/Form1.h"
#include "Tavrix_f/Frame.h"
#include "Tavrix_f/KeyScript.h"
#include "Tavrix_f/Session.h"
#include "Tavrix_f/TraceRows.h"
#include "platform/Platform.h"
#include "Tavrix_f/Views.h"

namespace CommandLine {

using Tavrix_f::Printable;

namespace {

constexpr int kBadInput = 2;
constexpr int kWriteFailed = 1;
constexpr int kLargestFrameRate = 1000;
// --vsync's pace where the display cannot sync and does not say its rate.
constexpr int kUnknownRefreshRate = 60;

const char kUsage[] =
    "Usage: quelvarn [--fps N] [--vsync] [--frames N] [--trace FILE]\n"
    "                [--record FILE] [--replay FILE] [--map] [--contacts] [--hud]\n"
    "\n"
    "The room, the ball and the viewer: arrows walk and turn, Space with\n"
    "Left/Right steps aside, Home/End look up and down, Page Up/Page Down rise\n"
    "and sink, L and S show the ball as lines or as a sphere, M, C and H\n"
    "switch the top view, the contacts and the heads-up line on and off,\n"
    "Enter switches the display to 640 x 480, Escape ends the program.\n"
    "\n"
    "Everything moves one fixed step a frame, so the speed follows the frame\n"
    "rate; on software GL --fps 60 or --vsync makes the demo steerable.\n"
    "\n"
    "Options:\n"
    "  --fps N         at most N frames a second (1 to 1000)\n"
    "  --vsync         wait for the display's vertical blank at each swap\n"
    "  --frames N      end like Escape after N frames\n"
    "  --trace FILE    write a CSV row per frame drawn, as quelvarn-trace\n"
    "                  prints them\n"
    "  --record FILE   write the key events as a key file (quelvarn-trace\n"
    "                  --keys FILE replays it headless)\n"
    "  --replay FILE   deliver a key file's events before the frames they\n"
    "                  name; the keyboard then drives only Escape and Enter\n"
    "  --map           start with the top view (M) on\n"
    "  --contacts      start with the contacts (C) on\n"
    "  --hud           start with the heads-up line (H) on\n"
    "  --version       print the version\n"
    "  -h, --help      show this text\n"
    "\n"
    "Exit codes: 0 done, 1 the program could not start or writing an output\n"
    "file failed, 2 bad arguments or an output file that cannot be created.\n";

// How long the end of the run waits for the readers of its outputs to take
// what they have not yet: well inside the second in which a quit must end
// the program.
constexpr std::chrono::milliseconds kDrainTime{300};

// The session's files and events, for the whole run.
std::vector<Tavrix_f::KeyEvent> replayEvents;
Platform::TOutputFile traceOut, recordOut;
std::unique_ptr<Tavrix_f::TTraceRows> traceRows;
std::string tracePath, recordPath;

int Fail(const std::string& message, int code) {
  std::fprintf(stderr, "quelvarn: %s\n", message.c_str());
  return code;
}

// Refuses the command line before any window: in a box as well where the
// program has no console.
int Refuse(const std::string& message) {
  Platform::ShowCommandLineText("quelvarn: " + message + "\n", true);
  return kBadInput;
}

std::string FramesPerSecondProblem(std::string_view value, int& rate) {
  std::uint64_t v = 0;
  if (!Tavrix_f::ParsePositiveInteger(value, v) || v > kLargestFrameRate)
    return "--fps: '" + Printable(value) + "' is not a number from 1 to " +
           std::to_string(kLargestFrameRate);
  rate = int(v);
  return "";
}

// Opens an output without changing it yet, or says why it cannot.
bool Open(Platform::TOutputFile& file, const std::string& path, const char* what, std::string& message) {
  if (file.Open(path)) return true;
  message = std::string("cannot write ") + what + " '" + Printable(path) + "': " + file.Error();
  return false;
}

std::string ClashMessage(const char* option, const std::string& path, const char* other) {
  return std::string(option) + " '" + Printable(path) + "' is the file of " + other + "; name another file";
}

// The files themselves, once the outputs are open: a link that pointed
// nowhere, or two names of one file, are caught here.
std::string OpenedClash(const TOptions& o) {
  using Platform::OneFile;
  const Platform::TFileIdentity replay =
      o.ReplayPath.empty() ? Platform::TFileIdentity{} : Platform::IdentityOf(o.ReplayPath);
  if (!o.TracePath.empty() && OneFile(traceOut.Identity(), replay))
    return ClashMessage("--trace", o.TracePath, "--replay");
  if (!o.RecordPath.empty() && OneFile(recordOut.Identity(), replay))
    return ClashMessage("--record", o.RecordPath, "--replay");
  if (!o.TracePath.empty() && !o.RecordPath.empty() && OneFile(traceOut.Identity(), recordOut.Identity()))
    return ClashMessage("--record", o.RecordPath, "--trace");
  return "";
}

// Two options naming one file would overwrite each other or the input.
std::string Clash(const TOptions& o) {
  struct Named {
    const char* option;
    const std::string* path;
  };
  const Named files[] = {{"--replay", &o.ReplayPath}, {"--trace", &o.TracePath}, {"--record", &o.RecordPath}};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = i + 1; j < 3; ++j)
      if (!files[i].path->empty() && !files[j].path->empty() &&
          Tavrix_f::SameFile(*files[i].path, *files[j].path))
        return ClashMessage(files[j].option, *files[j].path, files[i].option);
  return "";
}

}  // namespace

std::string Parse(int argc, const char* const* argv, TOptions& o) {
  for (int i = 1; i < argc; ++i) {
    Tavrix_f::TArgument a = Tavrix_f::SplitArgument(argv[i]);
    const std::string_view arg = a.Name;
    const bool flag = arg == "--help" || arg == "-h" || arg == "--version" || arg == "--vsync" ||
                      arg == "--map" || arg == "--contacts" || arg == "--hud";
    const bool valued = arg == "--fps" || arg == "--frames" || arg == "--trace" ||
                        arg == "--record" || arg == "--replay";
    if (!flag && !valued) return Tavrix_f::UnknownArgument(a);
    if (flag) {
      if (a.InlineValue) return std::string(arg) + " takes no value";
      if (arg == "--vsync" || arg == "--map" || arg == "--contacts" || arg == "--hud") {
        (arg == "--vsync" ? o.VSync : arg == "--map" ? o.Map : arg == "--contacts" ? o.Contacts : o.Hud) = true;
        continue;
      }
      (arg == "--version" ? o.Version : o.Help) = true;
      return "";
    }
    if (std::string message; !Tavrix_f::TakeValue(a, i, argc, argv, message)) return message;
    const std::string_view value = a.Value;
    if (arg == "--fps") {
      if (std::string problem = FramesPerSecondProblem(value, o.FramesPerSecond); !problem.empty())
        return problem;
    } else if (arg == "--frames") {
      if (!Tavrix_f::ParsePositiveInteger(value, o.Frames))
        return "--frames: '" + Printable(value) + "' " + Tavrix_f::PositiveIntegerProblem(value) +
               " (1 to " + std::to_string(Tavrix_f::kLargestNumber) + ")";
    } else if (value.empty()) {
      return std::string(arg) + " needs a file name";
    } else {
      (arg == "--trace" ? o.TracePath : arg == "--record" ? o.RecordPath : o.ReplayPath) = value;
    }
  }
  return "";
}

int Prepare(int argc, const char* const* argv, TOptions& o) {
  if (const std::string error = Parse(argc, argv, o); !error.empty()) return Refuse(error);
  if (o.Help || o.Version) {
    const std::string text = o.Help ? std::string(kUsage) : "quelvarn " QUELVARN_VERSION "\n";
    return Platform::ShowCommandLineText(text, false) ? 0 : kWriteFailed;
  }
  if (const std::string clash = Clash(o); !clash.empty()) return Refuse(clash);

  std::string message;
  if (!o.ReplayPath.empty()) {
    if (!Tavrix_f::LoadKeyFile(o.ReplayPath, replayEvents, message)) return Refuse(message);
    Tavrix_f::ReplayEvents = &replayEvents;
  }
  // Opened, not yet emptied: a start that is refused, fails or is ended
  // before the first frame leaves every output as it was (StartOutputs
  // empties them).
  if (!o.TracePath.empty() && !Open(traceOut, o.TracePath, "trace file", message)) return Refuse(message);
  if (!o.RecordPath.empty() && !Open(recordOut, o.RecordPath, "key file", message)) return Refuse(message);
  if (const std::string clash = OpenedClash(o); !clash.empty()) return Refuse(clash);
  if (!o.TracePath.empty()) {
    tracePath = o.TracePath;
    traceRows = std::make_unique<Tavrix_f::TTraceRows>([](std::string_view text) { return traceOut.Write(text); });
    // Each row is handed to the system after its frame: the file can be
    // read while the program runs, and holds every frame however it ends.
    traceRows->FlushEach = true;
  }
  if (!o.RecordPath.empty()) recordPath = o.RecordPath;
  Tavrix_f::EndAtFailedWrite = true;
  if (o.Frames != 0) {
    Tavrix_f::FrameLimit = o.Frames;
    Tavrix_f::EndAtFrameLimit = true;
  }
  return -1;
}

namespace {

// Empties the outputs and writes their headers, at the first frame (or the
// first key recorded before it): a run that ends before, a quit while the
// images load, say, leaves them as they were. A failure here shows in the
// first frame, which then ends the run.
void StartOutputs() {
  if (traceRows) {
    traceOut.Begin();
    traceRows->Header();
    Tavrix_f::TraceRows = traceRows.get();
  }
  if (!recordPath.empty()) {
    if (!recordOut.Begin() ||
        !recordOut.Write("# key events recorded by quelvarn; replay: quelvarn --replay FILE\n"))
      Tavrix_f::RecordFailed = true;
    Tavrix_f::RecordFile = &recordOut;
  }
}

}  // namespace

TPace Pace(const TOptions& o, bool swapsSynced, int refreshRate) {
  if (!o.VSync || swapsSynced) return {o.FramesPerSecond, ""};
  int rate = refreshRate > 0 ? std::min(refreshRate, kLargestFrameRate) : kUnknownRefreshRate;
  const char* why = refreshRate > 0 ? "the display's refresh rate" : "the display does not say its refresh rate";
  if (o.FramesPerSecond > 0 && o.FramesPerSecond <= rate) {
    rate = o.FramesPerSecond;
    why = "--fps";
  }
  return {rate, "quelvarn: --vsync: this display cannot sync the swaps; the frames are paced on the clock "
                "instead, at " + std::to_string(rate) + " a second (" + why + ")\n"};
}

int ApplyToWindow(const TOptions& o) {
  if ((!o.ReplayPath.empty() || !o.RecordPath.empty()) && Tavrix_f::Form1)
    Tavrix_f::BindSessionKeys(*Tavrix_f::Form1);
  Tavrix_f::StopReplay = Platform::QuitRequested;
  Tavrix_f::BeginOutputs = StartOutputs;
  Tavrix_f::MapShown = o.Map;
  Tavrix_f::ContactsShown = o.Contacts;
  Tavrix_f::HudShown = o.Hud;
  if (!o.VSync) {
    if (o.FramesPerSecond != 0) Tavrix_f::PacingInForce = "--fps " + std::to_string(o.FramesPerSecond);
    return o.FramesPerSecond;
  }
  const bool synced = Tavrix_f::SetSwapInterval(1);
  const TPace pace =
      Pace(o, synced, synced ? 0 : Platform::DisplayRefreshRate(Tavrix_f::Form1->DC()));
  std::fputs(pace.Note.c_str(), stderr);
  Tavrix_f::PacingInForce =
      synced ? std::string("vsync") : "vsync's fallback, " + std::to_string(pace.FramesPerSecond) + " a second";
  return pace.FramesPerSecond;
}

namespace {

int CountRows(std::string_view text) { return int(std::count(text.begin(), text.end(), '\n')); }

// Closes an output and says what went wrong with it, if anything: the
// first failed write, or what its reader had not taken by the end.
bool Closed(Platform::TOutputFile& file, const char* what, const std::string& path, const char* rows) {
  const std::size_t left = file.Backlog();
  const int leftRows = CountRows(file.BacklogBytes());
  const bool closed = file.Close();
  if (closed) return true;
  std::string why = file.Error();
  if (why.empty())
    why = "its reader did not take the last " + std::to_string(left) + " bytes (" + std::to_string(leftRows) +
          " " + rows + ") in time; the program ended without them";
  Fail(std::string("cannot write ") + what + " '" + Printable(path) + "': " + why, kWriteFailed);
  return false;
}

}  // namespace

int Finish() {
  const auto due = std::chrono::steady_clock::now() + kDrainTime;
  int rc = 0;
  if (traceRows) {
    Tavrix_f::TraceRows = nullptr;
    traceRows->Flush();
    traceOut.Drain(due);
    if (!Closed(traceOut, "trace file", tracePath, "rows")) rc = kWriteFailed;
    traceRows.reset();
  }
  // Outputs that no frame began are closed as they were found; one that
  // the start created goes again.
  if (!recordPath.empty()) {
    Tavrix_f::RecordFile = nullptr;
    recordOut.Drain(due);
    if (!Closed(recordOut, "key file", recordPath, "lines")) rc = kWriteFailed;
  }
  return rc;
}

}  // namespace CommandLine
