#include "Tavrix_f/PictureFile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "Tavrix_f/Errors.h"

namespace Tavrix_f {
namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

bool EntryExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::string UpperCaseAscii(std::string path) {
  for (char& c : path) c = UpperAscii(c);
  return path;
}

std::string FileNamePart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtensionPart(const std::string& path) {
  const std::string name = FileNamePart(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ExecutableDirectory() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) {
      throw EProgramDirectory(
          std::string("The program's own directory, which holds its images, cannot be found: "
                      "reading /proc/self/exe: ") +
          std::strerror(errno) + ". Start the program from a shorter path.");
    }
    if (std::size_t(n) < buffer.size()) {
      const std::string exe(buffer.data(), std::size_t(n));
      const std::size_t slash = exe.rfind('/');
      if (slash == std::string::npos)
        throw EProgramDirectory("The program's own path \"" + exe + "\" names no directory.");
      return exe.substr(0, slash + 1);
    }
    buffer.resize(buffer.size() * 2);  // the link may have been cut short
  }
}

std::string FindPictureEntry(const std::string& path) {
  if (EntryExists(path)) return path;
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = FileNamePart(path);
  if (name.empty()) return {};
  DIR* listing = opendir(dir.empty() ? "." : dir.c_str());
  if (!listing) return {};
  // Of several names that match (WALL.JPG and Wall.jpg), the smallest in
  // byte order wins, so the choice does not depend on the directory's order.
  std::string found;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view candidate = entry->d_name;
    if (SameIgnoringAsciiCase(candidate, name) && (found.empty() || candidate < found))
      found = candidate;
  }
  closedir(listing);
  return found.empty() ? found : dir + found;
}

}  // namespace Tavrix_f
