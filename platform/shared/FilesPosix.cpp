// Files on POSIX systems (the Linux window, the headless programs and the
// web build's file systems): entries by lstat and readdir, file bytes by
// read. The executable's path is each system's own (ExecutablePathProc.cpp
// where there is /proc).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Platform.h"

namespace Platform {

const char* PathSeparators() { return "/"; }

bool EntryExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> DirectoryNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* listing = opendir(dir.empty() ? "." : dir.c_str());
  if (!listing) return names;
  while (const dirent* entry = readdir(listing)) names.emplace_back(entry->d_name);
  closedir(listing);
  return names;
}

struct TFileBytes::Native {
  int fd = -1;
  struct stat opened {};
};

namespace {

// The same contents as far as the system tells: size and time of the last
// write. (Not the time of the last change: replacing the file under its
// name, as an editor saves, changes that of the old file without touching
// the bytes read from it.)
bool Same(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

TFileBytes::TFileBytes(const std::string& path) : native_(std::make_unique<Native>()) {
  // Non-blocking, so that a FIFO of that name cannot hang the open.
  native_->fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (native_->fd < 0) {
    error_ = std::strerror(errno);
    return;
  }
  struct stat& info = native_->opened;
  if (fstat(native_->fd, &info) != 0) {
    error_ = std::strerror(errno);
    return;
  }
  if (S_ISDIR(info.st_mode)) {
    error_ = std::strerror(EISDIR);
    return;
  }
  if (!S_ISREG(info.st_mode)) {
    error_ = "Not a regular file";
    return;
  }
  size_ = std::uint64_t(info.st_size);
}

long TFileBytes::ReadNative(std::uint8_t* into, std::size_t size, std::string& why) {
  for (;;) {
    const ssize_t n = read(native_->fd, into, size);
    if (n >= 0) return long(n);
    if (errno == EINTR) continue;
    why = std::strerror(errno);
    return -1;
  }
}

bool TFileBytes::UnchangedNative() {
  struct stat now;
  return fstat(native_->fd, &now) == 0 && Same(now, native_->opened);
}

TFileBytes::~TFileBytes() {
  if (native_->fd >= 0) close(native_->fd);
}

}  // namespace Platform
