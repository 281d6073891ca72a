// libFuzzer target: the trace's command line. The input is split at its NUL
// bytes into arguments (after a program name), so any argument list can be
// reached. What must hold, else it aborts: a refusal is a printable message;
// an accepted line gives frame counts in range and file names that are
// arguments (or parts after '=') of the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/FuzzCheck.h"
#include "tools/trace/TraceOptions.h"

namespace {

using FuzzCheck::PrintableAscii;
using FuzzCheck::Require;

constexpr std::uint64_t kLimit = 1000000000000000000ull;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args{"quelvarn-trace"};
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    args.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);

  QuelvarnTrace::TraceOptions options;
  const std::string error = QuelvarnTrace::ParseTraceOptions(int(args.size()), argv.data(), options);
  if (!error.empty()) {
    Require(PrintableAscii(error));
    return 0;
  }
  Require(options.Trace.Frames >= 1 && options.Trace.Frames < kLimit);
  Require(options.Trace.Every >= 1 && options.Trace.Every < kLimit);
  for (const std::string* path : {&options.KeysPath, &options.SvgPath}) {
    if (path->empty()) continue;
    Require(input.find(*path) != std::string_view::npos);
  }
  return 0;
}
