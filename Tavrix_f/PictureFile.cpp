/*
 * Splits picture paths into parts and finds the matching directory entry whatever the case of its
 * ASCII letters. The texture loader appends a file name to ExecutableDirectory's result and passes
 * the path to FindPictureEntry, once to read the header and again to load. Nothing is cached
 * between calls, so each lookup queries the platform afresh.
 */
#include "Tavrix_f/PictureFile.h"

#include <string_view>

#include "Tavrix_f/Errors.h"
#include "platform/Platform.h"

namespace Tavrix_f {
namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

}  // namespace

std::string UpperCaseAscii(std::string path) {
  for (char& c : path) c = UpperAscii(c);
  return path;
}

std::string FileNamePart(const std::string& path) {
  const std::size_t slash = path.find_last_of(Platform::PathSeparators());
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtensionPart(const std::string& path) {
  // Cutting the directory off first keeps its dots out of the search: "pics.old/wall" has no
  // extension.
  const std::string name = FileNamePart(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ExecutableDirectory() {
  std::string why;
  const std::string exe = Platform::ExecutablePath(why);
  if (exe.empty()) {
    throw EProgramDirectory(
        "The program's own directory, which holds its images, cannot be found: " + why + ".");
  }
  const std::size_t slash = exe.find_last_of(Platform::PathSeparators());
  if (slash == std::string::npos)
    throw EProgramDirectory("The program's own path \"" + exe + "\" names no directory.");
  // The separator stays, so callers can append a file name directly.
  return exe.substr(0, slash + 1);
}

std::string FindPictureEntry(const std::string& path) {
  // An exact match wins even when other spellings exist beside it.
  if (Platform::EntryExists(path)) return path;
  const std::size_t slash = path.find_last_of(Platform::PathSeparators());
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = FileNamePart(path);
  if (name.empty()) return {};
  // Of several names that match (WALL.JPG and Wall.jpg), the smallest in
  // byte order wins, so the choice does not depend on the directory's order.
  std::string found;
  // 'A' (65) sorts before 'a' (97), so WALL.JPG beats Wall.jpg.
  for (const std::string& candidate : Platform::DirectoryNames(dir))
    if (SameIgnoringAsciiCase(candidate, name) && (found.empty() || candidate < found))
      found = candidate;
  // Only the name is matched loosely; the directory keeps the caller's spelling.
  return found.empty() ? found : dir + found;
}

}  // namespace Tavrix_f
