// The key-file parser on its own: what it accepts and how it counts lines.
// The kinds of bad line, as the tool reports them, are in TraceToolTest.
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "Tavrix_f/KeyScript.h"

namespace {

using namespace Tavrix_f;

TEST(KeyScript, EveryKeyNameMapsToItsPlatformCode) {
  // The script lines stand in the order of the codes array below, so event i must carry codes[i];
  // a key added to one list needs its place in the other. Only the last line is an up, which the i
  // < 8 test relies on.
  const KeyScript s = ParseKeyScript(
      "1 down Up\n1 down Down\n1 down Left\n1 down Right\n1 down Home\n"
      "1 down End\n1 down PageUp\n1 down PageDown\n1 up Space\n");
  ASSERT_TRUE(s.Ok()) << s.Error;
  const std::uint16_t codes[] = {Platform::kKeyUp,   Platform::kKeyDown,  Platform::kKeyLeft,
                                 Platform::kKeyRight, Platform::kKeyHome, Platform::kKeyEnd,
                                 Platform::kKeyPageUp, Platform::kKeyPageDown, Platform::kKeySpace};
  // An ASSERT, because the loop indexes the events and would run past the end of a shorter list.
  ASSERT_EQ(s.Events.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(s.Events[i].Key, codes[i]) << i;
    EXPECT_EQ(s.Events[i].Action, i < 8 ? KeyAction::Down : KeyAction::Up);
  }
}

TEST(KeyScript, SkipsBlankAndCommentLinesAndKeepsLineNumbersAndFileOrder) {
  const KeyScript s = ParseKeyScript(
      "# a comment\n"
      "\n"
      "   \t\n"
      "  # an indented comment\n"
      "7 char #\n"
      "\t7   up\tUp  \r\n"
      "7 down Up\n"
      "0012 char l");  // no newline at the end
  ASSERT_TRUE(s.Ok()) << s.Error;
  ASSERT_EQ(s.Events.size(), 4u);
  EXPECT_EQ(s.Events[0].Action, KeyAction::Char);
  EXPECT_EQ(s.Events[0].Char, '#');
  EXPECT_EQ(s.Events[0].Line, 5);
  // The up comes before the down of the same frame 7, so sorting within a frame would fail here.
  EXPECT_EQ(s.Events[1].Action, KeyAction::Up);
  EXPECT_EQ(s.Events[1].Line, 6);
  EXPECT_EQ(s.Events[2].Action, KeyAction::Down);
  // Leading zeros do not make the number octal: 0012 is frame 12, not 10.
  EXPECT_EQ(s.Events[3].Frame, 12u);
  EXPECT_EQ(s.Events[3].Char, 'l');
  EXPECT_EQ(s.Events[3].Line, 8);
}

TEST(KeyScript, EmptyTextHasNoEvents) {
  for (const char* text : {"", "\n", "# only\n", "\r\n"}) {
    const KeyScript s = ParseKeyScript(text);
    EXPECT_TRUE(s.Ok()) << s.Error;
    EXPECT_TRUE(s.Events.empty());
  }
}

TEST(KeyScript, StopsAtTheFirstBadLineWithNoEventsKept) {
  const KeyScript s = ParseKeyScript("1 down Up\n2 down Up\r\n3 down Nope\n4 nonsense\n");
  EXPECT_FALSE(s.Ok());
  EXPECT_EQ(s.ErrorLine, 3);
  EXPECT_TRUE(s.Events.empty());
}

TEST(KeyScript, ShowsOddBytesOfABadLineAsQuestionMarks) {
  const KeyScript s = ParseKeyScript(std::string("1 down U\x01p\xff\n", 12));
  EXPECT_EQ(s.ErrorLine, 1);
  EXPECT_NE(s.Error.find("'U?p?'"), std::string::npos) << s.Error;
}

TEST(KeyScript, SkipsAByteOrderMarkAtTheStartOnly) {
  // The literal is split because the digit 1 would otherwise be read as part of the \xBF escape.
  const KeyScript s = ParseKeyScript("\xEF\xBB\xBF" "1 down Up\n");
  ASSERT_TRUE(s.Ok()) << s.Error;
  ASSERT_EQ(s.Events.size(), 1u);
  EXPECT_EQ(s.Events[0].Frame, 1u);

  // Split over pieces, as a file is read, it is still the mark.
  KeyScriptReader reader;
  // One byte cannot settle whether a mark follows, so Feed must accept it and the reader must
  // remember it until the next piece.
  EXPECT_TRUE(reader.Feed("\xEF"));
  EXPECT_TRUE(reader.Feed("\xBB\xBF" "2 char L\n"));
  const KeyScript split = reader.Finish();
  ASSERT_TRUE(split.Ok()) << split.Error;
  ASSERT_EQ(split.Events.size(), 1u);
  EXPECT_EQ(split.Events[0].Char, 'L');

  const KeyScript second = ParseKeyScript("1 down Up\n\xEF\xBB\xBF" "2 up Up\n");
  EXPECT_EQ(second.ErrorLine, 2);
}

// The bounds, small here so that each edge shows; the reader must give the
// same answer however the text is cut into pieces.
struct BoundCase {
  const char* name;
  std::string text;
  int errorLine;  // 0: accepted
  const char* message;
};

TEST(KeyScript, RefusesALongLineOrALargeTextAtTheLineWhereItPassesTheBound) {
  // The line bound leaves out the line end: #2345678 is exactly 8 bytes.
  const KeyScriptLimits limits{.LineBytes = 8, .TextBytes = 40};
  const BoundCase cases[] = {
      {"LineAtTheBound", "#2345678\n1 up Up\n", 0, ""},
      {"CarriageReturnNotCounted", "#2345678\r\n", 0, ""},
      {"LastLineAtTheBound", "1 up Up\n#2345678", 0, ""},
      {"LineOverTheBound", "1 up Up\n#23456789\n", 2, "line is longer than 8 bytes"},
      {"LastLineOverTheBound", "1 up Up\n#23456789", 2, "line is longer than 8 bytes"},
      {"NoLineEndAtAll", std::string(1000, '\0'), 1, "line is longer than 8 bytes"},
      // One byte more may still be the carriage return before a line end.
      {"LastLineOneOver", "1 up Up\n#2345678\r", 0, ""},
      {"TextAtTheBound", std::string(40, '\n'), 0, ""},
      {"TextOverTheBound", std::string(41, '\n'), 41, "the key file is larger than 40 bytes"},
  };
  for (const BoundCase& c : cases) {
    // Pieces of one byte part a carriage return from its newline; the last size feeds the whole
    // text at once.
    for (std::size_t pieceSize : {std::size_t(1), std::size_t(3), c.text.size() + 1}) {
      KeyScriptReader reader(limits);
      bool fed = true;
      for (std::size_t at = 0; fed && at < c.text.size(); at += pieceSize)
        fed = reader.Feed(std::string_view(c.text).substr(at, pieceSize));
      // Finish is called even after Feed has refused a piece, and must still give that error and
      // its line.
      const KeyScript s = reader.Finish();
      // Text without any line end is refused while it is fed, not at its end.
      const bool endless = c.errorLine != 0 && c.text.find('\n') == std::string::npos;
      // For other refused texts, Feed's answer is left unchecked: an overlong last line may come
      // to light only in Finish.
      if (c.errorLine == 0 || endless) {
        EXPECT_EQ(fed, !endless) << c.name << ", pieces of " << pieceSize;
      }
      EXPECT_EQ(s.ErrorLine, c.errorLine) << c.name << ", pieces of " << pieceSize;
      EXPECT_EQ(s.Error, c.message) << c.name << ", pieces of " << pieceSize;
    }
  }
}

TEST(KeyScript, EventsWrittenAsLinesReadBackTheSame) {
  const KeyScript s = ParseKeyScript("1 down Up\n1 up Space\n4 char L\n9 down PageDown\n");
  ASSERT_TRUE(s.Ok()) << s.Error;
  std::string written;
  for (const KeyEvent& e : s.Events) written += KeyEventLine(e);
  EXPECT_EQ(written, "1 down Up\n1 up Space\n4 char L\n9 down PageDown\n");
}

TEST(KeyScript, PositiveIntegers) {
  std::uint64_t v = 0;
  EXPECT_TRUE(ParsePositiveInteger("1", v));
  EXPECT_EQ(v, 1u);
  EXPECT_TRUE(ParsePositiveInteger("999999999999999999", v));
  EXPECT_EQ(v, 999999999999999999u);
  // The last value has 19 digits and would fit in 64 bits, so the parser's own limit refuses it,
  // not an overflow.
  for (const char* bad : {"", "0", "000", "-1", "+1", " 1", "1 ", "1e3", "0x10", "1000000000000000000"})
    EXPECT_FALSE(ParsePositiveInteger(bad, v)) << "'" << bad << "'";
  EXPECT_EQ(PositiveIntegerProblem("1x"), "is not a positive integer");
  EXPECT_EQ(PositiveIntegerProblem("1000000000000000000"), "is above the limit 999999999999999999");
  EXPECT_EQ(PositiveIntegerProblem("0001000000000000000000"), "is above the limit 999999999999999999");
  // With its zeros this is 21 characters long yet within the limit, so length alone cannot decide;
  // an empty text means no problem.
  EXPECT_EQ(PositiveIntegerProblem("000999999999999999999"), "");
}

}  // namespace
