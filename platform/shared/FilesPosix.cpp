// Files on POSIX systems (the Linux window, the headless programs and the
// web build's file systems): entries by lstat and readdir, file bytes by
// mmap. The executable's path is each system's own (ExecutablePathProc.cpp
// where there is /proc).
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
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
};

TFileBytes::TFileBytes(const std::string& path) : native_(std::make_unique<Native>()) {
  // Non-blocking, so that a FIFO of that name cannot hang the open.
  native_->fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (native_->fd < 0) {
    error_ = std::strerror(errno);
    return;
  }
  struct stat info;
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
  const std::size_t size = std::size_t(info.st_size);
  if (size == 0) return;  // nothing to map; the reader sees no bytes
  void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, native_->fd, 0);
  if (data == MAP_FAILED) {
    error_ = std::strerror(errno);
    return;
  }
  data_ = static_cast<const std::uint8_t*>(data);
  size_ = size;
}

TFileBytes::~TFileBytes() {
  if (data_) munmap(const_cast<std::uint8_t*>(data_), size_);
  if (native_->fd >= 0) close(native_->fd);
}

}  // namespace Platform
