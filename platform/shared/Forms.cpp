// What the implementations share of the forms: the known keys, their
// delivery and the size reports to OnResize.
#include "platform/shared/Shared.h"

namespace Platform {
namespace {

const TKnownKey kKnownKeys[] = {
    {kKeyReturn, "Return"}, {kKeyEscape, "Escape"},     {kKeySpace, "Space"},
    {kKeyPageUp, "PageUp"}, {kKeyPageDown, "PageDown"}, {kKeyEnd, "End"},
    {kKeyHome, "Home"},     {kKeyLeft, "Left"},         {kKeyUp, "Up"},
    {kKeyRight, "Right"},   {kKeyDown, "Down"},
};

}  // namespace

std::span<const TKnownKey> KnownKeys() { return kKnownKeys; }

TKey KnownKey(unsigned code) {
  for (const TKnownKey& k : kKnownKeys)
    if (k.Key == code) return k.Key;
  return kKeyNone;
}

int TForm::ClientWidth() const {
  int width, height;
  ClientSize(*this, width, height);
  return width;
}

int TForm::ClientHeight() const {
  int width, height;
  ClientSize(*this, width, height);
  return height;
}

void RecordClientSize(TForm& form) {
  ClientSize(form, form.shared->reportedWidth, form.shared->reportedHeight);
}

void NotifyResize(TForm& form) {
  int width, height;
  ClientSize(form, width, height);
  if (width == form.shared->reportedWidth && height == form.shared->reportedHeight) return;
  form.shared->reportedWidth = width;
  form.shared->reportedHeight = height;
  if (form.OnResize) form.OnResize(&form);
}

void DeliverKey(TForm& form, TKey key, bool down, TShiftState shift) {
  if (key == kKeyNone) return;
  const TForm::KeyEvent& handler = down ? form.OnKeyDown : form.OnKeyUp;
  std::uint16_t code = key;
  if (handler) handler(&form, code, shift);
}

}  // namespace Platform
