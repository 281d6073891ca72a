// The check of checked builds (Debug, sanitizers) that every GL and GLU call
// runs with a context current: linked into a program, it defines the GL and
// GLU entry points the program uses, so that the program's calls and GLU's
// own calls into GL come here first. Each asks the platform whether the
// calling thread has a context current, and ends the program with the entry
// point's name on stderr if not; otherwise it calls the library's own entry
// point, found once with dlsym(RTLD_NEXT).
//
// "Current" is what the program asked for (Platform::CurrentContext), not
// what GL has bound: a released context may stay bound underneath, where GL
// would still draw, so only this check shows a call outside the bracket.
//
// Each checked entry point also counts its calls (GLContextCheck.h), which
// costs one relaxed atomic addition beside the check itself.
//
// The list is GLEntryPoints.h, which the headless GL shares. An entry point
// that is missing there is not checked, which the test of this unit guards
// against by comparing the list with the GL symbols the program's units use.
#include <GL/gl.h>
#include <GL/glu.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "app/GLContextCheck.h"
#include "app/GLEntryPoints.h"
#include "platform/Platform.h"

namespace {

void RequireContext(const char* name) {
  if (Platform::CurrentContext()) return;
  std::fprintf(stderr,
               "quelvarn: %s called with no GL context current on this thread; GL work "
               "goes between MakeCurrent and its release\n",
               name);
  std::abort();
}

template <class F>
F Real(const char* name) {
  void* entry = dlsym(RTLD_NEXT, name);
  if (!entry) {
    std::fprintf(stderr, "quelvarn: the GL library has no %s\n", name);
    std::abort();
  }
  return reinterpret_cast<F>(entry);
}

// Two of the libraries' own entry points that this unit leaves alone, so
// that the linker, which drops a library none of whose symbols a program
// uses, keeps both although every call of the program ends here first.
[[gnu::used]] const void* const kKeepLibraries[] = {reinterpret_cast<const void*>(&glGetString),
                                                    reinterpret_cast<const void*>(&gluGetString)};

// The entry points in the list's order, and their calls so far.
#define QUELVARN_INDEX(Result, name, params, args) k_##name,
enum EntryPoint { QUELVARN_FRAME_GL_ENTRY_POINTS(QUELVARN_INDEX) QUELVARN_FRAME_GLU_ENTRY_POINTS(QUELVARN_INDEX) kEntryPoints };
#undef QUELVARN_INDEX
#define QUELVARN_NAME(Result, name, params, args) #name,
const char* const kNames[kEntryPoints] = {QUELVARN_FRAME_GL_ENTRY_POINTS(QUELVARN_NAME)
                                              QUELVARN_FRAME_GLU_ENTRY_POINTS(QUELVARN_NAME)};
#undef QUELVARN_NAME
std::atomic<std::uint64_t> calls[kEntryPoints];

}  // namespace

GLContextCheck::TCalls GLContextCheck::Calls() {
  TCalls counted;
  for (int i = 0; i < kEntryPoints; ++i)
    if (const std::uint64_t n = calls[i].load(std::memory_order_relaxed)) counted[kNames[i]] = n;
  return counted;
}

GLContextCheck::TCalls GLContextCheck::CallsSince(const TCalls& before, const TCalls& after) {
  TCalls made;
  for (const auto& [name, n] : after) {
    const auto was = before.find(name);
    if (const std::uint64_t more = n - (was == before.end() ? 0 : was->second)) made[name] = more;
  }
  return made;
}

// One checked entry point: its result, name, parameters and the arguments
// that pass them on.
#define QUELVARN_CHECKED(Result, name, params, args)                     \
  extern "C" Result GLAPIENTRY name params {                             \
    RequireContext(#name);                                               \
    calls[k_##name].fetch_add(1, std::memory_order_relaxed);             \
    static const auto real = Real<Result(GLAPIENTRY*) params>(#name);    \
    return real args;                                                    \
  }

QUELVARN_FRAME_GL_ENTRY_POINTS(QUELVARN_CHECKED)
QUELVARN_FRAME_GLU_ENTRY_POINTS(QUELVARN_CHECKED)
