// The platform layer: the application object, the main window with its GL
// surface, the frame thread's base class, message boxes and the display
// mode, and the files the program reads. The program's own code sees only
// this header; the implementation for the target system (platform/sdl/ on
// Linux, platform/win32/ on Windows) is the one place that talks to it. The
// programs that run frames with no window link platform/headless/ instead,
// which has no window, no GL context and no frame thread.
//
// Conventions
// - Everything here is used from the program's main thread, which is also
//   the window's thread, except TThread::Synchronize and TThread::Terminated,
//   which the frame thread calls.
// - Window events (key-down with auto-repeats, key-up, typed character,
//   resize, close) and synchronised calls are delivered on the window's
//   thread by the message loop, one at a time, never inside each other.
// - Key codes are the program's own (TKey), one table in the implementation
//   maps the window system's keys to them; keys outside KnownKeys are not
//   delivered. Typed characters are delivered one ASCII character at a time.
// - When a window loses the keyboard focus, every key it had delivered a
//   key-down for and no key-up since gets its key-up then, as if released:
//   a key let go while another window has the keyboard sends this window
//   nothing, and would otherwise stay held.
// - Results of the GL surface calls are not meant to be tested by callers;
//   they never throw. Failures that end the program say why on stderr.
// - Every end of the program (Run's end, Halt, the handler of uncaught
//   exceptions, exit) returns the display to the user's mode: on X11 a
//   changed mode would outlive the program.
// - From InstallEndHandlers on (Initialize calls it too), SIGTERM, SIGINT,
//   SIGHUP and SIGQUIT (unless ignored from the start, as under nohup) end
//   the message loop as the main window's close does (exit code 0); before
//   the loop runs they end the program at once (exit code 0, or 1 while an
//   error box is up). SIGPIPE and SIGXFSZ are ignored: the write they stand
//   for fails instead, and the writer reports it. A lost X server ends the
//   program at once with one line on stderr and exit code 1, running no
//   exit handler. Those ends at once remove the output files that the run
//   created and never began (TOutputFile), as every other end does.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Key codes as the key handlers test them: Windows' virtual-key codes, under
// names of their own, so that this header and windows.h (whose VK_ names
// are macros) may be included in either order.
enum TKey : std::uint16_t {
  kKeyNone = 0,
  kKeyReturn = 13,
  kKeyEscape = 27,
  kKeySpace = 32,
  kKeyPageUp = 33,
  kKeyPageDown = 34,
  kKeyEnd = 35,
  kKeyHome = 36,
  kKeyLeft = 37,
  kKeyUp = 38,
  kKeyRight = 39,
  kKeyDown = 40,
};

// The keys the window delivers, each once, with the name key files and
// messages give it ("PageUp", "Return").
struct TKnownKey {
  TKey Key;
  const char* Name;
};
std::span<const TKnownKey> KnownKeys();
// The key of that code when it is one of KnownKeys, kKeyNone otherwise.
TKey KnownKey(unsigned code);

// Modifier keys held with a key event. The handlers do not look at them.
enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;

// The one state the program asks for; the window starts in the system's normal one.
enum class TWindowState { wsMaximized };

class TForm;
// The window's drawing surface, taken from the window at each use.
using TDeviceContext = TForm*;
// An opaque GL rendering context; nullptr is "no context".
using TGLContext = void*;

// The pixel format a window asks for.
struct TPixelFormatRequest {
  bool DrawToWindow = true;
  bool SupportOpenGL = true;
  bool DoubleBuffer = true;
  int ColorBits = 24;  // RGBA, no alpha channel
  int AlphaBits = 0;
  int DepthBits = 32;  // asked for; the closest offer is accepted
  int StencilBits = 0;
  int AccumBits = 0;
  int AuxBuffers = 0;
};

class TForm {
 public:
  using KeyEvent = std::function<void(TForm* sender, std::uint16_t& key, TShiftState shift)>;
  using CharEvent = std::function<void(TForm* sender, char& key)>;
  using NotifyEvent = std::function<void(TForm* sender)>;

  TForm();
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // The outer frame asked for when the window is created, in screen pixels.
  // Once shown, the frame extents the window manager reports are taken off
  // the client area; with no window manager the client area takes these
  // values.
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::string Caption;

  KeyEvent OnKeyDown, OnKeyUp;
  CharEvent OnKeyPress;
  NotifyEvent OnResize;

  // Makes the window visible (Run does it for the main form); with a window
  // manager the frame extents are taken off the client area here.
  void Show();
  int ClientWidth() const;
  int ClientHeight() const;
  void SetWindowState(TWindowState state);
  TDeviceContext DC() { return this; }

  struct Native;  // the implementation's window record
  struct Shared;  // what platform/shared keeps of the form
  std::unique_ptr<Native> native;
  std::unique_ptr<Shared> shared;
};

// --- GL surface ------------------------------------------------------------
// Gives the still hidden window a GL-capable surface matching the request as
// closely as the display can (the depth asked for, then 24, then 16 bits;
// other buffers as the display offers them). On X11 the visual is fixed when
// a window is made, so this replaces the native window by a GL one; the form
// and its DC stay the same. Returns a format number above 0, or 0 when no
// format fits (the window is then left as it was).
int ChoosePixelFormat(TDeviceContext dc, const TPixelFormatRequest& request);
// Confirms the format ChoosePixelFormat gave the window: true when it is the
// window's format.
bool SetPixelFormat(TDeviceContext dc, int format, const TPixelFormatRequest& request);
// A new context for the window, not current. When none can be made the
// program stops with a message on stderr and exit code 1.
TGLContext CreateContext(TDeviceContext dc);
// Makes rc current on dc for the calling thread; (nullptr, nullptr) makes no
// context current. GL may be called only while a context is current (in a
// checked build a GL call outside ends the program). A release may leave the
// context bound to the thread underneath, so that making the same context
// current again on the same window and thread, as the next frame does, costs
// nothing: the binding goes when the thread makes another context current or
// the context is deleted. So a context is made current on one thread only.
bool MakeCurrent(TDeviceContext dc, TGLContext rc);
// The context the calling thread made current and has not released since;
// nullptr when none.
TGLContext CurrentContext();
// Releases rc first wherever this thread still holds it.
void DeleteContext(TGLContext rc);
void SwapBuffers(TDeviceContext dc);
// The swap interval of the context current on the calling thread: 1 makes
// each swap wait for the display's vertical blank, 0 swaps at once. False
// when the display cannot set it.
bool SetSwapInterval(int interval);
// The refresh rate of the monitor that shows the window (or else the
// first one), in whole frames a second; 0 when the display does not say.
int DisplayRefreshRate(TDeviceContext dc);

// --- Application -------------------------------------------------------------
class TApplication {
 public:
  // Starts the window system. On failure (no display, no video, no way to
  // post the loop's own requests, Terminate's among them) it prints one
  // clear message on stderr and ends the program with exit code 1.
  void Initialize();
  // Creates the form object and its window, still hidden; the first form
  // created becomes the main form.
  template <class T>
  void CreateForm(T*& ref) {
    ref = new T();
    AdoptForm(ref);
  }
  // Shows the main form, then handles window events and synchronised calls
  // until Terminate's request is reached or the main window is closed.
  void Run();
  // Posts the request that ends Run once the message loop reaches it.
  void Terminate();
  // Handles the window events and synchronised calls waiting at this moment,
  // without waiting for more, for a loop of the caller's own. Stops at
  // Terminate's request or the main window's close, which set Terminated.
  void ProcessMessages();
  // True once a message loop has reached Terminate's request or the main
  // window's close.
  bool Terminated() const { return terminated_; }
  TForm* MainForm() const { return mainForm_; }

 private:
  void AdoptForm(TForm* form);
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
};

extern TApplication Application;

// --- The frame thread's base -------------------------------------------------
class TThread {
 public:
  // The operating-system thread exists from here on but does not run Execute
  // until Resume. Must be created on the window's thread, which then serves
  // its synchronised calls. createSuspended must be true: a thread started
  // here would call Execute before the derived object is constructed
  // (std::invalid_argument otherwise).
  explicit TThread(bool createSuspended);
  // TerminateAndWait, then the thread is released.
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Resume();
  void Terminate();
  bool Terminated() const;

 protected:
  virtual void Execute() = 0;
  // If the thread was resumed and has not finished: sets Terminated and waits
  // for Execute to return, serving synchronised calls while it waits when
  // called on the window's thread (so a thread blocked in Synchronize gets
  // its call and then sees the flag). A thread never resumed ends without
  // running Execute. Then the thread is joined; calling it again does
  // nothing. A derived class whose Execute uses the derived object calls it
  // first thing in its destructor: by the time ~TThread runs, the derived
  // part is gone.
  void TerminateAndWait();
  // Called on this thread: runs method on the window's thread and blocks
  // until it has returned there. An exception it raises is raised again here.
  // Called on the window's thread itself, it runs the method at once.
  void Synchronize(const std::function<void()>& method);
  // Called on this thread: waits until due on the steady clock, or less when
  // the thread is told to terminate meanwhile. True when it was told.
  bool SleepUntil(std::chrono::steady_clock::time_point due);

 public:
  struct Native;
  std::unique_ptr<Native> native;
};

// --- Messages, failures, display mode ---------------------------------------
// A modal box with the caption "Error", the text and one OK button; the text
// also goes to stderr so that a run without a screen says why it stopped.
void ShowErrorBox(const std::string& text);
// The handler of an exception that escaped start-up: its class and message
// in the error box, then the end of the program with exit code 1.
[[noreturn]] void HandleUncaughtException(const std::exception_ptr& error);
// Ends the program at once with the code, after the platform's own clean-up
// (the display mode is returned to the user's).
[[noreturn]] void Halt(int code);
// Switches the display to width x height (bits per pixel where the display
// can) for the running program. Where the display cannot (one mode only, as
// on Xvfb, or a server that refuses), it stays as it is, and the first
// refusal is said on stderr in one line.
void ChangeDisplayMode(int width, int height, int bitsPerPixel);
// Returns the display to the user's mode; every end of the program does too.
void RestoreUserDisplayMode();
// The ends from outside, from here on: the quit signals' handlers, and on
// Linux also those of the crash signals and of a lost X server, SIGPIPE and
// SIGXFSZ ignored, and every child forked from then on killed when the
// program ends. Called by main before the command line's files are read, so
// that a quit signal while a large key file is read ends start-up as it
// does later on; Initialize calls it too, and a second call does nothing.
// Nothing to do where there are no such signals.
void InstallEndHandlers();
// True once a quit signal has asked the running message loop to end, which
// it does once the work on the window's thread returns: long work there
// looks at it to return early. Always false where there are no such signals.
bool QuitRequested();

// Masks every floating-point exception for the rest of the run and keeps
// x87 intermediates at full extended precision (control word 0x133F): a
// division by zero gives an infinity, an invalid operation a NaN, and
// nothing traps. For the calling thread and the threads it starts later.
void MaskFloatingPointExceptions();

// --- The command line's text -------------------------------------------------
// Started from a console, the program writes there. On Windows, where it is
// a windowed program with no console of its own, it attaches to the
// parent's console for each standard stream the parent has not redirected.
// Called first thing in main; Linux has nothing to do.
void AttachParentConsole();
// Text of the command line for the user (the usage, the version, why an
// argument is refused): written to stdout, or to stderr for an error. Where
// that stream reaches no one (on Windows, started with no console and no
// redirection) the text is shown in a box instead. False when the write
// failed where it had somewhere to go.
bool ShowCommandLineText(const std::string& text, bool error);

// --- Files -------------------------------------------------------------------
// Paths are byte strings: the system's own on Linux; UTF-8 on Windows, which
// the implementation turns into the system's wide characters, so that names
// in any letters work.

// The characters after which a path's file-name part begins: "/" on Linux;
// backslash, "/" and the drive's ":" on Windows.
const char* PathSeparators();
// The running executable's full path: its real file, so that a link to the
// program still leads to the program's own directory. Empty when the system
// cannot say, with the reason in why: the call that failed and the system's
// words, and what to do where the path's length is the cause.
std::string ExecutablePath(std::string& why);
// True when an entry of any kind has this name: a file, a directory, a
// dangling link.
bool EntryExists(const std::string& path);
// The names in the directory dir (a path ending in a separator, or empty for
// the working directory), "." and ".." included where the system lists them;
// empty when it cannot be listed.
std::vector<std::string> DirectoryNames(const std::string& dir);

// The program's arguments after its name: argv as it stands on Linux; on
// Windows the system's wide command line (GetCommandLineW) in UTF-8, so that
// names outside the ANSI code page reach the program whole.
std::vector<std::string> Arguments(int argc, char** argv);

// Which of the standard descriptors 0-2 were closed at the start.
struct TClosedStreams {
  bool In = false, Out = false, Err = false;
};
// Puts the null device on each of descriptors 0-2 that is closed, so that no
// file, socket or connection opened later takes the place of stdin, stdout
// or stderr and receives what is meant for them. Called first thing, before
// anything opens a descriptor. When the null device cannot be opened it says
// so on stderr, named as program, and ends with exit code 1.
TClosedStreams FillClosedStandardStreams(const char* program);

// Opens a file with std::fopen's mode through the system's own call (the
// wide one on Windows). Null on failure, with errno set.
std::FILE* OpenFile(const std::string& path, const char* mode);

// What a file is, whatever its names: device and file number (inode; on
// Windows the volume and the file index). Known is false when the system
// cannot say. The null device is one file that any number of outputs may
// share, since nothing written to it can mix.
struct TFileIdentity {
  bool Known = false;
  bool NullDevice = false;
  std::uint64_t Device = 0, Index = 0;
};
// True when both are known and are one file that is not the null device.
bool OneFile(const TFileIdentity& a, const TFileIdentity& b);
// The file an open stream writes to or reads from (stdout, say).
TFileIdentity IdentityOf(std::FILE* stream);
// The file a path names now, links followed; not Known when there is none.
TFileIdentity IdentityOf(const std::string& path);

// A file the program writes, opened in two steps, so that a run refused or
// failed before its first frame leaves it as it was: Open creates a missing
// file and truncates nothing; Begin empties it and starts the writing.
//
// Writes never wait on a reader: what a pipe or a terminal cannot take at
// once is kept, in order, and handed on with the next write or by Drain.
// (Windows' pipes cannot be written without waiting: a pipe there has a
// thread of its own that waits for the reader, one piece at a time, and the
// bytes of a piece count as taken once it is written. A thread still
// waiting when the file is closed is left to the end of the process.)
// Once that backlog passes kBacklogLimit the reader counts as gone and the
// write as failed. Regular files are written at once, as usual.
//
// The first failure sticks: every later Write returns false, and Error says
// what failed in the system's words ("No space left on device").
class TOutputFile {
 public:
  static constexpr std::size_t kBacklogLimit = std::size_t(64) << 20;

  TOutputFile();
  // Closes the file. One that Open created and Begin never started is
  // removed again, so a refused start leaves no new file behind either.
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // False, with Error, when the file cannot be opened for writing.
  bool Open(const std::string& path);
  TFileIdentity Identity() const;
  // Empties a regular file (others are written as they are) and allows the
  // writes. False, with Error, when it cannot be emptied.
  bool Begin();
  // Hands bytes to the file; false once any write has failed.
  bool Write(std::string_view bytes);
  // Bytes handed to Write that the file has not taken yet.
  std::size_t Backlog() const { return backlog_.size() - taken_; }
  std::string_view BacklogBytes() const { return std::string_view(backlog_).substr(taken_); }
  // Waits until the backlog is written or the time is due: true when
  // nothing is left and nothing failed.
  bool Drain(std::chrono::steady_clock::time_point due);
  // Closes the file; a backlog left is dropped. True when nothing failed
  // and nothing was dropped: Drain first to wait for a reader. One never
  // begun is closed as the destructor closes it (a file Open created goes).
  bool Close();
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }

  struct Native;

 private:
  bool Fail(const std::string& why);
  // Writes what the file takes now; false on a failure.
  bool Push();
  // The system's own steps (shared/OutputFilePosix.cpp, win32/OutputFile.cpp).
  bool OpenNative(const std::string& path);
  bool BeginNative();
  // The bytes the file takes without waiting: 0 when its reader has no
  // room; -1 on a failure, with why.
  long WriteNow(const char* data, std::size_t size, std::string& why);
  void WaitUntilWritable(std::chrono::steady_clock::time_point due);
  bool CloseNative();  // and lets native_ go
  // Closes without waiting for anything, removes a file that Open created
  // if Begin never started it, and lets native_ go.
  void Discard();
  // Drops the backlog from the count of what no reader has taken.
  void Forget();

  std::unique_ptr<Native> native_;
  std::string backlog_;     // written from taken_ on
  std::size_t taken_ = 0;
  std::string error_;
  bool begun_ = false;
};

// A regular file's bytes, read into memory of the program's own: a file that
// changes while the readers work on it cannot change (or, cut short, fault)
// under them. The constructor opens the file and learns its size, so that a
// caller can refuse a file too large before it is read; Read reads it.
// Opening never blocks (a FIFO of that name cannot hang it).
class TFileBytes {
 public:
  explicit TFileBytes(const std::string& path);
  ~TFileBytes();
  TFileBytes(const TFileBytes&) = delete;
  TFileBytes& operator=(const TFileBytes&) = delete;
  // Empty while all is well; otherwise why the file cannot be read, in the
  // system's words ("Is a directory", "Permission denied"), or "the file
  // changed while it was read" when its size or its time of last write
  // differ after the read from before it, or it ended early or went on.
  const std::string& Error() const { return error_; }
  // The size the file had when it was opened.
  std::uint64_t Size() const { return size_; }
  // Reads the whole file; false with Error set when it cannot, or when the
  // file changed meanwhile. Throws std::bad_alloc when the memory runs out.
  bool Read();
  std::span<const std::uint8_t> Bytes() const { return bytes_; }

  struct Native;

 private:
  // The system's steps (Files.cpp of each platform): the bytes read into
  // into, 0 at the end of the file, -1 on a failure with why; and whether
  // the file's size and time of last write are still those it was opened
  // with.
  long ReadNative(std::uint8_t* into, std::size_t size, std::string& why);
  bool UnchangedNative();

  std::unique_ptr<Native> native_;
  std::string error_;
  std::uint64_t size_ = 0;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace Platform
