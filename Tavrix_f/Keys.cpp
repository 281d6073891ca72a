/*
 * Turns the window's key events into shared state: key-down and key-up set and clear the held
 * flags through one table, while Escape, Return and typed characters act at once.
 */
#include "Tavrix_f/Keys.h"

#include "Tavrix_f/Ball.h"
#include "Tavrix_f/Form1.h"
#include "Tavrix_f/Views.h"

namespace Tavrix_f {

using namespace Platform;

bool KeyForward = false;
bool KeyBack = false;
bool KeyRight = false;
bool KeyLeft = false;
bool KeyHome = false;
bool KeyEnd = false;
bool KeyPageUp = false;
bool KeyPageDown = false;
bool KeySpace = false;

namespace {

// The held-key table: each code sets its flag on key-down, clears it on up.
struct HeldKey {
  std::uint16_t code;
  bool* flag;
};
// Setting, clearing, resetting and IsHeldKey all walk this table, so a new held key needs a row
// here as well as its flag.
const HeldKey kHeldKeys[] = {
    {kKeyUp, &KeyForward},  {kKeyDown, &KeyBack},     {kKeyRight, &KeyRight},
    {kKeyLeft, &KeyLeft},   {kKeyHome, &KeyHome},     {kKeyEnd, &KeyEnd},
    {kKeyPageUp, &KeyPageUp}, {kKeyPageDown, &KeyPageDown}, {kKeySpace, &KeySpace},
};

void SetHeldKey(std::uint16_t key, bool down) {
  for (const HeldKey& k : kHeldKeys)
    if (key == k.code) *k.flag = down;
}

}  // namespace

void FormKeyDown(TForm*, std::uint16_t& Key, TShiftState) {
  SetHeldKey(Key, true);
  if (Key == kKeyEscape) {
    Application.Terminate();
    RestoreDisplayMode();
  }
  if (Key == kKeyReturn) SetFullScreen(640, 480, 16);
}

void FormKeyUp(TForm*, std::uint16_t& Key, TShiftState) { SetHeldKey(Key, false); }

void FormKeyPress(TForm*, char& Key) {
  if (Key == 'L' || Key == 'l') SetLinesMode();
  if (Key == 'S' || Key == 's') SetSphereMode();
  // ToggleView receives every character, L and S included, as neither test above returns.
  ToggleView(Key);
}

void SetFullScreen(int width, int height, int bitsPerPixel) {
  ChangeDisplayMode(width, height, bitsPerPixel);
  // Form1 is null until the window exists; the display mode is then changed without it.
  if (Form1) Form1->SetWindowState(TWindowState::wsMaximized);
}

void RestoreDisplayMode() { RestoreUserDisplayMode(); }

void ResetKeyFlags() {
  for (const HeldKey& k : kHeldKeys) *k.flag = false;
}

bool IsHeldKey(std::uint16_t key) {
  for (const HeldKey& k : kHeldKeys)
    if (key == k.code) return true;
  return false;
}

}  // namespace Tavrix_f
