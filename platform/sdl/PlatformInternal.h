// What the platform's own files share with each other; nothing outside
// platform/sdl/ includes this.
#pragma once

#include <string>

#include "platform/shared/Shared.h"

struct SDL_Window;

namespace Platform {

// X11.cpp: the parts that need the X window behind an SDL window. Each does
// nothing when the window is not an X11 one.
// The file descriptor of the connection to the window's X server, readable
// when the server has sent something; -1 when the window is not an X11 one.
int ConnectionFd(SDL_Window* window);
// Fills the client area with this colour wherever nothing has been drawn.
void SetBackgroundColour(SDL_Window* window, int red, int green, int blue);
// Switches the monitor that shows the window to a mode of width x height,
// if its output offers one; the user's mode is recorded the first time.
// True when the monitor shows that size now; otherwise why it cannot.
bool SwitchMonitorMode(SDL_Window* window, int width, int height, std::string& why);
// Returns the monitor to the recorded user's mode, if it was switched.
void RestoreMonitorMode();
// The refresh rate of the monitor that shows the window, from its XRandR
// mode, in whole frames a second; 0 when the server does not say.
int MonitorRefreshRate(SDL_Window* window);

// Ends.cpp: termination signals and the loss of the X server
// (InstallEndHandlers is in Platform.h).
// The window's X connection: a crash while it is hung up is reported as
// the server's loss.
void WatchXConnection(int fd);
// The eventfd the message loop waits on; a quit signal writes to it.
void SetSignalWakeFd(int fd);
// From here on a quit signal ends the message loop; before, it ends the
// program at once (exit code 0).
void MessageLoopStarts();
// From here on a quit signal ends the program at once with exit code 1.
void ErrorBoxShown();
// True once a quit signal came while the message loop ran.
bool QuitSignalled();

// The system's words for error when it is a shortage of descriptors or of
// memory, with the limit in force: "Too many open files (at most 8 open at
// once: ulimit -n)". A descriptor table with fewer than 8 free under its
// limit counts as that shortage whatever error says. Empty otherwise: the
// caller's own words then describe the failure better.
std::string ShortageText(int error);

}  // namespace Platform
