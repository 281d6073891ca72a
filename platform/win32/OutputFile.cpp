// The files the program writes, on Windows: opened through the wide calls
// with no truncation, emptied by _chsize_s once the run starts. Windows'
// pipes cannot be written without waiting, so a pipe gets a writer thread
// of its own, which waits in WriteFile for the reader while the caller only
// hands it pieces. Also the standard descriptors and the arguments from the
// wide command line.
#include "platform/Platform.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>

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

// A pipe's writer thread and what it shares with the caller: one piece at
// a time, which the thread writes while the caller goes on. A piece is at
// most kPiece bytes and ends at a line's end where it can, so that a pipe
// whose writer is abandoned at the end holds whole lines (rows) only where
// the pipe takes a write of up to 4096 bytes whole or not at all, as a
// Unix pipe under Wine does.
struct TPipeWriter {
  static constexpr std::size_t kPiece = 4096;
  HANDLE pipe = INVALID_HANDLE_VALUE;
  std::mutex lock;
  std::condition_variable changed;
  std::string piece;        // handed to the thread
  bool busy = false;        // piece being written
  std::size_t written = 0;  // bytes of the last piece written, not yet counted
  DWORD error = 0;          // the first failed WriteFile's
  bool quit = false;
};

namespace {

DWORD WINAPI WritePieces(void* param) {
  const std::shared_ptr<TPipeWriter> w = *static_cast<std::shared_ptr<TPipeWriter>*>(param);
  delete static_cast<std::shared_ptr<TPipeWriter>*>(param);
  std::unique_lock<std::mutex> hold(w->lock);
  for (;;) {
    w->changed.wait(hold, [&] { return w->quit || w->busy; });
    if (w->quit) return 0;
    // The caller leaves the piece alone while busy is set.
    hold.unlock();
    std::size_t at = 0;
    DWORD error = 0;
    while (at < w->piece.size()) {
      DWORD n = 0;
      if (!WriteFile(w->pipe, w->piece.data() + at, DWORD(w->piece.size() - at), &n, nullptr)) {
        error = GetLastError();
        break;
      }
      at += n;
    }
    hold.lock();
    w->busy = false;
    w->written = at;
    if (error != 0 && w->error == 0) w->error = error;
    w->changed.notify_all();
    if (error != 0) return 0;
  }
}

}  // namespace

struct TOutputFile::Native {
  int fd = -1;
  bool created = false;  // by Open: removed again if never begun
  std::wstring path;
  std::shared_ptr<TPipeWriter> writer;  // a pipe's, once begun
  HANDLE thread = nullptr;

  // Ends the writer thread. One still waiting in WriteFile is asked to
  // give up, and left to the end of the process if it does not at once:
  // false then, and the pipe stays open under it.
  bool StopWriter() {
    if (!writer) return true;
    {
      const std::lock_guard<std::mutex> hold(writer->lock);
      writer->quit = true;
      writer->changed.notify_all();
    }
    if (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) CancelSynchronousIo(thread);
    const bool ended = WaitForSingleObject(thread, 50) == WAIT_OBJECT_0;
    CloseHandle(thread);
    thread = nullptr;
    writer.reset();
    return ended;
  }
};

TOutputFile::TOutputFile() = default;

TOutputFile::~TOutputFile() {
  Forget();
  Discard();
}

void TOutputFile::Discard() {
  if (!native_) return;
  if (native_->fd >= 0) {
    if (native_->StopWriter()) _close(native_->fd);
    if (native_->created && !begun_) DeleteFileW(native_->path.c_str());
  }
  native_.reset();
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
  const HANDLE file = HandleOf(native_->fd);
  const DWORD type = GetFileType(file);
  if (type == FILE_TYPE_DISK && _chsize_s(native_->fd, 0) != 0) return Fail(std::strerror(errno));
  if (type == FILE_TYPE_PIPE && !native_->writer) {
    auto writer = std::make_shared<TPipeWriter>();
    writer->pipe = file;
    auto* param = new std::shared_ptr<TPipeWriter>(writer);
    native_->thread = CreateThread(nullptr, 0, WritePieces, param, 0, nullptr);
    if (!native_->thread) {
      delete param;
      return Fail("cannot start the pipe's writer: " + SystemErrorText(GetLastError()));
    }
    native_->writer = writer;
  }
  return true;
}

long TOutputFile::WriteNow(const char* data, std::size_t size, std::string& why) {
  if (TPipeWriter* w = native_->writer.get()) {
    // The bytes of a piece count as taken once WriteFile has written them,
    // so that the backlog holds what the reader has not taken.
    const std::lock_guard<std::mutex> hold(w->lock);
    if (w->busy) return 0;
    if (w->written > 0) return long(std::exchange(w->written, 0));
    if (w->error != 0) {
      why = SystemErrorText(w->error);
      return -1;
    }
    std::size_t n = size;
    if (n > TPipeWriter::kPiece) {
      const std::size_t end = std::string_view(data, TPipeWriter::kPiece).rfind('\n');
      n = end == std::string_view::npos ? TPipeWriter::kPiece : end + 1;
    }
    w->piece.assign(data, n);
    w->busy = true;
    w->changed.notify_all();
    return 0;
  }
  const int n = _write(native_->fd, data, unsigned(size < INT_MAX ? size : INT_MAX));
  if (n > 0) return n;
  why = n == 0 ? "the file took nothing" : std::strerror(errno);
  return -1;
}

void TOutputFile::WaitUntilWritable(std::chrono::steady_clock::time_point due) {
  TPipeWriter* w = native_->writer.get();
  if (!w) return;
  std::unique_lock<std::mutex> hold(w->lock);
  if (due == std::chrono::steady_clock::time_point::max())
    w->changed.wait(hold, [&] { return !w->busy; });
  else
    w->changed.wait_until(hold, due, [&] { return !w->busy; });
}

bool TOutputFile::CloseNative() {
  const int fd = native_->fd;
  const bool stopped = native_->StopWriter();
  native_.reset();
  // A writer left waiting still uses the pipe: it closes with the process.
  if (stopped && _close(fd) != 0) return Fail(std::strerror(errno));
  return true;
}

}  // namespace Platform
