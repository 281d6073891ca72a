// What every platform implementation shares: the queue of synchronised calls
// (Thread.cpp, portable C++) and the text of an uncaught exception. Nothing
// outside platform/ includes this.
#pragma once

#include <exception>
#include <string>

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

}  // namespace Platform
