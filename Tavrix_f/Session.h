// The session around the frames: key events replayed from a key file before
// the frames they name, the key events recorded as a key file, a row written
// after each frame, and the end after a given number of frames.
//
// Every frame, the window's (DrawScene, also the extra frame of a resize)
// and the headless tools' (ComposeFrame with no context), goes through
// RunFrame, so both run the same routines in the same order. Frames are
// counted from 1; an event "goes before" frame FramesRun + 1.
//
// The state is program-wide, on the window's thread, and at its start
// values (nothing replayed, recorded or written, no end) the frames run as
// they always did. ResetSession (part of ResetProgramState) restores them.
#pragma once

#include <cstdint>
#include <vector>

#include "Tavrix_f/KeyScript.h"
#include "Tavrix_f/TraceRows.h"
#include "platform/Platform.h"

namespace Tavrix_f {

class TForm1;

extern std::uint64_t FramesRun;  // frames run so far
// Frames asked for once FramesRun has reached it are not run; 0: no limit.
extern std::uint64_t FrameLimit;
// After frame FrameLimit the program ends as on Escape (the window).
extern bool EndAtFrameLimit;
// Events delivered before their frames; null: none. While it is set the
// window's own keys drive nothing but Escape and Enter.
extern const std::vector<KeyEvent>* ReplayEvents;
// Rows written after every frame run; null: none.
extern TTraceRows* TraceRows;
// Key file the events are recorded into as they reach the handlers (the
// nine held keys' downs and ups, the characters L, S, M, C, H in either
// case), each line
// handed to the system at once; null: none.
extern Platform::TOutputFile* RecordFile;
extern bool RecordFailed;  // a recorded line could not be written
// Asked before each replayed event: true leaves the rest of the replay
// undelivered, so that a quit need not wait for a frame that names millions
// of events (the recording then holds the events delivered). null: never.
extern bool (*StopReplay)();
// Called once, before the first frame runs or the first key event is
// recorded, whichever comes first: the outputs are emptied and given their
// headers then (and TraceRows and RecordFile set), so that a run that ends
// before it (a quit during start-up) leaves them as they were. null: none.
extern void (*BeginOutputs)();
// After a frame whose row or recorded line could not be written the
// program ends as on Escape (the window), and no frame runs after it:
// nothing later would reach the file.
extern bool EndAtFailedWrite;

// One frame: the outputs begun (the first time), the replayed events of
// frame FramesRun + 1, paint (which runs the frame's simulation), the
// count, the row and the end at the limit or at a failed write.
void RunFrame(void (*paint)());

// Delivers one event through the window's key handlers, as the window
// would, and records it.
void DeliverKeyEvent(const KeyEvent& event);

// Puts the session's handlers between the form's keys and the key handlers
// (replay and recording).
void BindSessionKeys(TForm1& form);

void ResetSession();

}  // namespace Tavrix_f
