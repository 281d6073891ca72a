#include "Tavrix_f/Picture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Tavrix_f {

EJPEG::EJPEG(int code, const std::string& message) : std::runtime_error(message), Code(code) {}

namespace {

[[noreturn]] void ThrowOpenError(const std::string& name, const std::string& why) {
  throw EFOpenError("Cannot open file \"" + name + "\". " + why);
}

// The file's bytes, mapped rather than read, so that a reader that looks at
// the header of a huge file and refuses it has cost no memory for the rest.
class TMappedFile {
 public:
  TMappedFile(const std::string& path, const std::string& name) {
    // Non-blocking, so that a FIFO of that name cannot hang the open.
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) ThrowOpenError(name, std::strerror(errno));
    struct stat info;
    if (fstat(fd_, &info) != 0) ThrowOpenError(name, std::strerror(errno));
    if (S_ISDIR(info.st_mode)) ThrowOpenError(name, std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode)) ThrowOpenError(name, "Not a regular file");
    size_ = std::size_t(info.st_size);
    if (size_ == 0) return;  // nothing to map; the reader sees no bytes
    void* data = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (data == MAP_FAILED) ThrowOpenError(name, std::strerror(errno));
    data_ = static_cast<const std::uint8_t*>(data);
  }
  ~TMappedFile() {
    if (data_) munmap(const_cast<std::uint8_t*>(data_), size_);
    if (fd_ >= 0) close(fd_);
  }
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  std::span<const std::uint8_t> Bytes() const { return {data_, data_ ? size_ : 0}; }

 private:
  int fd_ = -1;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

TReadResult ReadPictureFile(const std::string& path, TPictureKind kind, const std::string& name,
                            int maxSide, TPicture& target, TImageSize& size) {
  const TMappedFile file(path, name);
  if (kind == TPictureKind::Bmp) return ReadBmp(file.Bytes(), name, maxSide, target, size);
  return ReadJpeg(file.Bytes(), name, maxSide, target, size);
}

}  // namespace Tavrix_f
