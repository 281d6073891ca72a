// Files on Windows: wide-character paths throughout, so that names in any
// letters work; the program's UTF-8 paths are turned into them here.
#include <windows.h>

#include <algorithm>

#include "platform/Platform.h"
#include "platform/win32/Win32Internal.h"

namespace Platform {

// The first call measures and the second fills. The length is passed explicitly, so n counts no
// terminator. Empty text returns early because the API rejects a zero length.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(std::size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
  return wide;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(std::size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

// Common codes get fixed POSIX-style wording; the rest ask Windows. Callers pass GetLastError() at
// once, before another call can overwrite it.
std::string SystemErrorText(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "Permission denied";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return "Cannot allocate memory";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return "Broken pipe";
  }
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores its own buffer's address in text, hence the cast and
  // the LocalFree below. On failure text stays null, which LocalFree accepts.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n && text ? Utf8(std::wstring(text, n)) : "Error " + std::to_string(code);
  LocalFree(text);
  // System messages end in a full stop and a line break: "The handle is invalid.\r\n" becomes "The
  // handle is invalid".
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  return message;
}

const char* PathSeparators() { return "\\/:"; }

std::string ExecutablePath(std::string& why) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    if (n == 0) {
      why = "GetModuleFileNameW: " + SystemErrorText(GetLastError());
      return {};
    }
    // A complete name returns its length without the terminator, so n is below the size. A cut one
    // returns the size itself: 260 of 260 doubles the buffer to 520.
    if (n < buffer.size()) return Utf8(buffer.substr(0, n));
    buffer.resize(buffer.size() * 2);  // the name was cut short
  }
}

bool EntryExists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The pattern is dir with "*" appended, so dir must end in a separator. Subdirectories, "." and
// ".." are listed too; a search that cannot start gives an empty list.
std::vector<std::string> DirectoryNames(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(Wide(dir + "*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do names.push_back(Utf8(entry.cFileName));
  while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

struct TFileBytes::Native {
  HANDLE file = INVALID_HANDLE_VALUE;
  FILETIME written{};
};

TFileBytes::TFileBytes(const std::string& path) : native_(std::make_unique<Native>()) {
  const std::wstring wide = Wide(path);
  // Tested before opening, since CreateFileW refuses a directory with access denied, which would
  // read as "Permission denied".
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error_ = "Is a directory";
    return;
  }
  // Sharing lets others write, rename or delete the file while it is open, so UnchangedNative has
  // something to detect.
  native_->file = CreateFileW(wide.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (native_->file == INVALID_HANDLE_VALUE) {
    error_ = SystemErrorText(GetLastError());
    return;
  }
  if (GetFileType(native_->file) != FILE_TYPE_DISK) {
    error_ = "Not a regular file";
    return;
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(native_->file, &size) || !GetFileTime(native_->file, nullptr, nullptr, &native_->written)) {
    error_ = SystemErrorText(GetLastError());
    return;
  }
  size_ = std::uint64_t(size.QuadPart);
}

// Returns the bytes read, 0 at the end of the file, or -1 with why set. The 1 GiB cap keeps the
// count positive in a 32-bit long, and stops a 4 GiB request from becoming 0 as a DWORD.
long TFileBytes::ReadNative(std::uint8_t* into, std::size_t size, std::string& why) {
  DWORD n = 0;
  if (ReadFile(native_->file, into, DWORD(std::min<std::size_t>(size, 1u << 30)), &n, nullptr)) return long(n);
  why = SystemErrorText(GetLastError());
  return -1;
}

// Compares size and last-write time with those the constructor took from the same handle. A failed
// query counts as changed.
bool TFileBytes::UnchangedNative() {
  LARGE_INTEGER size;
  FILETIME written;
  return GetFileSizeEx(native_->file, &size) && std::uint64_t(size.QuadPart) == size_ &&
         GetFileTime(native_->file, nullptr, nullptr, &written) &&
         CompareFileTime(&written, &native_->written) == 0;
}

TFileBytes::~TFileBytes() {
  if (native_->file != INVALID_HANDLE_VALUE) CloseHandle(native_->file);
}

}  // namespace Platform
