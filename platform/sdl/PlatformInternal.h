// What the platform's own files share with each other; nothing outside
// platform/sdl/ includes this.
#pragma once

struct SDL_Window;

namespace Platform {

// Thread.cpp: runs the synchronised calls waiting at this moment, on the
// calling thread (the window's). Calls asked for while it runs wait for the
// next time, so window events get their turn between frames.
void ServeSynchronizedCalls();

// PlatformSDL.cpp: tells the message loop that a synchronised call waits.
// Any thread.
void WakeMessageLoop();

// X11.cpp: the parts that need the X window behind an SDL window. Each does
// nothing when the window is not an X11 one.
// The file descriptor of the connection to the window's X server, readable
// when the server has sent something; -1 when the window is not an X11 one.
int ConnectionFd(SDL_Window* window);
// Fills the client area with this colour wherever nothing has been drawn.
void SetBackgroundColour(SDL_Window* window, int red, int green, int blue);
// Switches the monitor that shows the window to a mode of width x height,
// if its output offers one; the user's mode is recorded the first time.
void SwitchMonitorMode(SDL_Window* window, int width, int height);
// Returns the monitor to the recorded user's mode, if it was switched.
void RestoreMonitorMode();

}  // namespace Platform
