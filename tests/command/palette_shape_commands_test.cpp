// The palette commands and the SHAPE dialogue through the console's keys: recording a
// palette from the Editor, the numbers a palette accepts, applying, modifying, deleting,
// copying and moving palettes, and the options and words the SHAPE dialogue writes.
#include <string>
#include <vector>

#include "command/command_line.h"
#include "command/command_state.h"
#include "command/executors.h"
#include "command/key_handlers.h"
#include "command_test_support.h"
#include "core/events.h"
#include "core/key_leds.h"
#include "core/message_numbers.h"
#include "core/palettes.h"
#include "core/shapes.h"
#include "core/show_memory.h"
#include "engine/editor_shapes.h"
#include "engine/output.h"
#include "screens/screen_services.h"
#include "support/builtin_shapes.h"
#include "ui/list_window.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"

namespace zn {
namespace {

using test::CommandFixture;
using Words = std::vector<i16>;

constexpr u16 kDim = 0x7000;
constexpr u16 kCol = 0x2000;

class PaletteShapeCommandsTest : public CommandFixture {
 protected:
  void Keys(std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
      TapKey(k);
      RunUntilIdle();
    }
  }
  void Token(u16 token) {
    AppendToken(token);
    RunUntilIdle();
  }
  static Words Line() { return Words(CommandLine.tokens, CommandLine.tokens + CommandLine.count); }
  static void ClearModified() { Store8(kShowModifiedOffset, 0); }
  static bool Modified() { return Load8(kShowModifiedOffset) != 0; }
  bool Posted(u16 code) const {
    for (const Event& e : Dispatched()) {
      if (e.code == code) return true;
    }
    return false;
  }
  // DIM palette n (whole) holding channel `channel` at `level`.
  void RecordDim(u16 n, u32 channel, std::initializer_list<const char*> level) {
    ClearEditor(1);
    RunUntilIdle();
    Keys({"CHANNEL"});
    for (char c : std::to_string(channel)) {
      const char digit[2] = {c, 0};
      TapKey(digit);
      RunUntilIdle();
    }
    Keys({"@"});
    Keys(level);
    Token(kTokenDimPalette);
    for (char c : std::to_string(n)) {
      const char digit[2] = {c, 0};
      TapKey(digit);
      RunUntilIdle();
    }
    Keys({"REC"});
    if (g_Messages.current == kMsgAskOverwritePalette) Keys({"REC"});
    ClearEditor(1);
    Keys({"C", "C"});
  }
  static u16 DimLevel(u16 n, u32 channel) { return PaletteChannelLevel(static_cast<u16>(kDim + n * 10), channel); }
};

TEST_F(PaletteShapeCommandsTest, BareRecTakesTheFamilysNextNumberAndRecordsTheEditor) {
  Keys({"CHANNEL", "2", "@", "5", "0"});
  ClearModified();
  Keys({"DIM", "DIM", "REC"});
  const Words line = Line();
  ASSERT_GE(line.size(), 3u);
  EXPECT_EQ(Words(line.end() - 3, line.end()), (Words{kTokenDimPalette, 1, kTokenRec}));
  ASSERT_TRUE(PaletteExists(kDim + 10));
  EXPECT_EQ(DimLevel(1, 1), 128);
  EXPECT_TRUE(Modified());
  EXPECT_TRUE(Posted(kPaletteUpdateEvent));
  EXPECT_EQ(ListWindow.state, kListWindowOpen);
  EXPECT_EQ(ListWindow.familyBase, kDim);
}

TEST_F(PaletteShapeCommandsTest, RecWithNothingOfTheFamilyStoresNothing) {
  Keys({"CHANNEL", "2", "@", "5", "0"});
  Token(kTokenColPalette);
  Keys({"3", "REC"});
  EXPECT_EQ(g_Messages.current, kMsgNothingOfFamily);
  EXPECT_FALSE(PaletteExists(kCol + 30));
  EXPECT_EQ(CommandLine.tokens[CommandLine.count - 1], 3);
}

TEST_F(PaletteShapeCommandsTest, RecordingOverAPaletteAsksAndOnlyRecConfirms) {
  RecordDim(1, 1, {"5", "0"});
  ASSERT_EQ(DimLevel(1, 0), 128);
  Keys({"CHANNEL", "1", "@", "@"});
  Token(kTokenDimPalette);
  Keys({"1", "REC"});
  EXPECT_EQ(g_Messages.current, kMsgAskOverwritePalette);
  EXPECT_EQ(DimLevel(1, 0), 128);
  Keys({"REC"});
  EXPECT_EQ(DimLevel(1, 0), 255);
}

// What each wrong number or missing palette reports, and what stays typed.
TEST_F(PaletteShapeCommandsTest, NumbersAreWholeOneToNinetyNineAndStored) {
  RecordDim(2, 1, {"5", "0"});
  struct Case {
    std::vector<u16> words;
    u16 message;
    Words line;
  };
  const u16 col = kTokenColPalette;
  const u16 dim = kTokenDimPalette;
  const Case cases[] = {
      {{col, 5, kTokenEnter}, 148, {kTokenColPalette, 5}},
      {{dim, 2, kTokenPoint}, 105, {kTokenDimPalette, 2}},
      {{dim, 1, 0, 0, kTokenEnter}, 105, {kTokenDimPalette, 1, 0, 0}},
      {{dim, 0, kTokenRec}, 105, {kTokenDimPalette, 0}},
      {{dim, kTokenEnter}, 105, {kTokenDimPalette}},
      {{col, kTokenThru}, 153, {kTokenColPalette}},
      {{dim, 2, kTokenThru, 7, kTokenDelete}, 148, {kTokenDimPalette, 2, kTokenThru, 7}},
      {{dim, 2, kTokenThru, kTokenEnter}, 141, {kTokenDimPalette, 2, kTokenThru}},
  };
  for (const Case& c : cases) {
    ResetCommandLine();
    g_Messages.current = 0;
    for (u16 w : c.words) Token(w);
    EXPECT_EQ(g_Messages.current, c.message) << c.line.size();
    EXPECT_EQ(Line(), c.line) << c.message;
  }
}

TEST_F(PaletteShapeCommandsTest, EnterAppliesThePaletteToTheSelectionAndTheOutput) {
  RecordDim(4, 3, {"@"});
  Keys({"CHANNEL", "3"});
  Token(kTokenDimPalette);
  Keys({"4", "ENTER"});
  AdvanceTicks(40);
  RunUntilIdle();
  EXPECT_EQ(g_Messages.current, 0);
  EXPECT_EQ(GetDmxOutputFrame()[2], 255);
}

TEST_F(PaletteShapeCommandsTest, ModifyLoadsThePaletteOnlyIntoAnEmptyEditor) {
  RecordDim(6, 5, {"@"});
  Keys({"CHANNEL", "1", "@", "5", "0"});
  Token(kTokenDimPalette);
  Keys({"6", "MODIFY"});
  EXPECT_EQ(g_Messages.current, kMsgEditorNotEmpty);
  ClearEditor(1);
  Keys({"C", "C"});
  Token(kTokenDimPalette);
  Keys({"6", "MODIFY"});
  EXPECT_EQ(UpdateTarget.token, kTokenDimPalette);
  EXPECT_EQ(UpdateTarget.startNumber, 60);
  EXPECT_EQ(GetKeyLed(kUpdateTargetLed), kLedOn);
  EXPECT_NE(test::EntryOfChannel(5).state & kMaskSelected, 0);
}

TEST_F(PaletteShapeCommandsTest, DeleteAsksForARangeOrTheWholeFamily) {
  for (u16 n : {1, 2, 3}) RecordDim(n, n, {"5", "0"});
  Token(kTokenDimPalette);
  Keys({"1", "THRU", "2", "DELETE"});
  EXPECT_EQ(g_Messages.current, kMsgAskDeletePalettes);
  EXPECT_TRUE(PaletteExists(kDim + 10));
  ClearModified();
  Keys({"DELETE"});
  EXPECT_FALSE(PaletteExists(kDim + 10));
  EXPECT_FALSE(PaletteExists(kDim + 20));
  EXPECT_TRUE(PaletteExists(kDim + 30));
  EXPECT_TRUE(Modified());
  Token(kTokenDimPalette);
  Keys({"DELETE"});
  EXPECT_EQ(g_Messages.current, kMsgAskDeleteAllPalettes);
  Keys({"DELETE"});
  EXPECT_FALSE(PaletteExists(kDim + 30));
}

TEST_F(PaletteShapeCommandsTest, CopyAndExchangeTakeAWholeTarget) {
  RecordDim(1, 1, {"5", "0"});
  RecordDim(2, 2, {"@"});
  Token(kTokenDimPalette);
  Keys({"1", "THRU", "COPY"});
  Token(kTokenDimPalette);
  Keys({"5", "ENTER"});
  EXPECT_EQ(DimLevel(5, 0), 128);
  EXPECT_EQ(DimLevel(6, 1), 255);
  Token(kTokenDimPalette);
  Keys({"1"});
  Token(kTokenExchange);
  Keys({"9", "ENTER"});
  EXPECT_FALSE(PaletteExists(kDim + 10));
  EXPECT_EQ(DimLevel(9, 0), 128);
  Token(kTokenDimPalette);
  Keys({"2", "COPY", "1", "0", "0", "ENTER"});
  EXPECT_EQ(g_Messages.current, kMsgBadPaletteNumber);
}

TEST_F(PaletteShapeCommandsTest, PaletteScreensAndOptions) {
  RecordDim(1, 1, {"5", "0"});
  RecordDim(3, 1, {"@"});
  Token(kTokenDimPalette);
  Keys({"MODIFY"});
  EXPECT_EQ(CurrentScreen(), kPaletteListScreen);
  SetScreen(0, 0);
  Token(kTokenDimPalette);
  Keys({"3", "OPTIONS"});
  EXPECT_EQ(ListWindow.state, kListWindowActive);
  EXPECT_EQ(ListWindow.kind, kTokenDimPalette);
  EXPECT_EQ(ListWindow.number, 30);
  EXPECT_EQ(ListWindow.index, 1);
}

// ---- SHAPE ----

// The first stored shape whose only layer is the dimmer.
u16 DimmerShape() {
  for (u16 n = 10; n <= 360; n = static_cast<u16>(n + 10)) {
    const u32 record = FindShapeRecord(n);
    if (record != 0 && Load8(record + kShapeSingleCodeField) == 20) return n;
  }
  return 0;
}

u16 BuiltinShape(const char* name) { return test::BuiltinShapeNumber(name); }

// The target words of the Editor shape under edit and the codes of its layers.
Words EditorShapeTargets() {
  const u32 shape = CurrentShapeItems();
  Words out;
  for (u32 t = 0; shape != 0 && t < Load16(shape); ++t) out.push_back(static_cast<i16>(Load16(shape + 2 + 2 * t)));
  return out;
}
std::vector<u8> EditorLayerCodes() {
  std::vector<u8> codes;
  for (i16 l = 0; l <= LastEditorLayerIndex(); ++l) codes.push_back(Load8(GetEditorLayer(l, nullptr) + kLayerCodeField));
  return codes;
}

TEST_F(PaletteShapeCommandsTest, ShapeWithChannelsOffersNewAndGoesStraightToTheList) {
  Keys({"CHANNEL", "1", "THRU", "4", "SHAPE"});
  EXPECT_EQ(ShapeOptionAllowed[0], 1);
  EXPECT_EQ(ShapeOptionAllowed[1], 0);
  EXPECT_EQ(ShapeOptionAllowed[5], 0);
  EXPECT_EQ(CommandLine.tokens[CommandLine.count - 1], kTokenShapeOption0);
  Keys({"ENTER"});
  EXPECT_EQ(CommandLine.tokens[CommandLine.count - 1], kTokenList);
  EXPECT_EQ(ShapeFilter, 0x01);
  const u16 shape = DimmerShape();
  ASSERT_NE(shape, 0);
  for (char c : std::to_string(shape / 10)) {
    const char digit[2] = {c, 0};
    TapKey(digit);
    RunUntilIdle();
  }
  Keys({"ENTER"});
  EXPECT_EQ(g_Messages.current, 0);
  EXPECT_NE(CommandFlags & kCommandDone, 0);
  EXPECT_EQ(ListWindow.view, 4);
  const i16 ch = static_cast<i16>(0x8000);
  EXPECT_EQ(EditorShapeTargets(), (Words{ch, ch | 1, ch | 2, ch | 3}));
  EXPECT_EQ(EditorLayerCodes(), (std::vector<u8>{20}));
  EXPECT_NE(Load8(kMixShapeTouchMapOffset + 3), 0);
}

TEST_F(PaletteShapeCommandsTest, ShapeWithFixturesAsksForTheFilterFirst) {
  Keys({"FIXTURE", "1", "SHAPE", "ENTER"});
  EXPECT_EQ(CommandLine.tokens[CommandLine.count - 1], kTokenFilter);
  Keys({"3"});
  EXPECT_EQ(CommandLine.tokens[CommandLine.count - 1], kTokenList);
  EXPECT_EQ(ShapeFilter, 0x04);
  // A shape that does not suit the selection is refused.
  Keys({"9", "9", "ENTER"});
  EXPECT_EQ(g_Messages.current, kMsgNotAllowedHere);
}

TEST_F(PaletteShapeCommandsTest, ShapeOnSelectedFixturesPutsTheShapeOnThemWithTheAttributeAsked) {
  const auto typeWhole = [this](u32 n) {
    for (char c : std::to_string(n)) {
      const char digit[2] = {c, 0};
      TapKey(digit);
      RunUntilIdle();
    }
  };
  // POS (filter 2): the circle runs on the pan and tilt of fixtures 1 to 3.
  Keys({"FIXTURE", "1", "THRU", "3", "SHAPE", "ENTER", "2"});
  typeWhole(BuiltinShape("Circle") / 10);
  Keys({"ENTER"});
  EXPECT_EQ(g_Messages.current, 0);
  EXPECT_NE(CommandFlags & kCommandDone, 0);
  EXPECT_EQ(EditorShapeTargets(), (Words{0, 1, 2}));
  EXPECT_EQ(EditorLayerCodes(), (std::vector<u8>{kShapeCodePanTilt}));
  const u32 pan = ChannelCount() + FindParameterByCode(0, 0).attribute;
  const u32 tilt = ChannelCount() + 2 * kFixtureAttributes + FindParameterByCode(0, 1).attribute;
  EXPECT_NE(Load8(kMixShapeTouchMapOffset + pan), 0);
  EXPECT_NE(Load8(kMixShapeTouchMapOffset + tilt), 0);

  // ADD onto that shape, free filter: a single-attribute wave asks which attribute; the
  // head has a gobo (60) but no iris (81).
  const u16 sine = BuiltinShape("Sine");
  struct Case {
    const char* attribute;
    u16 message;
    std::vector<u8> codes;
  };
  for (const Case& c : {Case{"81", 141, {kShapeCodePanTilt}}, Case{"60", 0, {kShapeCodePanTilt, 60}}}) {
    SCOPED_TRACE(c.attribute);
    Keys({"C", "C"});
    Keys({"SHAPE"});
    EXPECT_EQ(ShapeOptionAllowed[1], 1);
    Token(kTokenShapeOption0 + 1);
    Keys({"ENTER", "0"});
    typeWhole(sine / 10);
    Keys({"ENTER"});
    EXPECT_EQ(CommandLine.tokens[CommandLine.count - 1], kTokenId);
    typeWhole(static_cast<u32>(std::stoi(c.attribute)));
    Keys({"ENTER"});
    EXPECT_EQ(g_Messages.current, c.message);
    EXPECT_EQ(EditorLayerCodes(), c.codes);
    EXPECT_EQ(EditorShapeTargets(), (Words{0, 1, 2}));
  }
  const u32 gobo = ChannelCount() + kFixtureAttributes + FindParameterByCode(0, 60).attribute;
  EXPECT_NE(Load8(kMixShapeTouchMapOffset + gobo), 0);
}

TEST_F(PaletteShapeCommandsTest, TheFitTestsAskTheSelectedTypesOrTheFixturesOfTheEditorShape) {
  SetFixtureType(3, 1);  // fixture 4 is a dimmer alone
  RunUntilIdle();
  struct Case {
    u16 code;
    u8 head, dimmer, channels;  // missing with fixture 1, fixture 4, channels selected
  };
  const Case cases[] = {
      {20, 0, 0, 0},  {0, 0, 1, 1},   {60, 0, 1, 1},  {81, 1, 1, 1},
      {119, 1, 1, 1},  // "S-Xtra" closes the names and is never driven
      {120, 1, 1, 1}, {121, 1, 1, 1}, {300, 1, 1, 1},
  };
  const auto missing = [this](std::initializer_list<const char*> selection, u16 code, u8 mode) {
    Keys({"C", "C"});
    ClearEditor(1);
    Keys(selection);
    Keys({"ENTER"});
    return IsAttributeMissing(code, mode);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(missing({"FIXTURE", "1"}, c.code, 1), c.head);
    EXPECT_EQ(missing({"FIXTURE", "4"}, c.code, 1), c.dimmer);
    EXPECT_EQ(missing({"FIXTURE", "1", "THRU", "4"}, c.code, 1), c.head & c.dimmer);
    EXPECT_EQ(missing({"CHANNEL", "2"}, c.code, 1), c.channels);
    // No Editor shape: mode 0 has no fixture to ask.
    EXPECT_EQ(IsAttributeMissing(c.code, 0), c.channels);
  }
  EXPECT_EQ(IsShapeTargetEmpty(0), 1);
  EXPECT_EQ(IsShapeTargetEmpty(1), 1);
  // A circle on fixture 1, then only a channel selected: mode 0 asks the shape's fixture.
  Keys({"C", "C"});
  ClearEditor(1);
  Keys({"FIXTURE", "1", "ENTER"});
  AddShapeToEditor(BuiltinShape("Circle"), 255);
  Keys({"C", "C", "CHANNEL", "2", "ENTER"});
  EXPECT_EQ(IsShapeTargetEmpty(1), 1);
  EXPECT_EQ(IsShapeTargetEmpty(0), 0);
  for (const Case& c : cases) EXPECT_EQ(IsAttributeMissing(c.code, 0), c.head) << c.code;
}

TEST_F(PaletteShapeCommandsTest, ShapeAloneOffersTheScreensAndRefusesWhatIsNotOffered) {
  Keys({"SHAPE"});
  EXPECT_EQ(CommandLine.tokens[CommandLine.count - 1], kTokenShapeOption0 + 2);
  Keys({"ENTER"});
  EXPECT_EQ(CurrentScreen(), kShapeEditorScreen);
  SetScreen(0, 0);
  Keys({"C", "C"});
  Token(kTokenShapeOption0 + 0);
  EXPECT_EQ(g_Messages.current, kMsgNotAllowedHere);
  Keys({"C", "C"});
  Token(kTokenShapeOption0 + 4);
  Token(kTokenRec);
  EXPECT_EQ(g_Messages.current, kMsgNotAllowedHere);
  SetScreen(kCueContentsViewScreen, 0);
  Keys({"C", "C"});
  Token(kTokenShapeOption0 + 5);
  Keys({"ENTER"});
  EXPECT_EQ(ShapeExamMode, 1);
}

}  // namespace
}  // namespace zn
