#include "Tavrix_f/Session.h"

#include "Tavrix_f/Form1.h"
#include "Tavrix_f/Keys.h"
#include "Tavrix_f/Views.h"

namespace Tavrix_f {

using namespace Platform;

std::uint64_t FramesRun = 0;
std::uint64_t FrameLimit = 0;
bool EndAtFrameLimit = false;
const std::vector<KeyEvent>* ReplayEvents = nullptr;
TTraceRows* TraceRows = nullptr;
TOutputFile* RecordFile = nullptr;
bool RecordFailed = false;
bool (*StopReplay)() = nullptr;
void (*BeginOutputs)() = nullptr;
bool EndAtFailedWrite = false;

namespace {

// The next event of ReplayEvents to deliver.
std::size_t replayNext = 0;
// The end after a failed write has been asked for.
bool endAskedAtFailure = false;
// BeginOutputs has been called.
bool outputsBegun = false;

void BeginOutputsOnce() {
  if (outputsBegun || !BeginOutputs) return;
  outputsBegun = true;
  BeginOutputs();
}

void AskForTheEnd() {
  std::uint16_t escape = kKeyEscape;
  FormKeyDown(Form1, escape, 0);
}

bool IsModeCharacter(char c) { return c == 'L' || c == 'l' || c == 'S' || c == 's' || IsViewCharacter(c); }

void Record(KeyAction action, std::uint16_t key, char c) {
  if (action == KeyAction::Char ? !IsModeCharacter(c) : !IsHeldKey(key)) return;
  BeginOutputsOnce();
  if (!RecordFile) return;
  KeyEvent event;
  event.Frame = FramesRun + 1;
  event.Action = action;
  event.Key = key;
  event.Char = c;
  if (!RecordFile->Write(KeyEventLine(event))) RecordFailed = true;
}

// While a replay drives the scene the window's keys can still end the
// program and switch the display, and nothing else.
bool LiveKeyPasses(std::uint16_t key) {
  return !ReplayEvents || key == kKeyEscape || key == kKeyReturn;
}

void SessionKeyDown(TForm* sender, std::uint16_t& key, TShiftState shift) {
  if (!LiveKeyPasses(key)) return;
  Record(KeyAction::Down, key, 0);
  FormKeyDown(sender, key, shift);
}

void SessionKeyUp(TForm* sender, std::uint16_t& key, TShiftState shift) {
  if (!LiveKeyPasses(key)) return;
  Record(KeyAction::Up, key, 0);
  FormKeyUp(sender, key, shift);
}

void SessionKeyPress(TForm* sender, char& key) {
  if (ReplayEvents) return;
  Record(KeyAction::Char, 0, key);
  FormKeyPress(sender, key);
}

}  // namespace

void DeliverKeyEvent(const KeyEvent& event) {
  Record(event.Action, event.Key, event.Char);
  std::uint16_t key = event.Key;
  char c = event.Char;
  switch (event.Action) {
    case KeyAction::Down: FormKeyDown(Form1, key, 0); break;
    case KeyAction::Up: FormKeyUp(Form1, key, 0); break;
    case KeyAction::Char: FormKeyPress(Form1, c); break;
  }
}

void RunFrame(void (*paint)()) {
  if (FrameLimit != 0 && FramesRun >= FrameLimit) return;
  // Frames asked for while the end after a failed write is on its way (the
  // next frame, a resize's) are not run: the run ends at the frame whose
  // write failed.
  if (endAskedAtFailure) return;
  BeginOutputsOnce();
  const std::uint64_t frame = FramesRun + 1;
  if (ReplayEvents)
    for (; replayNext < ReplayEvents->size() && (*ReplayEvents)[replayNext].Frame <= frame; ++replayNext) {
      if (StopReplay && StopReplay()) break;
      DeliverKeyEvent((*ReplayEvents)[replayNext]);
    }
  paint();
  FramesRun = frame;
  if (TraceRows) TraceRows->FrameDone(frame);
  if (EndAtFrameLimit && frame == FrameLimit) AskForTheEnd();
  if (EndAtFailedWrite && !endAskedAtFailure && (RecordFailed || (TraceRows && TraceRows->Failed()))) {
    endAskedAtFailure = true;
    AskForTheEnd();
  }
}

void BindSessionKeys(TForm1& form) {
  form.OnKeyDown = SessionKeyDown;
  form.OnKeyUp = SessionKeyUp;
  form.OnKeyPress = SessionKeyPress;
}

void ResetSession() {
  FramesRun = 0;
  FrameLimit = 0;
  EndAtFrameLimit = false;
  ReplayEvents = nullptr;
  TraceRows = nullptr;
  RecordFile = nullptr;
  RecordFailed = false;
  StopReplay = nullptr;
  BeginOutputs = nullptr;
  EndAtFailedWrite = false;
  replayNext = 0;
  endAskedAtFailure = false;
  outputsBegun = false;
}

}  // namespace Tavrix_f
