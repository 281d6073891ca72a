// What every platform implementation shares: the queue of synchronised calls
// (Thread.cpp, portable C++), the forms' size reports and held keys
// (Forms.cpp), the text of an uncaught exception and the program's ends.
// Nothing outside platform/ includes this.
//
// A few functions here are the implementation's to define, for the shared
// code to call; they say so.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "platform/Platform.h"

namespace Platform {

// Thread.cpp: runs the synchronised calls waiting at this moment, on the
// calling thread (the window's). Calls asked for while it runs wait for the
// next time, so window events get their turn between frames.
void ServeSynchronizedCalls();

// The implementation's message loop: tells it that a synchronised call
// waits. Any thread.
void WakeMessageLoop();

// ExceptionText.cpp: "class: message" of the exception, the class without
// its namespaces ("EAssertionFailed: ..."); "unknown error" for none.
std::string ExceptionText(const std::exception_ptr& error);

// --- Forms.cpp ---------------------------------------------------------------
struct TForm::Shared {
  int reportedWidth = 0, reportedHeight = 0;  // the client size OnResize last saw
  std::uint32_t heldKeys = 0;  // bit i: KnownKeys()[i] went down and not up since
};

// The implementation's: the form's client area as the window system has it
// now; the form's own Width x Height while it has no window.
void ClientSize(const TForm& form, int& width, int& height);

// Takes the client size as the one reported, without a report: for a window
// just made.
void RecordClientSize(TForm& form);
// Calls OnResize when the client size differs from the one last reported.
void NotifyResize(TForm& form);
// Delivers a key-down (auto-repeats too) or key-up of a known key to the
// form's handler, and keeps account of the keys held; nothing for kKeyNone.
void DeliverKey(TForm& form, TKey key, bool down, TShiftState shift);
// The form has lost the keyboard focus: a key-up for every key still held.
void ReleaseHeldKeys(TForm& form);

// --- OutputFile.cpp ----------------------------------------------------------
// What the outputs' readers have not taken yet, all outputs together: bytes,
// and the line ends among them. Async-signal-safe; any thread.
void UntakenOutput(std::uint64_t& bytes, std::uint64_t& lines);

// --- OutputFilePosix.cpp ----------------------------------------------------
// Removes every file that a TOutputFile's Open created and that no Begin has
// started, as its destructor would: for the ends that run no destructor
// (_exit in a signal handler). Only async-signal-safe calls; any thread.
void RemoveUnbegunOutputs();
// The value in decimal, ending at the end of the buffer: for the signal
// handlers, which may not use stdio. Async-signal-safe.
const char* DecimalText(std::uint64_t value, char (&buffer)[24]);

// --- DisplayMode.cpp ---------------------------------------------------------
// Says on stderr that the display stays in its mode, and why: one line, the
// first time only, since Enter may be pressed again and again.
void SayModeRefused(int width, int height, const std::string& why);

// --- Halt.cpp ----------------------------------------------------------------
// The implementation's: returns the display to the user's mode if the
// program changed it; run by every end of the program.
void RestoreModeAtEnd();

}  // namespace Platform
