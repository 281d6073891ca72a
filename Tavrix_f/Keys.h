// Keyboard handling of the main window: nine held-key flags that the camera
// reads once per frame, the ball's display mode on "L" and "S", the views
// on "M", "C" and "H" (Tavrix_f/Views.h), the display mode on Enter and the
// end of the program on Escape.
//
// The handlers run on the window's thread between frames. Key codes are the
// platform's TKey values; the handlers never change the key they are given
// and ignore the modifiers.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

namespace Tavrix_f {

// True from the key's key-down to its key-up.
extern bool KeyForward;   // Up
extern bool KeyBack;      // Down
extern bool KeyRight;     // Right
extern bool KeyLeft;      // Left
extern bool KeyHome;      // Home: look up
extern bool KeyEnd;       // End: look down
extern bool KeyPageUp;    // rise
extern bool KeyPageDown;  // sink
extern bool KeySpace;     // turns Right and Left into side steps

void FormKeyDown(Platform::TForm* Sender, std::uint16_t& Key, Platform::TShiftState Shift);
void FormKeyUp(Platform::TForm* Sender, std::uint16_t& Key, Platform::TShiftState Shift);
void FormKeyPress(Platform::TForm* Sender, char& Key);

// Switches the display to width x height at bitsPerPixel and maximises the
// main window; RestoreDisplayMode returns the display to the user's mode.
void SetFullScreen(int width, int height, int bitsPerPixel);
void RestoreDisplayMode();

void ResetKeyFlags();

// True for the nine keys that have a held-key flag.
bool IsHeldKey(std::uint16_t key);

}  // namespace Tavrix_f
