// Where the picture files are and how their names are compared.
//
// Conventions
// - Paths are byte strings as Platform.h has them; its PathSeparators end
//   a directory part.
// - Upper-casing touches the ASCII letters a to z only, every other byte
//   stays as it is, so names in any encoding survive it.
#pragma once

#include <string>

namespace Tavrix_f {

// The path with a-z turned into A-Z.
std::string UpperCaseAscii(std::string path);

// Everything after the last separator, or the whole path when it has none.
std::string FileNamePart(const std::string& path);

// The extension of the path's file-name part, from its last '.' to the end,
// dot included; empty when the name has no dot.
std::string ExtensionPart(const std::string& path);

// The directory of the running executable, ending in '/'. Resolved through
// the process's own link to its file, so a symbolic link to the program still
// leads to the program's real directory. Raises EProgramDirectory when the
// system cannot say (the images must not be looked for anywhere else).
std::string ExecutableDirectory();

// The entry to read for path: path itself when an entry of any kind has that
// name (a directory or a dangling link counts), otherwise an entry in the
// same directory whose name differs only in the case of the letters a-z.
// Empty when there is neither.
std::string FindPictureEntry(const std::string& path);

}  // namespace Tavrix_f
