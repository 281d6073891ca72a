// The key-file parser on its own: what it accepts and how it counts lines.
// The kinds of bad line, as the tool reports them, are in TraceToolTest.
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "Tavrix_f/KeyScript.h"

namespace {

using namespace QuelvarnTrace;

TEST(KeyScript, EveryKeyNameMapsToItsPlatformCode) {
  const KeyScript s = ParseKeyScript(
      "1 down Up\n1 down Down\n1 down Left\n1 down Right\n1 down Home\n"
      "1 down End\n1 down PageUp\n1 down PageDown\n1 up Space\n");
  ASSERT_TRUE(s.Ok()) << s.Error;
  const std::uint16_t codes[] = {Platform::VK_UP,   Platform::VK_DOWN,  Platform::VK_LEFT,
                                 Platform::VK_RIGHT, Platform::VK_HOME, Platform::VK_END,
                                 Platform::VK_PRIOR, Platform::VK_NEXT, Platform::VK_SPACE};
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
  EXPECT_EQ(s.Events[1].Action, KeyAction::Up);
  EXPECT_EQ(s.Events[1].Line, 6);
  EXPECT_EQ(s.Events[2].Action, KeyAction::Down);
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

TEST(KeyScript, PositiveIntegers) {
  std::uint64_t v = 0;
  EXPECT_TRUE(ParsePositiveInteger("1", v));
  EXPECT_EQ(v, 1u);
  EXPECT_TRUE(ParsePositiveInteger("999999999999999999", v));
  EXPECT_EQ(v, 999999999999999999u);
  for (const char* bad : {"", "0", "000", "-1", "+1", " 1", "1 ", "1e3", "0x10", "1000000000000000000"})
    EXPECT_FALSE(ParsePositiveInteger(bad, v)) << "'" << bad << "'";
}

}  // namespace
