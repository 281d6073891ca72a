#include "Tavrix_f/KeyScript.h"

#include <array>

#include "platform/Platform.h"

namespace QuelvarnTrace {
namespace {

struct KeyName {
  std::string_view name;
  std::uint16_t code;
};
const KeyName kKeyNames[] = {
    {"Up", Platform::VK_UP},       {"Down", Platform::VK_DOWN},
    {"Left", Platform::VK_LEFT},   {"Right", Platform::VK_RIGHT},
    {"Home", Platform::VK_HOME},   {"End", Platform::VK_END},
    {"PageUp", Platform::VK_PRIOR}, {"PageDown", Platform::VK_NEXT},
    {"Space", Platform::VK_SPACE},
};

constexpr std::uint64_t kIntegerLimit = 1000000000000000000ULL;  // 10^18
constexpr std::size_t kShownLength = 40;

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

std::string Quoted(std::string_view text) { return "'" + Printable(text) + "'"; }

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, kShownLength))
    out += (c >= 0x20 && c < 0x7f) ? c : '?';
  if (text.size() > kShownLength) out += "...";
  return out;
}

bool ParsePositiveInteger(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + std::uint64_t(c - '0');
    if (v >= kIntegerLimit) return false;
  }
  if (v == 0) return false;
  value = v;
  return true;
}

KeyScript ParseKeyScript(std::string_view text) {
  KeyScript script;
  auto fail = [&script](int line, std::string message) {
    script.ErrorLine = line;
    script.Error = std::move(message);
    script.Events.clear();
    return script;
  };

  int lineNumber = 0;
  std::uint64_t lastFrame = 0;
  int lastLine = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    std::array<std::string_view, 4> f;
    const int count = SplitFields(line, f);
    if (count == 0 || f[0][0] == '#') continue;
    if (count != 3)
      return fail(lineNumber,
                  "malformed event " + Quoted(line) +
                      ": expected 'FRAME down KEY', 'FRAME up KEY' or 'FRAME char C'");

    KeyEvent e;
    e.Line = lineNumber;
    if (!ParsePositiveInteger(f[0], e.Frame))
      return fail(lineNumber, "frame " + Quoted(f[0]) + " is not a positive integer");

    if (f[1] == "down" || f[1] == "up") {
      e.Action = f[1] == "down" ? KeyAction::Down : KeyAction::Up;
      if (!LookUpKey(f[2], e.Key))
        return fail(lineNumber,
                    "unknown key " + Quoted(f[2]) +
                        " (keys: Up Down Left Right Home End PageUp PageDown Space)");
    } else if (f[1] == "char") {
      if (f[2].size() != 1)
        return fail(lineNumber, "'char' takes one character, got " + Quoted(f[2]));
      e.Action = KeyAction::Char;
      e.Char = f[2][0];
    } else {
      return fail(lineNumber, "unknown event " + Quoted(f[1]) + " (events: down, up, char)");
    }

    if (e.Frame < lastFrame)
      return fail(lineNumber, "frame " + std::to_string(e.Frame) + " goes backwards (line " +
                                  std::to_string(lastLine) + " is at frame " +
                                  std::to_string(lastFrame) + ")");
    lastFrame = e.Frame;
    lastLine = lineNumber;
    script.Events.push_back(e);
  }
  return script;
}

}  // namespace QuelvarnTrace
