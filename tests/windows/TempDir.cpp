// The harness's temporary directory for the Windows build, whose tests use
// nothing else of the harness: a fresh directory under the system's
// temporary directory, removed with everything in it.
#include <random>
#include <stdexcept>
#include <system_error>

#include "tests/harness/Harness.h"

namespace Harness {

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / ("quelvarn-test-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace Harness
