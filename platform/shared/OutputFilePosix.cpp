// The files the program writes, on Linux: opened with open(2) and no
// O_TRUNC, emptied by ftruncate once the run starts, written without
// waiting (O_NONBLOCK) wherever a reader can stall: pipes, FIFOs, sockets,
// terminals. Also the standard descriptors and the arguments.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"
#include "platform/shared/Shared.h"

namespace Platform {

namespace {

TFileIdentity IdentityOfStat(const struct stat& info) {
  TFileIdentity id;
  id.Known = true;
  id.Device = std::uint64_t(info.st_dev);
  id.Index = std::uint64_t(info.st_ino);
  struct stat null;
  id.NullDevice = S_ISCHR(info.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
                  info.st_rdev == null.st_rdev;
  return id;
}

TFileIdentity IdentityOfFd(int fd) {
  struct stat info;
  return fd >= 0 && fstat(fd, &info) == 0 ? IdentityOfStat(info) : TFileIdentity{};
}

// True when fd was closed and now holds /dev/null. Descriptors below fd are
// open by then, so open() gives fd itself.
bool TakeIfClosed(int fd, const char* program) {
  if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
  const int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  if (got < 0) {
    // Left free, the descriptor would go to the next file opened, which
    // would then receive what is meant for a standard stream.
    std::fprintf(stderr, "%s: descriptor %d is closed and /dev/null cannot be opened: %s\n", program, fd,
                 std::strerror(errno));
    std::exit(1);
  }
  if (got != fd) {
    dup2(got, fd);
    close(got);
  }
  return true;
}

// The files that Open created and that no Begin has started yet, each with
// the device and inode it had when opened (fd -1: a free slot). The ends
// that run no destructor, a quit signal during start-up and the lost X
// server, remove them through RemoveUnbegunOutputs. Changed on the window's
// thread only; read by signal handlers on any thread.
struct TUnbegun {
  std::atomic<int> fd{-1};
  std::atomic<std::uint64_t> device{0}, inode{0};
};
TUnbegun unbegun[4];  // the demo has two outputs, quelvarn-trace one

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::uint64_t>::is_always_lock_free,
              "the signal handlers read the slots");

void Track(int fd, const struct stat& info) {
  for (TUnbegun& slot : unbegun)
    if (slot.fd.load() == -1) {
      slot.device.store(std::uint64_t(info.st_dev));
      slot.inode.store(std::uint64_t(info.st_ino));
      slot.fd.store(fd);  // last: a handler that sees fd sees its file too
      return;
    }
  // All taken: such a file is still removed by the ends that run its
  // destructor.
}

void Untrack(int fd) {
  for (TUnbegun& slot : unbegun)
    if (slot.fd.load() == fd) slot.fd.store(-1);
}

// Removes the file open as fd while it is still the file of device and
// inode, under the name it has now: the name given may be a link that
// pointed nowhere until Open, or the file may have been renamed since; a
// file that took its place is left alone. Only async-signal-safe calls.
void RemoveIfStill(int fd, std::uint64_t device, std::uint64_t inode) {
  char digits[24];
  const char* number = DecimalText(std::uint64_t(fd), digits);
  char link[48] = "/proc/self/fd/";
  std::size_t at = std::strlen(link);
  while (*number) link[at++] = *number++;
  link[at] = '\0';
  char real[PATH_MAX];
  const ssize_t n = readlink(link, real, sizeof real - 1);
  struct stat opened, named;
  if (n <= 0 || fstat(fd, &opened) != 0 || std::uint64_t(opened.st_dev) != device ||
      std::uint64_t(opened.st_ino) != inode)
    return;
  real[n] = '\0';
  if (stat(real, &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) unlink(real);
}

}  // namespace

const char* DecimalText(std::uint64_t value, char (&buffer)[24]) {
  char* at = buffer + sizeof buffer;
  *--at = '\0';
  do *--at = char('0' + value % 10);
  while ((value /= 10) != 0);
  return at;
}

void RemoveUnbegunOutputs() {
  for (TUnbegun& slot : unbegun)
    if (const int fd = slot.fd.load(); fd >= 0) RemoveIfStill(fd, slot.device.load(), slot.inode.load());
}

std::vector<std::string> Arguments(int argc, char** argv) { return {argv + std::min(argc, 1), argv + argc}; }

TClosedStreams FillClosedStandardStreams(const char* program) {
  TClosedStreams closed;
  closed.In = TakeIfClosed(0, program);
  closed.Out = TakeIfClosed(1, program);
  closed.Err = TakeIfClosed(2, program);
  return closed;
}

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

TFileIdentity IdentityOf(std::FILE* stream) { return IdentityOfFd(stream ? fileno(stream) : -1); }

TFileIdentity IdentityOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? IdentityOfStat(info) : TFileIdentity{};
}

struct TOutputFile::Native {
  int fd = -1;
  bool regular = false;
  bool created = false;  // by Open: removed again if never begun
  std::uint64_t device = 0, inode = 0;
};

TOutputFile::TOutputFile() = default;

TOutputFile::~TOutputFile() {
  Forget();
  Discard();
}

void TOutputFile::Discard() {
  if (!native_) return;
  if (native_->fd >= 0) {
    Untrack(native_->fd);
    if (native_->created && !begun_) RemoveIfStill(native_->fd, native_->device, native_->inode);
    close(native_->fd);
  }
  native_.reset();
}

bool TOutputFile::OpenNative(const std::string& path) {
  native_ = std::make_unique<Native>();
  struct stat before;
  const bool existed = stat(path.c_str(), &before) == 0;
  // Opening a FIFO waits for its reader, as any writer's open does.
  native_->fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (native_->fd < 0) return Fail(std::strerror(errno));
  struct stat info;
  if (fstat(native_->fd, &info) != 0) return Fail(std::strerror(errno));
  native_->regular = S_ISREG(info.st_mode);
  native_->created = !existed && native_->regular;
  if (native_->created) {
    native_->device = std::uint64_t(info.st_dev);
    native_->inode = std::uint64_t(info.st_ino);
    Track(native_->fd, info);
  }
  // This descriptor's own file description (a path names the file anew),
  // so the flag changes nothing for others that write to the same pipe.
  if (!native_->regular) {
    const int flags = fcntl(native_->fd, F_GETFL);
    if (flags == -1 || fcntl(native_->fd, F_SETFL, flags | O_NONBLOCK) == -1)
      return Fail(std::strerror(errno));
  }
  return true;
}

TFileIdentity TOutputFile::Identity() const { return IdentityOfFd(native_ ? native_->fd : -1); }

bool TOutputFile::BeginNative() {
  if (!native_ || native_->fd < 0) return Fail("not open");
  Untrack(native_->fd);  // begun: what it holds from now on is the run's
  if (native_->regular && ftruncate(native_->fd, 0) != 0) return Fail(std::strerror(errno));
  return true;
}

long TOutputFile::WriteNow(const char* data, std::size_t size, std::string& why) {
  // A pipe takes a write of up to PIPE_BUF bytes whole or not at all, so
  // pieces that end at a line's end leave a reader that stops with whole
  // lines (rows) only, never half of one.
  if (!native_->regular && size > PIPE_BUF) {
    const void* end = memrchr(data, '\n', PIPE_BUF);
    size = end ? std::size_t(static_cast<const char*>(end) - data) + 1 : PIPE_BUF;
  }
  for (;;) {
    const ssize_t n = write(native_->fd, data, std::min<std::size_t>(size, LONG_MAX));
    if (n > 0) return long(n);
    // A pipe or terminal that waits for its reader says so; a file that
    // takes nothing without a reason would hold Drain for ever.
    if (n == 0) {
      why = "the file took nothing";
      return -1;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    why = std::strerror(errno);
    return -1;
  }
}

void TOutputFile::WaitUntilWritable(std::chrono::steady_clock::time_point due) {
  using namespace std::chrono;
  int timeout = -1;
  if (due != steady_clock::time_point::max()) {
    const auto left = duration_cast<milliseconds>(due - steady_clock::now()).count() + 1;
    timeout = int(std::clamp<long long>(left, 0, INT_MAX));
  }
  pollfd p{native_->fd, POLLOUT, 0};
  poll(&p, 1, timeout);  // an error shows in the next write
}

bool TOutputFile::CloseNative() {
  const int fd = native_->fd;
  Untrack(fd);
  native_.reset();
  if (close(fd) != 0 && errno != EINTR) return Fail(std::strerror(errno));
  return true;
}

}  // namespace Platform
