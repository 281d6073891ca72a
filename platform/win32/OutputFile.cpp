// The files the program writes, on Windows: opened through the wide calls
// with no truncation, emptied by _chsize_s once the run starts. Windows'
// anonymous pipes cannot be written without waiting, so here a write waits
// for its reader as it always did. Also the standard descriptors and the
// arguments from the wide command line.
#include "platform/Platform.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/win32/Win32Internal.h"

namespace Platform {

namespace {

TFileIdentity IdentityOfHandle(HANDLE file) {
  TFileIdentity id;
  BY_HANDLE_FILE_INFORMATION info;
  if (file == INVALID_HANDLE_VALUE || GetFileType(file) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file, &info))
    return id;
  id.Known = true;
  id.Device = info.dwVolumeSerialNumber;
  id.Index = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return id;
}

HANDLE HandleOf(int fd) { return fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE; }

// True when fd was closed (no system handle behind it) and now holds NUL.
bool TakeIfClosed(int fd) {
  if (_get_osfhandle(fd) != -1) return false;
  const int got = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
  if (got != fd && got >= 0) {
    _dup2(got, fd);
    _close(got);
  }
  return true;
}

}  // namespace

std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // Only a system out of memory refuses; the ANSI arguments are all there is.
  if (!wide) return {argv + (argc > 0 ? 1 : 0), argv + argc};
  for (int i = 1; i < count; ++i) args.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return args;
}

TClosedStreams FillClosedStandardStreams(const char*) {
  TClosedStreams closed;
  closed.In = TakeIfClosed(0);
  closed.Out = TakeIfClosed(1);
  closed.Err = TakeIfClosed(2);
  return closed;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return _wfopen(Wide(path).c_str(), Wide(mode).c_str());
}

TFileIdentity IdentityOf(std::FILE* stream) { return IdentityOfHandle(HandleOf(stream ? _fileno(stream) : -1)); }

TFileIdentity IdentityOf(const std::string& path) {
  HANDLE file = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const TFileIdentity id = IdentityOfHandle(file);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return id;
}

struct TOutputFile::Native {
  int fd = -1;
  bool created = false;  // by Open: removed again if never begun
  std::wstring path;
};

TOutputFile::TOutputFile() = default;

TOutputFile::~TOutputFile() {
  if (!native_ || native_->fd < 0) return;
  _close(native_->fd);
  if (native_->created && !begun_) DeleteFileW(native_->path.c_str());
}

bool TOutputFile::OpenNative(const std::string& path) {
  native_ = std::make_unique<Native>();
  native_->path = Wide(path);
  const bool existed = GetFileAttributesW(native_->path.c_str()) != INVALID_FILE_ATTRIBUTES;
  native_->fd = _wopen(native_->path.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                       _S_IREAD | _S_IWRITE);
  if (native_->fd < 0) return Fail(std::strerror(errno));
  native_->created = !existed && GetFileType(HandleOf(native_->fd)) == FILE_TYPE_DISK;
  return true;
}

TFileIdentity TOutputFile::Identity() const { return IdentityOfHandle(HandleOf(native_ ? native_->fd : -1)); }

bool TOutputFile::BeginNative() {
  if (!native_ || native_->fd < 0) return Fail("not open");
  if (GetFileType(HandleOf(native_->fd)) == FILE_TYPE_DISK && _chsize_s(native_->fd, 0) != 0)
    return Fail(std::strerror(errno));
  return true;
}

long TOutputFile::WriteNow(const char* data, std::size_t size, std::string& why) {
  const int n = _write(native_->fd, data, unsigned(size < INT_MAX ? size : INT_MAX));
  if (n > 0) return n;
  why = n == 0 ? "the file took nothing" : std::strerror(errno);
  return -1;
}

void TOutputFile::WaitUntilWritable(std::chrono::steady_clock::time_point) {}

bool TOutputFile::CloseNative() {
  const int fd = native_->fd;
  native_.reset();
  if (_close(fd) != 0) return Fail(std::strerror(errno));
  return true;
}

}  // namespace Platform
