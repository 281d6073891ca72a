// The portable part of TOutputFile: the backlog that a slow reader has not
// taken yet, and the first failure. The system's steps are in each
// platform's OutputFile.cpp.
#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/Platform.h"
#include "platform/shared/Shared.h"

namespace Platform {

namespace {

// What the readers of all the outputs have not taken yet, in bytes and in
// lines, for the one line of an end at once (the lost X server), which may
// come in a signal handler on any thread.
std::atomic<std::uint64_t> untakenBytes{0}, untakenLines{0};

std::uint64_t LineEnds(std::string_view text) { return std::uint64_t(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

void UntakenOutput(std::uint64_t& bytes, std::uint64_t& lines) {
  bytes = untakenBytes.load();
  lines = untakenLines.load();
}

void TOutputFile::Forget() {
  untakenBytes -= Backlog();
  untakenLines -= LineEnds(BacklogBytes());
  backlog_.clear();
  taken_ = 0;
}

bool OneFile(const TFileIdentity& a, const TFileIdentity& b) {
  return a.Known && b.Known && !a.NullDevice && !b.NullDevice && a.Device == b.Device &&
         a.Index == b.Index;
}

bool TOutputFile::Fail(const std::string& why) {
  if (error_.empty()) error_ = why.empty() ? "unknown error" : why;
  return false;
}

bool TOutputFile::Open(const std::string& path) { return OpenNative(path); }

bool TOutputFile::Begin() {
  if (Failed()) return false;
  if (!BeginNative()) return false;
  begun_ = true;
  return true;
}

bool TOutputFile::Push() {
  while (taken_ < backlog_.size()) {
    std::string why;
    const long n = WriteNow(backlog_.data() + taken_, backlog_.size() - taken_, why);
    if (n < 0) return Fail(why);
    if (n == 0) break;
    untakenBytes -= std::uint64_t(n);
    untakenLines -= LineEnds(std::string_view(backlog_).substr(taken_, std::size_t(n)));
    taken_ += std::size_t(n);
  }
  // The taken part goes once it is most of the text, so that a backlog
  // that a reader takes piece by piece costs no copy per piece.
  if (taken_ == backlog_.size()) {
    backlog_.clear();
    taken_ = 0;
  } else if (taken_ > backlog_.size() / 2) {
    backlog_.erase(0, taken_);
    taken_ = 0;
  }
  return true;
}

bool TOutputFile::Write(std::string_view bytes) {
  if (Failed() || !native_) return false;
  backlog_.append(bytes);
  untakenBytes += bytes.size();
  untakenLines += LineEnds(bytes);
  if (!Push()) return false;
  if (Backlog() > kBacklogLimit)
    return Fail("its reader has stopped reading (" + std::to_string(kBacklogLimit >> 20) +
                " MiB not taken)");
  return true;
}

bool TOutputFile::Drain(std::chrono::steady_clock::time_point due) {
  while (!Failed() && Backlog() > 0) {
    if (!Push() || Backlog() == 0) break;
    if (std::chrono::steady_clock::now() >= due) return false;
    WaitUntilWritable(due);
  }
  return !Failed() && Backlog() == 0;
}

bool TOutputFile::Close() {
  if (!native_) return !Failed();
  // Never begun: nothing of the run's is in it, and one that Open created
  // goes again.
  if (!begun_) {
    Discard();
    return !Failed();
  }
  const bool dropped = Backlog() > 0;
  Forget();
  const bool closed = CloseNative();
  return closed && !dropped && !Failed();
}

}  // namespace Platform
