/*
 * Turns key-file text into a checked list of events, or into one error with its line number.
 * LoadKeyFile reads blocks and passes them to KeyScriptReader::Feed, which cuts them into lines
 * and keeps an unfinished line in partial_ for the next block; ParseLine checks each line and
 * appends its event. Finish must come last, since it parses a final line that has no line end and
 * moves the result out. Fail records the first error, and from then on Feed refuses input.
 */
#include "Tavrix_f/KeyScript.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/Platform.h"

namespace Tavrix_f {
namespace {

struct KeyName {
  std::string_view name;
  std::uint16_t code;
};
const KeyName kKeyNames[] = {
    {"Up", Platform::kKeyUp},       {"Down", Platform::kKeyDown},
    {"Left", Platform::kKeyLeft},   {"Right", Platform::kKeyRight},
    {"Home", Platform::kKeyHome},   {"End", Platform::kKeyEnd},
    {"PageUp", Platform::kKeyPageUp}, {"PageDown", Platform::kKeyPageDown},
    {"Space", Platform::kKeySpace},
};

constexpr std::size_t kShownLength = 40;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits on runs of blanks; more than four fields are not told apart.
int SplitFields(std::string_view line, std::array<std::string_view, 4>& fields) {
  int count = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    // A fifth field ends the split with 5, which ParseLine's test for 3 rejects; without this the
    // write below would run past the four slots.
    if (count == 4) return 5;
    fields[count++] = line.substr(start, i - start);
  }
  return count;
}

bool LookUpKey(std::string_view name, std::uint16_t& code) {
  for (const KeyName& k : kKeyNames)
    if (k.name == name) {
      code = k.code;
      return true;
    }
  return false;
}

std::string_view KeyNameOf(std::uint16_t code) {
  for (const KeyName& k : kKeyNames)
    if (k.code == code) return k.name;
  return "?";
}

// Built by appending: GCC 12's -O3 warns of an overlap (-Wrestrict, a
// false alarm) in "'" + std::string, which inserts at the front.
std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted += Printable(text);
  quoted += '\'';
  return quoted;
}

// "4096 bytes", "256 MiB".
std::string Size(std::uint64_t bytes) {
  // Only whole MiB are shortened: 268435456 is 256 times 1048576 and gives "256 MiB", while 4096
  // is below one MiB and stays in bytes.
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, kShownLength))
    out += (c >= 0x20 && c < 0x7f) ? c : '?';
  if (text.size() > kShownLength) out += "...";
  return out;
}

std::string PositiveIntegerProblem(std::string_view text) {
  bool digits = !text.empty(), zero = true;
  for (char c : text) {
    if (c < '0' || c > '9') digits = false;
    if (c != '0') zero = false;
  }
  if (!digits || zero) return "is not a positive integer";
  // Leading zeros go first, so that length and then text order compare as numbers: "0042" becomes
  // "42", shorter than the 18 digits of the limit. The zero test above ensures that a nonzero
  // digit is found.
  std::string_view significant = text.substr(text.find_first_not_of('0'));
  const std::string largest = std::to_string(kLargestNumber);
  if (significant.size() > largest.size() ||
      (significant.size() == largest.size() && significant > largest))
    return "is above the limit " + largest;
  return "";
}

bool ParsePositiveInteger(std::string_view text, std::uint64_t& value) {
  // The check comes first, so the loop meets digits only and v stays below 10^18, which fits in 64
  // bits.
  if (!PositiveIntegerProblem(text).empty()) return false;
  std::uint64_t v = 0;
  for (char c : text) v = v * 10 + std::uint64_t(c - '0');
  value = v;
  return true;
}

// Callers raise lineNumber_ before failing, because an ErrorLine of 0 would read as success. The
// events already gathered are dropped, so a refused text yields none.
bool KeyScriptReader::Fail(std::string message) {
  script_.ErrorLine = lineNumber_;
  script_.Error = std::move(message);
  script_.Events.clear();
  partial_.clear();
  return false;
}

bool KeyScriptReader::Feed(std::string_view piece) {
  if (!script_.Ok()) return false;
  // What lies past the text's bound is not looked at.
  const bool tooLarge = piece.size() > limits_.TextBytes - bytes_;
  // The cut keeps bytes_ at or below TextBytes, so the unsigned subtraction cannot wrap on the
  // next call.
  if (tooLarge) piece = piece.substr(0, limits_.TextBytes - bytes_);
  bytes_ += piece.size();
  while (!piece.empty()) {
    const std::size_t end = piece.find('\n');
    // Longer than the bound even before its end (a carriage return may
    // still come off it).
    const std::size_t length = partial_.size() + std::min(end, piece.size());
    // With a limit of 4096, 4097 bytes pass here because the last may be a carriage return;
    // ParseLine applies the exact limit. 4098 fail at once, so partial_ cannot grow without bound.
    if (length > limits_.LineBytes + 1) {
      ++lineNumber_;
      return Fail("line is longer than " + Size(limits_.LineBytes));
    }
    if (end == std::string_view::npos) {
      partial_.append(piece);
      break;
    }
    ++lineNumber_;
    bool good;
    if (partial_.empty()) {
      // A line whose bytes all lie in this piece is parsed in place; only a line split across
      // pieces is joined in partial_.
      good = ParseLine(piece.substr(0, end));
    } else {
      partial_.append(piece.substr(0, end));
      good = ParseLine(partial_);
      partial_.clear();
    }
    if (!good) return false;
    piece.remove_prefix(end + 1);
  }
  // Tested after the loop, so a bad line before the bound is reported in preference to the size.
  if (tooLarge) {
    ++lineNumber_;  // the line of the first byte past the bound
    return Fail("the key file is larger than " + Size(limits_.TextBytes));
  }
  return true;
}

KeyScript KeyScriptReader::Finish() {
  if (script_.Ok() && !partial_.empty()) {
    ++lineNumber_;
    // The result can be ignored, as a failure is already recorded in script_.
    ParseLine(partial_);
    partial_.clear();
  }
  return std::move(script_);
}

bool KeyScriptReader::ParseLine(std::string_view line) {
  // The mark goes before the split, or it would stick to the first field and make the frame number
  // invalid.
  if (lineNumber_ == 1 && line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > limits_.LineBytes) return Fail("line is longer than " + Size(limits_.LineBytes));

  std::array<std::string_view, 4> f;
  const int count = SplitFields(line, f);
  // The count is tested first because f[0] is empty on a blank line and has no first character.
  if (count == 0 || f[0][0] == '#') return true;
  if (count != 3)
    return Fail("malformed event " + Quoted(line) +
                ": expected 'FRAME down KEY', 'FRAME up KEY' or 'FRAME char C'");

  KeyEvent e;
  e.Line = lineNumber_;
  if (!ParsePositiveInteger(f[0], e.Frame))
    return Fail("frame " + Quoted(f[0]) + " " + PositiveIntegerProblem(f[0]));

  if (f[1] == "down" || f[1] == "up") {
    e.Action = f[1] == "down" ? KeyAction::Down : KeyAction::Up;
    if (!LookUpKey(f[2], e.Key))
      return Fail("unknown key " + Quoted(f[2]) +
                  " (keys: Up Down Left Right Home End PageUp PageDown Space)");
  } else if (f[1] == "char") {
    // The size is in bytes, so a character of several UTF-8 bytes is refused.
    if (f[2].size() != 1) return Fail("'char' takes one character, got " + Quoted(f[2]));
    e.Action = KeyAction::Char;
    e.Char = f[2][0];
  } else {
    return Fail("unknown event " + Quoted(f[1]) + " (events: down, up, char)");
  }

  // lastFrame_ starts at 0 and frames at 1, so the first event passes; equal frames pass too.
  if (e.Frame < lastFrame_)
    return Fail("frame " + std::to_string(e.Frame) + " goes backwards (line " +
                std::to_string(lastLine_) + " is at frame " + std::to_string(lastFrame_) + ")");
  lastFrame_ = e.Frame;
  lastLine_ = lineNumber_;
  script_.Events.push_back(e);
  return true;
}

KeyScript ParseKeyScript(std::string_view text, KeyScriptLimits limits) {
  KeyScriptReader reader(limits);
  reader.Feed(text);
  return reader.Finish();
}

bool LoadKeyFile(const std::string& path, std::vector<KeyEvent>& events, std::string& message,
                 KeyScriptLimits limits) {
  std::FILE* f = Platform::OpenFile(path, "rb");
  if (!f) {
    message = "cannot read key file '" + Printable(path) + "': " + std::strerror(errno);
    return false;
  }
  KeyScriptReader reader(limits);
  // On the heap: a small stack (ulimit -s) must still read key files.
  std::vector<char> buf(std::size_t(1) << 16);
  std::size_t n;
  bool refused = false;
  while (!refused && (n = std::fread(buf.data(), 1, buf.size(), f)) > 0)
    refused = !reader.Feed(std::string_view(buf.data(), n));
  const bool failed = !refused && std::ferror(f);
  // Saved before fclose, which may change errno.
  const int err = errno;
  std::fclose(f);
  if (failed) {
    message = "cannot read key file '" + Printable(path) + "': " + std::strerror(err);
    return false;
  }
  KeyScript script = reader.Finish();
  if (!script.Ok()) {
    message = Printable(path) + ":" + std::to_string(script.ErrorLine) + ": " + script.Error;
    return false;
  }
  // Reached only on success, so a failed load leaves the caller's events as they were.
  events = std::move(script.Events);
  return true;
}

std::string KeyEventLine(const KeyEvent& event) {
  std::string line = std::to_string(event.Frame);
  switch (event.Action) {
    case KeyAction::Down: line += " down "; line += KeyNameOf(event.Key); break;
    case KeyAction::Up: line += " up "; line += KeyNameOf(event.Key); break;
    case KeyAction::Char: line += " char "; line += event.Char; break;
  }
  return line + "\n";
}

bool SameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::equivalent(a, b, error) && !error) return true;
  // Not both there yet: the same place once the names are resolved.
  const fs::path ca = fs::weakly_canonical(a, error);
  if (error) return false;
  const fs::path cb = fs::weakly_canonical(b, error);
  return !error && ca == cb;
}

}  // namespace Tavrix_f
