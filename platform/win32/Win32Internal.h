// What the Windows platform's own files share; nothing outside
// platform/win32/ includes this.
#pragma once

#include <string>

namespace Platform {

// UTF-8 to the system's wide characters and back. Invalid UTF-8 becomes
// U+FFFD rather than being dropped.
std::wstring Wide(const std::string& text);
std::string Utf8(const std::wstring& text);

// A system error code in words: for the errors a file reader meets most the
// words Linux gives ("Permission denied"), so that messages read alike on
// both systems; the system's own text otherwise.
std::string SystemErrorText(unsigned long code);

}  // namespace Platform
