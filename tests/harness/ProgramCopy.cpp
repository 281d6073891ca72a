// Where the build put quelvarn and its images, and copies of them for tests
// that want their own images beside the program. Kept apart from Harness.cpp
// so that tools can use the X and process parts without knowing the build.
#include "tests/harness/Harness.h"

namespace Harness {

std::filesystem::path ProgramPath() { return QUELVARN_PROGRAM; }

std::vector<std::filesystem::path> DemoImages() {
  const auto dir = ProgramPath().parent_path();
  return {dir / "wall.jpg", dir / "pillar.jpg", dir / "sphere.jpg"};
}

std::filesystem::path CopyProgramTo(const std::filesystem::path& dir,
                                    const std::vector<std::filesystem::path>& images) {
  namespace fs = std::filesystem;
  const fs::path copy = dir / ProgramPath().filename();
  fs::copy_file(ProgramPath(), copy, fs::copy_options::overwrite_existing);
  for (const auto& image : images) fs::copy_file(image, dir / image.filename(), fs::copy_options::overwrite_existing);
  return copy;
}

}  // namespace Harness
