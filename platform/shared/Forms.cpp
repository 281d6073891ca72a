// What the implementations share of the forms: the known keys, their
// delivery, the held keys a loss of focus releases, and the size reports to
// OnResize.
#include <iterator>

#include "platform/shared/Shared.h"

namespace Platform {
namespace {

const TKnownKey kKnownKeys[] = {
    {kKeyReturn, "Return"}, {kKeyEscape, "Escape"},     {kKeySpace, "Space"},
    {kKeyPageUp, "PageUp"}, {kKeyPageDown, "PageDown"}, {kKeyEnd, "End"},
    {kKeyHome, "Home"},     {kKeyLeft, "Left"},         {kKeyUp, "Up"},
    {kKeyRight, "Right"},   {kKeyDown, "Down"},
};
static_assert(std::size(kKnownKeys) <= 32, "one bit of TForm::Shared::heldKeys per key");

// The key's bit in heldKeys; 0 for a key not known.
std::uint32_t HeldBit(TKey key) {
  for (std::size_t i = 0; i < std::size(kKnownKeys); ++i)
    if (kKnownKeys[i].Key == key) return std::uint32_t(1) << i;
  return 0;
}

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
  const std::uint32_t bit = HeldBit(key);
  if (bit == 0) return;
  if (down)
    form.shared->heldKeys |= bit;
  else
    form.shared->heldKeys &= ~bit;
  const TForm::KeyEvent& handler = down ? form.OnKeyDown : form.OnKeyUp;
  std::uint16_t code = key;
  if (handler) handler(&form, code, shift);
}

// In the table's order. Each key's bit is cleared before its key-up goes
// out, so a handler that asks again releases nothing twice.
void ReleaseHeldKeys(TForm& form) {
  for (const TKnownKey& k : kKnownKeys)
    if (form.shared->heldKeys & HeldBit(k.Key)) DeliverKey(form, k.Key, false, 0);
}

}  // namespace Platform
