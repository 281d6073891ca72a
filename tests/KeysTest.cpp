// The key handlers: the held-key table with and without modifiers, against
// the platform's known keys, codes outside it, the characters L and S, and a
// key that goes down and up between two frames.
#include <algorithm>
#include <string>

#include "tests/SceneFixture.h"

namespace {

using namespace Tavrix_f;
using namespace Platform;
using ZentorMath::TVector;

struct HeldKey {
  std::uint16_t code;
  bool* flag;
  const char* name;
};
void PrintTo(const HeldKey& c, std::ostream* os) { *os << c.name; }
const HeldKey kTable[] = {
    {kKeyUp, &KeyForward, "Up"},        {kKeyDown, &KeyBack, "Down"},
    {kKeyRight, &KeyRight, "Right"},    {kKeyLeft, &KeyLeft, "Left"},
    {kKeyHome, &KeyHome, "Home"},       {kKeyEnd, &KeyEnd, "End"},
    {kKeyPageUp, &KeyPageUp, "PageUp"},  {kKeyPageDown, &KeyPageDown, "PageDown"},
    {kKeySpace, &KeySpace, "Space"},
};
const TShiftState kShifts[] = {0, ssShift, ssCtrl, ssShift | ssCtrl};

int FlagsSet() {
  int n = 0;
  for (const HeldKey& k : kTable) n += *k.flag ? 1 : 0;
  return n;
}

class KeyTable : public SceneFixture, public ::testing::WithParamInterface<HeldKey> {};

TEST_P(KeyTable, DownSetsOnlyItsFlagAndUpClearsItWhateverTheModifiers) {
  const HeldKey& k = GetParam();
  for (TShiftState shift : kShifts) {
    std::uint16_t key = k.code;
    FormKeyDown(nullptr, key, shift);
    EXPECT_EQ(key, k.code) << "the handler leaves the key as it was";
    EXPECT_TRUE(*k.flag) << "shift " << shift;
    EXPECT_EQ(FlagsSet(), 1) << "shift " << shift;
    FormKeyDown(nullptr, key, shift);  // an auto-repeat changes nothing
    EXPECT_TRUE(*k.flag);
    FormKeyUp(nullptr, key, shift);
    EXPECT_EQ(key, k.code);
    EXPECT_EQ(FlagsSet(), 0) << "shift " << shift;
  }
}

INSTANTIATE_TEST_SUITE_P(Handlers, KeyTable, ::testing::ValuesIn(kTable),
                         [](const auto& info) { return std::string(info.param.name); });

class Keys : public SceneFixture {};

// The window delivers the platform's known keys and no others; the held-key
// table gives a flag to each of them but Return and Escape, under the name
// the platform gives the key, and to no code outside them.
TEST_F(Keys, TheHeldKeysAreTheKnownKeysButReturnAndEscape) {
  for (const TKnownKey& known : KnownKeys()) {
    SCOPED_TRACE(known.Name);
    EXPECT_EQ(IsHeldKey(known.Key), known.Key != kKeyReturn && known.Key != kKeyEscape);
  }
  for (const HeldKey& k : kTable) {
    const auto known = std::find_if(KnownKeys().begin(), KnownKeys().end(),
                                    [&](const TKnownKey& n) { return n.Key == k.code; });
    ASSERT_NE(known, KnownKeys().end()) << k.name;
    EXPECT_STREQ(known->Name, k.name);
  }
  for (unsigned code = 0; code <= 0xFFFF; ++code) {
    if (KnownKey(code) == kKeyNone) {
      EXPECT_FALSE(IsHeldKey(std::uint16_t(code))) << code;
    }
  }
}

TEST_F(Keys, CodesOutsideTheTableSetNoFlag) {
  // Near the table's codes, letters, and the ends of the range.
  for (std::uint16_t code : {0, 31, 41, 45, 46, 65, 76, 83, 112, 0xFFFF})
    for (TShiftState shift : kShifts) {
      KeyDown(code, shift);
      EXPECT_EQ(FlagsSet(), 0) << "code " << code;
    }
  KeyDown(kKeyUp);
  for (std::uint16_t code : {0, 41, 65, 0xFFFF}) KeyUp(code);
  EXPECT_TRUE(KeyForward) << "only Up's own key-up clears it";
}

struct CharCase {
  const char* name;
  std::string typed;
  bool lines;  // the mode after the whole text
};
void PrintTo(const CharCase& c, std::ostream* os) { *os << c.name; }

class Characters : public SceneFixture, public ::testing::WithParamInterface<CharCase> {};

TEST_P(Characters, LSwitchesToLinesSBackToTheSphereOthersDoNothing) {
  const CharCase& c = GetParam();
  for (char ch : c.typed) {
    char key = ch;
    FormKeyPress(nullptr, key);
    EXPECT_EQ(key, ch);
  }
  EXPECT_EQ(LinesMode, c.lines);
  EXPECT_EQ(SphereMode, !c.lines);
  EXPECT_EQ(FlagsSet(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, Characters,
    ::testing::Values(CharCase{"CapitalL", "L", true}, CharCase{"SmallL", "l", true},
                      CharCase{"LTwice", "LL", true}, CharCase{"LThenCapitalS", "LS", false},
                      CharCase{"LThenSmallS", "ls", false}, CharCase{"SAlone", "S", false},
                      CharCase{"OtherCharacters", std::string(" \r\x1b" "xMk0\x7f\x80", 9), false},
                      CharCase{"OthersLeaveLinesMode", "Lx \rM", true}),
    [](const auto& info) { return std::string(info.param.name); });

class BetweenFrames : public SceneFixture, public ::testing::WithParamInterface<HeldKey> {};

TEST_P(BetweenFrames, AKeyPressedAndReleasedBeforeTheFrameMovesNothing) {
  const HeldKey& k = GetParam();
  const TVector pos = CamPos, rot = CamRot;
  KeyDown(k.code);
  KeyUp(k.code);
  ComposeFrame();
  EXPECT_TRUE(SameBits(CamPos, pos));
  EXPECT_TRUE(SameBits(CamRot, rot));
}

INSTANTIATE_TEST_SUITE_P(Handlers, BetweenFrames, ::testing::ValuesIn(kTable),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
