// The fixture type editor's model: the rules of every typed value, invert, the commit's
// checks with the field each error points at, the store with the re-patch of the fixtures
// of the type, and a new type made here going to the library on disk and back unchanged.
#include "library/fixture_type_editor.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/message_numbers.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/patch.h"
#include "library/fixture_library_disk.h"
#include "library/fixture_patch_screen.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

constexpr u8 kSlot = 5;  // cache slot 6
// Zero is success and any other result is a message number, so the calls under test report the
// reason for a refusal in their return value.
constexpr u16 kOk = 0;
constexpr u16 kRefused = kMsgValueNotAllowed;

// The tables below hold plain function pointers, so their lambdas can't capture anything. B and P
// give them the global buffer by a short name.
FixtureEditBufferState& B() { return FixtureEditBuffer; }
// The index isn't checked here. It is the row in the buffer, so the same parameter can sit under
// another k once a full check has sorted the rows by channel.
FixtureEditParameter& P(int k) { return FixtureEditBuffer.parameters[k]; }

// Rows from 0 up are parameters, while the kEdit...Row constants address the name, file and
// control lines of the same view.
u16 Def(i16 row, i16 column, u32 value) { return ApplyFixtureDefinitionNumber(row, column, value); }
u16 DefText(i16 row, i16 column, const char* text) {
  return ApplyFixtureDefinitionText(row, column, text);
}
// With kEditControlsRow as the parameter, the step columns reach the control commands instead:
// Minimum is the level, Maximum the time and Flag the kind.
u16 StepNumber(i16 parameter, i16 row, i16 column, u32 value) {
  return ApplyFixtureStepNumber(parameter, row, column, value);
}
u16 StepText(i16 parameter, i16 row, i16 column, const char* text) {
  return ApplyFixtureStepText(parameter, row, column, text);
}

// A parameter typed as the operator does: the code, then its channel.
void AddParameter(i16 row, u32 code, u32 channel) {
  // The code goes first because typing it sets the row's defaults and can take a channel away
  // again, as code 80 does with the Dimmer's channel 99. A failed ASSERT leaves only this helper;
  // the calling test runs on.
  ASSERT_EQ(Def(row, kEditColumnNum, code), kOk);
  ASSERT_EQ(Def(row, kEditColumnCh, channel), kOk);
}

// A step of a parameter typed in the steps view: name, Min, Max, palette (0 none).
void AddStep(i16 parameter, i16 row, const char* name, u32 minimum, u32 maximum, u32 palette = 0) {
  ASSERT_EQ(StepText(parameter, row, kStepColumnName, name), kOk);
  // Typed values are 0 to 255 and are stored in 16 bits so that a step covers its whole last
  // value: Min 99 becomes 0x6300 and Max 99 becomes 0x63FF.
  ASSERT_EQ(StepNumber(parameter, row, kStepColumnMinimum, minimum), kOk);
  ASSERT_EQ(StepNumber(parameter, row, kStepColumnMaximum, maximum), kOk);
  // A function without a palette list refuses any palette typed for it, X for example, so the
  // column is skipped there. Where there is a list, the typed number counts from 1 and the stored
  // code from 0: typing 5 stores 4.
  if (FixturePaletteLimit(P(parameter).function) != 0) {
    ASSERT_EQ(StepNumber(parameter, row, kStepColumnPalette, palette), kOk);
  }
}

// New, named, with a Dimmer on 1, X on 2 and Y on 3 (each with its one default step).
void NewMovingType(const char* name) {
  // Starting from a new buffer drops whatever an earlier case left in the global one. The table
  // tests depend on this when they call the helper once per case.
  NewFixtureEditBuffer();
  ASSERT_EQ(DefText(kEditNameRow, kEditColumnName, name), kOk);
  // The file name is padded to 8.3 form, so "LIM" is held as "LIM-----.---".
  ASSERT_EQ(DefText(kEditFileRow, kEditColumnFile, name), kOk);
  AddParameter(0, kFunctionDimmer, 1);
  AddParameter(1, kFunctionX, 2);
  AddParameter(2, kFunctionY, 3);
}

// The slot is turned into its file record, so that two states of a slot can be compared byte for
// byte with a plain vector comparison.
std::vector<u8> SlotRecord(u8 slot) {
  std::vector<u8> out;
  SerialiseFixtureType(slot, out);
  return out;
}

// Runs each test on a started console that has gone idle, because the tests reach past the edit
// buffer into the type cache, the patch and the files on disk. The two static helpers cover the
// commit and the search through the patch.
class FixtureTypeEditorTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole(false);
    RunUntilIdle();
  }
  // The buffer checked and stored into the slot.
  static void CheckAndStore(u8 slot) {
    // Mode 0 is the full check and has to come before the store: it drops unnamed entries, sorts
    // the parameters by channel and derives their count and the footprint. Typing alone leaves
    // parameterCount at 0.
    const FixtureEditError e = CheckFixtureEdit(slot, 0);
    ASSERT_EQ(e.message, 0) << "row " << e.row << " column " << e.column;
    ASSERT_EQ(StoreFixtureEdit(slot), 0);
  }
  // The lowest output feeding the fixture, and how many do.
  static u32 FirstOutput(u32 fixture, u32* count = nullptr) {
    // kPatchUnpatched doubles as the answer for "no output feeds this fixture", which the growing
    // case of the re-patch test relies on.
    u32 first = kPatchUnpatched;
    u32 n = 0;
    for (u32 o = 0; o < kPatchEntryCount; ++o) {
      const u16 f = GetPatchField(o, 2);
      // Field 2 holds the fixture times kFixtureTargetBytes plus an offset inside that fixture, so
      // the division gives the fixture back. The unpatched mark has to be ruled out first, as it
      // would otherwise be divided like a real target.
      if (f == kPatchUnpatched || f / kFixtureTargetBytes != fixture) continue;
      // Outputs are walked upwards, so the first match is the lowest one. The loop still runs to
      // the end because the count needs every match.
      if (first == kPatchUnpatched) first = o;
      ++n;
    }
    if (count != nullptr) *count = n;
    return first;
  }
};

// Every numeric field with its limits: the values at and past each limit, as stored.
TEST_F(FixtureTypeEditorTest, TypedNumbersFollowEachFieldsLimits) {
  // Rows 0 to 2 are Dimmer, X and Y. The Shutter on row 3 has a palette list and the long step
  // table, and the Scroller on row 4 has the shorter one that ends at row 63.
  NewMovingType("LIM");
  AddParameter(3, 21, 4);  // Shutter
  AddParameter(4, kFunctionScroll, 5);
  ASSERT_EQ(Def(kEditControlRow, kEditColumnCh, 5), kOk);
  struct Case {
    const char* what;
    i16 parameter;  // -1 the definition view, else the steps view of it
    i16 row, column;
    u32 value;
    u16 result;
    // Reads the field back after the call. For a refused value this shows that the earlier content
    // was kept, which the result code alone can't tell.
    u32 (*stored)();
  };
  // The cases share one buffer and run in order, so a refused row expects what an earlier row
  // stored. Channel 98 on the Shutter stores 97, and "Ch 100 on the Dimmer" still finds the 98
  // left by the row before it. Moving or inserting a row can change the expected values after it.
  const Case cases[] = {
      {"Ch 99 on the Shutter", -1, 3, kEditColumnCh, 99, kRefused, [] { return u32{P(3).coarse}; }},
      {"Ch 98 on the Shutter", -1, 3, kEditColumnCh, 98, kOk, [] { return u32{P(3).coarse}; }},
      {"Ch 99 on the Dimmer: EXT", -1, 0, kEditColumnCh, 99, kOk, [] { return u32{P(0).coarse}; }},
      {"Ch 100 on the Dimmer", -1, 0, kEditColumnCh, 100, kRefused,
       [] { return u32{P(0).coarse}; }},
      {"Ch 0: none", -1, 3, kEditColumnCh, 0, kOk, [] { return u32{P(3).coarse}; }},
      {"Fn on the Dimmer", -1, 0, kEditColumnFn, 2, kRefused, [] { return u32{P(0).fine}; }},
      {"Fn 99", -1, 1, kEditColumnFn, 99, kOk, [] { return u32{P(1).fine}; }},
      {"Fn 100", -1, 1, kEditColumnFn, 100, kRefused, [] { return u32{P(1).fine}; }},
      {"L 3 is COL", -1, 3, kEditColumnFamily, 3, kOk, [] { return u32{P(3).family}; }},
      {"L 2 changes nothing", -1, 3, kEditColumnFamily, 2, kOk, [] { return u32{P(3).family}; }},
      {"L 6 is XTRA", -1, 3, kEditColumnFamily, 6, kOk, [] { return u32{P(3).family}; }},
      {"L 7", -1, 3, kEditColumnFamily, 7, kRefused, [] { return u32{P(3).family}; }},
      {"F 2", -1, 3, kEditColumnFade, 2, kRefused, [] { return u32{P(3).fade}; }},
      {"Hom 255", -1, 3, kEditColumnHome, 255, kOk, [] { return u32{P(3).home}; }},
      {"Hom 256", -1, 3, kEditColumnHome, 256, kRefused, [] { return u32{P(3).home}; }},
      {"Num 3 is no code", -1, 3, kEditColumnNum, 3, kRefused, [] { return u32{P(3).function}; }},
      {"Manuf 62 has no code", -1, kEditFileRow, kEditColumnManufacturer, 62, kRefused,
       [] { return u32{B().manufacturer}; }},
      {"Manuf 10", -1, kEditFileRow, kEditColumnManufacturer, 10, kOk,
       [] { return u32{B().manufacturer}; }},
      {"Id 100", -1, kEditFileRow, kEditColumnModel, 100, kRefused, [] { return u32{B().model}; }},
      {"M 3", -1, kEditFileRow, kEditColumnMount, 3, kRefused, [] { return u32{B().kind}; }},
      {"X 720", -1, kEditFileRow, kEditColumnPan, 720, kOk, [] { return u32{B().pan}; }},
      {"Y 721", -1, kEditFileRow, kEditColumnTilt, 721, kRefused, [] { return u32{B().tilt}; }},
      {"control Ch 99: ALL", -1, kEditControlRow, kEditColumnCh, 99, kOk,
       [] { return u32{B().controlChannel}; }},
      {"control Hom 256", -1, kEditControlRow, kEditColumnHome, 256, kRefused,
       [] { return u32{B().controlHome}; }},
      {"Min 99", 3, 0, kStepColumnMinimum, 99, kOk, [] { return u32{P(3).steps[0].minimum}; }},
      {"Max 99", 3, 0, kStepColumnMaximum, 99, kOk, [] { return u32{P(3).steps[0].maximum}; }},
      {"Max 256", 3, 0, kStepColumnMaximum, 256, kRefused,
       [] { return u32{P(3).steps[0].maximum}; }},
      {"Shutter palette 7: Sync", 3, 0, kStepColumnPalette, 7, kOk,
       [] { return u32{P(3).steps[0].palette}; }},
      {"Shutter palette 8", 3, 0, kStepColumnPalette, 8, kRefused,
       [] { return u32{P(3).steps[0].palette}; }},
      {"Dimmer palette 8: Dimmer", 0, 0, kStepColumnPalette, 8, kOk,
       [] { return u32{P(0).steps[0].palette}; }},
      {"X has no palettes", 1, 0, kStepColumnPalette, 1, kRefused,
       [] { return u32{P(1).steps[0].palette}; }},
      {"stop on the last step", 3, 0, kStepColumnFlag, 1, kRefused,
       [] { return u32{P(3).steps[0].flag}; }},
      {"step rows end at 255", 3, 256, kStepColumnMinimum, 1, kRefused, [] { return 0u; }},
      {"scroller rows end at 63", 4, 64, kStepColumnMinimum, 1, kRefused,
       [] { return u32{P(4).steps[64].minimum}; }},
      {"control Lev 255", kEditControlsRow, 0, kStepColumnMinimum, 255, kOk,
       [] { return u32{B().controls[0].level}; }},
      {"control Tim 100", kEditControlsRow, 0, kStepColumnMaximum, 100, kRefused,
       [] { return u32{B().controls[0].time}; }},
      {"control kind 3: Rst", kEditControlsRow, 0, kStepColumnFlag, 3, kOk,
       [] { return u32{B().controls[0].kind}; }},
      {"control kind 4", kEditControlsRow, 0, kStepColumnFlag, 4, kRefused,
       [] { return u32{B().controls[0].kind}; }},
  };
  // One stored value per case, in the same order. Channels, families, palettes and control kinds
  // are held one below the typed number, and 99 stands for none in the channel and palette fields.
  // Home is held in the high byte: 255 becomes 0xFF00.
  const u32 expected[] = {3,      97,     98, 98, 99, 99, 98, 98,  2,   2,  5, 5,      0,
                          0xFF00, 0xFF00, 21, 99, 10, 0,  0,  720, 0,   98, 0, 0x6300, 0x63FF,
                          0x63FF, 6,      6,  7,  99, 0,  0,  0,   255, 0,  2, 2};
  // The two arrays are matched by index only, so a case added without its expected value stops the
  // build here.
  static_assert(std::size(cases) == std::size(expected));
  for (u32 i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // A negative parameter selects the definition view. The control rows pass kEditControlsRow,
    // which must not be negative if they are to reach StepNumber.
    const u16 result = c.parameter < 0 ? Def(c.row, c.column, c.value)
                                       : StepNumber(c.parameter, c.row, c.column, c.value);
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(c.stored(), expected[i]) << c.what;
  }
  // Control Ch 0 clears the control commands.
  ASSERT_EQ(StepText(kEditControlsRow, 0, kStepColumnName, "Lamp"), kOk);
  // Set by hand so that the drop to 0 checked below is a real change and can't pass on a count
  // that was 0 all along.
  B().controlCount = 1;
  EXPECT_EQ(Def(kEditControlRow, kEditColumnCh, 0), kOk);
  EXPECT_EQ(B().controlChannel, kOffsetNone);
  EXPECT_EQ(B().controlCount, 0);
  EXPECT_EQ(B().controls[0].name[0], 0);
}

// Typing a function code gives the parameter the code's name and defaults.
TEST_F(FixtureTypeEditorTest, FunctionCodesSetTheirDefaults) {
  struct Case {
    u8 code;
    const char* name;
    // Both as stored, so the family is one less than the number typed in its column: 2 here is
    // what typing 3 gives.
    u8 family, fade;
    u16 home;
    const char* step;  // nullptr: no step given
  };
  // The codes with a step name here get one step that spans the full range. The others start with
  // none, so their steps have to be typed before they have any.
  const Case cases[] = {
      {0, "X", 1, 1, 0x7FFF, "Pan"},      {1, "Y", 1, 1, 0x7FFF, "Tilt"},
      {20, "Dimmer", 0, 1, 0, "Dimmer"},  {21, "Shutter", 6, 0, 0, nullptr},
      {41, "Magenta", 2, 1, 0, "Magent"}, {50, "Scroller", 2, 0, 0, nullptr},
      {60, "Gobo", 3, 0, 0, nullptr},     {86, "Blade B", 4, 1, 0, "BladeB"},
      {102, "Prism->", 5, 0, 0, nullptr}, {119, "S-Xtra", 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    // A new buffer for each code, so that no default checked below can be left over from the code
    // before.
    NewFixtureEditBuffer();
    ASSERT_EQ(Def(0, kEditColumnNum, c.code), kOk) << int{c.code};
    const FixtureEditParameter& p = P(0);
    EXPECT_STREQ(p.name, c.name);
    EXPECT_EQ(p.function, c.code);
    EXPECT_EQ(p.family, c.family) << c.name;
    EXPECT_EQ(p.fade, c.fade) << c.name;
    EXPECT_EQ(p.home, c.home) << c.name;
    EXPECT_EQ(p.fine, kOffsetNone);
    EXPECT_EQ(p.stepCount, c.step != nullptr ? 1 : 0) << c.name;
    if (c.step != nullptr) {
      EXPECT_STREQ(p.steps[0].name, c.step);
      EXPECT_EQ(p.steps[0].maximum, 0xFFFF);
      // Of the codes in this table only the Dimmer's own step comes with a palette code; the other
      // default steps carry the mark for none.
      EXPECT_EQ(p.steps[0].palette,
                c.code == kFunctionDimmer ? kDimmerPaletteCode : kNoPaletteCode);
    }
    // Code 50 has two spellings: the parameter is named "Scroller", but the function list calls it
    // "Scroll".
    EXPECT_STREQ(FixtureFunctionName(c.code), c.code == 50 ? "Scroll" : c.name);
  }
  // Codes have gaps, so a caller must be ready for a null name. Typing such a code is refused, as
  // the limits test shows for the same number.
  EXPECT_EQ(FixtureFunctionName(3), nullptr);
  // A named parameter keeps its channels; EXT is the Dimmer's only. The Dimmer's other
  // steps go, and a home above 255 becomes 0.
  NewFixtureEditBuffer();
  AddParameter(0, kFunctionDimmer, 99);
  ASSERT_EQ(P(0).coarse, kOffsetAllChannels);
  AddStep(0, 1, "Strob", 10, 20);
  // Written straight into the buffer as a 16-bit home, which is what puts it above 255. Typing the
  // Dimmer code again must then reset it.
  P(0).home = 0x8000;
  ASSERT_EQ(Def(0, kEditColumnNum, kFunctionDimmer), kOk);
  EXPECT_EQ(P(0).home, 0);
  EXPECT_EQ(P(0).steps[1].name[0], 0);
  // Channel 99 was accepted only because the row was a Dimmer. Under code 80 it can't stay, so the
  // row ends up without a channel.
  ASSERT_EQ(Def(0, kEditColumnNum, 80), kOk);
  EXPECT_EQ(P(0).coarse, kOffsetNone);
  // Palette lists.
  EXPECT_EQ(FixturePaletteLimit(20), 8);
  EXPECT_EQ(FixturePaletteLimit(22), 7);
  EXPECT_EQ(FixturePaletteLimit(50), 14);
  EXPECT_EQ(FixturePaletteLimit(60), 10);
  EXPECT_EQ(FixturePaletteLimit(0), 0);
  // The limit is the highest number that can be typed, and the name lookup counts from 0. Code 20
  // has limit 8, so index 7 is its last name; code 21 takes palettes only up to 7, so the same
  // index gives an empty string, not null.
  EXPECT_STREQ(FixturePaletteName(20, 7), "Dimmer");
  EXPECT_STREQ(FixturePaletteName(21, 7), "");
  EXPECT_STREQ(FixturePaletteName(47, 4), "Red");
  EXPECT_STREQ(FixturePaletteName(60, 9), "Gob>");
}

// Texts are bounded and terminated; the file name takes the padded 8.3 form.
TEST_F(FixtureTypeEditorTest, TextsAreBoundedAndTheFileNamePadded) {
  NewFixtureEditBuffer();
  EXPECT_STREQ(B().name, "NEW");
  EXPECT_STREQ(B().fileName, "NEW-----.---");
  EXPECT_EQ(B().manufacturer, 99);
  EXPECT_EQ(B().controlChannel, kOffsetNone);
  EXPECT_EQ(DefText(kEditNameRow, kEditColumnName, "ABCDEFGH"), kOk);
  // Five characters are kept and the rest is cut without a refusal. The comment field keeps 25, a
  // parameter name eight and a control name six.
  EXPECT_STREQ(B().name, "ABCDE");
  EXPECT_EQ(DefText(kEditNameRow, kEditColumnComment, std::string(40, 'c').c_str()), kOk);
  EXPECT_EQ(std::string(B().comment), std::string(25, 'c'));
  // Characters that don't belong in a plain name become dashes, dots among the first eight
  // included, so typed text can't form a path. The eight characters "..\x.fix" turn into
  // "---X-FIX" and nothing is left for the extension.
  EXPECT_EQ(DefText(kEditFileRow, kEditColumnFile, "..\\x.fix"), kOk);
  EXPECT_STREQ(B().fileName, "---X-FIX.---");
  // A dot separates the extension only after eight characters. Here "mac500.f" fills the name as
  // "MAC500-F" and the remaining "x" is padded to "X--".
  EXPECT_EQ(DefText(kEditFileRow, kEditColumnFile, "mac500.fx"), kOk);
  EXPECT_STREQ(B().fileName, "MAC500-F.X--") << "the first eight characters are the name";
  EXPECT_EQ(DefText(5, kEditColumnParameterName, "VeryLongName"), kOk);
  EXPECT_STREQ(P(5).name, "VeryLong");
  // The channel column takes numbers only, so text for it is refused with the same message as a
  // number out of range.
  EXPECT_EQ(DefText(5, kEditColumnCh, "x"), kRefused);
  // Clearing a step's name drops its palette; a control's, its kind.
  AddParameter(0, 47, 1);
  // Typed palette 5 is stored as 4, the code whose name is "Red" for this function.
  AddStep(0, 0, "Redder", 0, 10, 5);
  EXPECT_EQ(P(0).steps[0].palette, 4);
  EXPECT_EQ(StepText(0, 0, kStepColumnName, ""), kOk);
  EXPECT_EQ(P(0).steps[0].palette, kNoPaletteCode);
  EXPECT_EQ(StepText(kEditControlsRow, 2, kStepColumnName, "Reset!!!"), kOk);
  EXPECT_STREQ(B().controls[2].name, "Reset!");
  ASSERT_EQ(StepNumber(kEditControlsRow, 2, kStepColumnFlag, 1), kOk);
  EXPECT_EQ(StepText(kEditControlsRow, 2, kStepColumnName, ""), kOk);
  EXPECT_EQ(B().controls[2].kind, kControlKindNone);
}

// Invert mirrors home, steps, stop flags and the controls on its channel; twice gives back.
TEST_F(FixtureTypeEditorTest, InvertingTwiceGivesTheStepsBack) {
  NewMovingType("INV");
  AddParameter(3, 60, 4);  // Gobo
  AddStep(3, 0, "Open", 0, 49);
  AddStep(3, 1, "G1", 50, 99, 1);
  AddStep(3, 2, "G2", 100, 255, 2);
  ASSERT_EQ(StepNumber(3, 0, kStepColumnFlag, 1), kOk);
  // The control commands share channel 4 with the Gobo. That is why inverting the Gobo has to
  // mirror them too.
  ASSERT_EQ(Def(kEditControlRow, kEditColumnCh, 4), kOk);
  ASSERT_EQ(Def(kEditControlRow, kEditColumnHome, 10), kOk);
  ASSERT_EQ(StepText(kEditControlsRow, 0, kStepColumnName, "On"), kOk);
  ASSERT_EQ(StepNumber(kEditControlsRow, 0, kStepColumnMinimum, 20), kOk);
  ASSERT_EQ(StepText(kEditControlsRow, 1, kStepColumnName, "Off"), kOk);
  ASSERT_EQ(StepNumber(kEditControlsRow, 1, kStepColumnMinimum, 200), kOk);
  // Mode 1 counts and orders the steps without moving the parameters, so the Gobo is still row 3
  // afterwards.
  ASSERT_EQ(CheckFixtureEdit(kSlot, 1).message, 0);
  ASSERT_EQ(P(3).stepCount, 3);
  ASSERT_EQ(Def(3, kEditColumnHome, 1), kOk);
  // The copies are taken after the check and after the home is typed, so they hold exactly what
  // the double inversion has to restore.
  const FixtureEditParameter before = P(3);
  const FixtureEditBufferState saved = B();

  ASSERT_EQ(Def(3, kEditColumnInvert, 1), kOk);
  EXPECT_EQ(P(3).invert, 1);
  // A value v becomes 0xFFFF - v, so home 1, held as 0x0100, turns into 0xFEFF.
  EXPECT_EQ(P(3).home, 0xFFFF - 0x0100);
  EXPECT_STREQ(P(3).steps[0].name, "G2");
  // Minimum and maximum swap roles when mirrored, and the step order is reversed to stay
  // ascending. G2 ran from 0x6400 to 0xFFFF and now runs from 0x0000 to 0x9BFF; Open ended at
  // 0x31FF and now starts at 0xCE00.
  EXPECT_EQ(P(3).steps[0].minimum, 0x0000);
  EXPECT_EQ(P(3).steps[0].maximum, 0x9BFF);
  EXPECT_STREQ(P(3).steps[2].name, "Open");
  EXPECT_EQ(P(3).steps[2].minimum, 0xCE00);
  // A stop belongs to the gap after its step. The gap between Open and G1 was marked on Open at
  // index 0; with the order reversed, G1 at index 1 is the step before it.
  EXPECT_EQ(P(3).steps[1].flag, 1) << "the stop stays between G1 and Open";
  EXPECT_EQ(P(3).steps[2].flag, 0);
  // Controls are 8-bit, so they mirror around 255: home 10 gives 245 and Off at 200 gives 55,
  // which moves it ahead of On at 235.
  EXPECT_EQ(B().controlHome, 245);
  EXPECT_STREQ(B().controls[0].name, "Off");
  EXPECT_EQ(B().controls[0].level, 55);
  // Only a change of the value may mirror. If typing 1 again mirrored once more, the steps would
  // be back in place while the mark still said inverted.
  EXPECT_EQ(Def(3, kEditColumnInvert, 1), kOk) << "the same value changes nothing";
  EXPECT_EQ(P(3).invert, 1);

  ASSERT_EQ(Def(3, kEditColumnInvert, 0), kOk);
  // Compares the whole parameter, unused step rows included, so anything the inversion leaves
  // behind in them fails here too.
  EXPECT_EQ(std::memcmp(&P(3), &before, sizeof before), 0);
  EXPECT_EQ(B().controlHome, saved.controlHome);
  EXPECT_EQ(std::memcmp(B().controls, saved.controls, sizeof saved.controls), 0);
}

// Each error of the commit, with the field the cursor goes to.
TEST_F(FixtureTypeEditorTest, CommitChecksFindTheFirstErrorAndItsField) {
  struct Case {
    const char* what;
    void (*edit)();
    // In order: message, view (2 the definition, 3 the steps), parameter, row and column. An empty
    // one has message 0 and means the edit is valid.
    FixtureEditError error;
  };
  const Case cases[] = {
      {"valid", [] {}, {}},
      {"steps 0-99 and 100-200",
       [] {
         // The neighbours don't overlap, because 99 ends at 0x63FF and 100 starts at 0x6400. In
         // the next case the first step ends at 0x64FF, past that start, and the error points at
         // its maximum.
         AddParameter(3, 60, 4);
         AddStep(3, 0, "A", 0, 99);
         AddStep(3, 1, "B", 100, 200);
       },
       {}},
      {"steps 0-100 and 100-200",
       [] {
         AddParameter(3, 60, 4);
         AddStep(3, 0, "A", 0, 100);
         AddStep(3, 1, "B", 100, 200);
       },
       {kMsgBadStepDefinition, 3, 3, 0, kStepColumnMaximum}},
      {"a step below its minimum",
       [] {
         AddParameter(3, 60, 4);
         AddStep(3, 0, "A", 50, 40);
       },
       {kMsgBadStepDefinition, 3, 3, 0, kStepColumnMaximum}},
      {"no name",
       [] { DefText(kEditNameRow, kEditColumnName, ""); },
       {kMsgNameOrChannelMissing, 2, 0, kEditNameRow, kEditColumnName}},
      {"the file name of slot 1",
       [] {
         // Takes the twelve name characters from another slot than the one being checked. The
         // terminator already in the buffer stays in place behind them.
         std::memcpy(B().fileName, &FixtureTypeCache.store[FixtureSlotOffset(0) + kTypeFileName],
                     12);
       },
       {kMsgNameUsedBySlot, 2, 0, kEditFileRow, kEditColumnFile}},
      {"no channel",
       [] { Def(2, kEditColumnCh, 0); },
       {kMsgNameOrChannelMissing, 2, 0, 2, kEditColumnCh}},
      {"a coarse channel twice",
       [] { AddParameter(3, 80, 2); },
       {kMsgChannelUsedTwice, 2, 0, 3, kEditColumnCh}},
      {"a fine channel on a coarse one",
       [] {
         // Channel 1 is the Dimmer's, so the fine channel collides with a coarse one of another
         // parameter, and the cursor goes to the fine column.
         AddParameter(3, 80, 4);
         Def(3, kEditColumnFn, 1);
       },
       {kMsgChannelUsedTwice, 2, 0, 3, kEditColumnFn}},
      {"a second Dimmer",
       [] { AddParameter(3, kFunctionDimmer, 4); },
       {kMsgNameOrChannelMissing, 2, 0, 3, kEditColumnNum}},
      {"two Color steps Red",
       [] {
         // A palette may be used once across all parameters that share the list, not once per
         // parameter. The later of the two is reported, here parameter 4. The two cases after this
         // one show the same across different function codes.
         AddParameter(3, 47, 4);
         AddParameter(4, 47, 5);
         AddStep(3, 0, "Red", 0, 10, 5);
         AddStep(4, 0, "Red2", 0, 10, 5);
       },
       {kMsgBadStepDefinition, 3, 4, 0, kStepColumnPalette}},
      {"Red on a Color and on the Scroller",
       [] {
         AddParameter(3, 47, 4);
         AddParameter(4, 50, 5);
         AddStep(3, 0, "Red", 0, 10, 5);
         AddStep(4, 0, "Red2", 0, 10, 5);
       },
       {kMsgBadStepDefinition, 3, 4, 0, kStepColumnPalette}},
      {"Open on a Shutter and on a Strobo",
       [] {
         AddParameter(3, 21, 4);
         AddParameter(4, 22, 5);
         AddStep(3, 0, "Open", 0, 10, 1);
         AddStep(4, 0, "Open2", 0, 10, 1);
       },
       {kMsgBadStepDefinition, 3, 4, 0, kStepColumnPalette}},
      {"X without Y",
       [] { DefText(2, kEditColumnParameterName, ""); },
       {kMsgXYTogether, 2, 0, 1, kEditColumnNum}},
      {"Y without steps",
       [] { StepText(2, 0, kStepColumnName, ""); },
       {kMsgXYTogether, 2, 0, 1, kEditColumnNum}},
      {"64 attributes",
       [] {
         // Rows 3 to 63 join the three of the base type, which makes 64, and each gets channel k +
         // 1, so channels 4 to 64 don't collide with 1 to 3.
         for (i16 k = 3; k < 64; ++k) AddParameter(k, 80, static_cast<u32>(k + 1));
       },
       {}},
      {"a control channel past the 64 attributes",
       [] {
         for (i16 k = 3; k < 64; ++k) AddParameter(k, 80, static_cast<u32>(k + 1));
         Def(kEditControlRow, kEditColumnCh, 70);
       },
       {kRefused, 2, 0, kEditControlRow, kEditColumnCh}},
      {"a control kind twice",
       [] {
         // Channel 4 is free in the base type. The second "On" is typed on row 3 but reported on
         // row 1, because the unnamed rows between are dropped before the kinds are compared.
         Def(kEditControlRow, kEditColumnCh, 4);
         StepText(kEditControlsRow, 0, kStepColumnName, "On");
         StepNumber(kEditControlsRow, 0, kStepColumnFlag, 1);
         StepText(kEditControlsRow, 3, kStepColumnName, "On2");
         StepNumber(kEditControlsRow, 3, kStepColumnFlag, 1);
       },
       {kMsgBadStepDefinition, 3, kEditControlsRow, 1, kStepColumnFlag}},
  };
  for (const Case& c : cases) {
    NewMovingType("CHK");
    c.edit();
    const FixtureEditError e = CheckFixtureEdit(kSlot, 0);
    EXPECT_EQ(e.message, c.error.message) << c.what;
    // Only errors carry a field to compare. A mismatch in the message has already failed above.
    if (e.message == 0 || c.error.message == 0) continue;
    EXPECT_EQ(e.view, c.error.view) << c.what;
    // The parameter has a meaning only in the steps view; in the definition view the row alone
    // names the field.
    if (e.view == 3) {
      EXPECT_EQ(e.parameter, c.error.parameter) << c.what;
    }
    EXPECT_EQ(e.row, c.error.row) << c.what;
    EXPECT_EQ(e.column, c.error.column) << c.what;
  }
}

// The commit drops what has no name, sorts, and derives; mode 1 looks at steps and controls
// only.
TEST_F(FixtureTypeEditorTest, CommitDropsUnnamedEntriesAndSorts) {
  NewMovingType("SRT");
  AddParameter(10, 60, 7);  // Gobo on channel 7, typed on a far row
  // The later step is typed first and with gaps around it, so the order and the packing seen below
  // come from the check and not from the typing.
  AddStep(10, 5, "Late", 100, 200);
  AddStep(10, 2, "Early", 0, 50);
  ASSERT_EQ(StepNumber(10, 2, kStepColumnFlag, 1), kOk);
  ASSERT_EQ(StepNumber(10, 7, kStepColumnMinimum, 9), kOk);  // no name: dropped
  ASSERT_EQ(Def(5, kEditColumnCh, 9), kOk);                  // no name: dropped
  ASSERT_EQ(Def(1, kEditColumnFn, 8), kOk);
  // Moves the Dimmer from 1 to 5, behind X and Y, so that sorting has to change the row order.
  ASSERT_EQ(Def(0, kEditColumnCh, 5), kOk);
  ASSERT_EQ(Def(kEditControlRow, kEditColumnCh, 0), kOk);
  // Typed after the control channel was set to none, so the name stays in the buffer until the
  // full check removes it.
  ASSERT_EQ(StepText(kEditControlsRow, 1, kStepColumnName, "Stray"), kOk);

  ASSERT_EQ(CheckFixtureEdit(kSlot, 1).message, 0);
  EXPECT_EQ(P(10).stepCount, 2);
  EXPECT_STREQ(P(10).steps[0].name, "Early");
  EXPECT_EQ(P(10).steps[0].flag, 1);
  EXPECT_EQ(P(10).steps[2].minimum, 0) << "the dropped step is cleared";
  EXPECT_EQ(B().parameterCount, 0) << "mode 1 leaves the parameters";

  ASSERT_EQ(CheckFixtureEdit(kSlot, 0).message, 0);
  ASSERT_EQ(B().parameterCount, 4);
  const char* order[] = {"X", "Y", "Dimmer", "Gobo"};  // by coarse channel: 2, 3, 5, 7
  for (int k = 0; k < 4; ++k) EXPECT_STREQ(P(k).name, order[k]);
  EXPECT_EQ(P(4).name[0], 0);
  EXPECT_EQ(B().footprint, 8) << "the X's fine channel 8 is the last";
  // These match the sorted positions of X (0) and Y (1), so they have to be derived after the
  // sort.
  EXPECT_EQ(B().derived[1], 0);
  EXPECT_EQ(B().derived[2], 1);
  EXPECT_EQ(B().controls[1].name[0], 0) << "no control channel: no controls";
  // Load and compare: a stored buffer equals its slot until something is typed.
  ASSERT_EQ(StoreFixtureEdit(kSlot), 0);
  LoadFixtureEditBuffer(kSlot);
  EXPECT_EQ(CompareFixtureEditBuffer(kSlot), 0);
  EXPECT_STREQ(B().name, "SRT");
  EXPECT_EQ(P(3).stepCount, 2);
  ASSERT_EQ(Def(3, kEditColumnHome, 3), kOk);
  EXPECT_NE(CompareFixtureEditBuffer(kSlot), 0);
  LoadFixtureEditBuffer(kSlot);
  // Reloading first undoes the changed home, so the difference found next comes from the step name
  // alone.
  ASSERT_EQ(StepText(3, 0, kStepColumnName, "Earl"), kOk);
  EXPECT_NE(CompareFixtureEditBuffer(kSlot), 0);
}

// Fixtures of an edited type are patched again from the same start while the footprint does
// not grow, and left without address when it does.
TEST_F(FixtureTypeEditorTest, StoringRepatchesTheFixturesOfTheType) {
  NewMovingType("PAT");
  // An external Dimmer takes no channel in the fixture's own range, so the footprint is 3: X, Y
  // and the Gobo.
  ASSERT_EQ(Def(0, kEditColumnCh, 99), kOk);  // the Dimmer external
  ASSERT_EQ(Def(1, kEditColumnCh, 1), kOk);
  ASSERT_EQ(Def(2, kEditColumnCh, 2), kOk);
  AddParameter(3, 60, 3);
  CheckAndStore(kSlot);
  ASSERT_EQ(Mem8(kFixtureTypeModifiedOffset + kSlot), 1);
  ASSERT_EQ(TypeByte(FixtureSlotOffset(kSlot) + kTypeFootprint), 3);
  for (u32 f = 0; f < 2; ++f) {
    SetFixtureType(f, kSlot);
    // Fixture 0 gets outputs 10 to 12 and fixture 1 gets 20 to 22. The second call places the
    // external dimmers apart from them, at 100 and 101.
    ASSERT_EQ(PatchFixtureOutputs(f, 10 + f * 10, 2), kPatchFixtureDone);
    ASSERT_EQ(PatchFixtureOutputs(f, 100 + f, 1), kPatchFixtureDone);
  }
  // Shrink: the Gobo goes, the fixtures keep their start and their dimmer.
  LoadFixtureEditBuffer(kSlot);
  ASSERT_EQ(DefText(2, kEditColumnParameterName, ""), kOk);  // sorted: X, Y, Gobo, Dimmer
  CheckAndStore(kSlot);
  ASSERT_EQ(TypeByte(FixtureSlotOffset(kSlot) + kTypeFootprint), 2);
  for (u32 f = 0; f < 2; ++f) {
    u32 count = 0;
    EXPECT_EQ(FirstOutput(f, &count), 10 + f * 10) << f;
    EXPECT_EQ(count, 3u) << "two channels and the dimmer of fixture " << f;
    // The dimmer's target keeps its offset of 1 inside the fixture, although the parameters around
    // it changed.
    EXPECT_EQ(GetPatchField(100 + f, 2), f * kFixtureTargetBytes + 1) << f;
  }
  // Output 12 fed the Gobo of fixture 0. It has to be released, or it would go on pointing at a
  // channel the type no longer has.
  EXPECT_EQ(GetPatchField(12, 2), kPatchUnpatched);
  // Grow: Y on channel 6; the fixtures keep their type but lose their addresses.
  LoadFixtureEditBuffer(kSlot);
  // The footprint goes from 2 to 6. Patching again from the same start could then run into outputs
  // used by something else, so the addresses are dropped.
  ASSERT_EQ(Def(1, kEditColumnCh, 6), kOk);
  CheckAndStore(kSlot);
  for (u32 f = 0; f < 2; ++f) {
    EXPECT_EQ(FixtureSlotOf(f), kSlot);
    // No output at all is left, so the separately placed dimmer has lost its address as well.
    EXPECT_EQ(FirstOutput(f), kPatchUnpatched) << f;
  }
}

// The round trip: a type made here, stored, saved to the library on the hard disk,
// gone from the cache, loaded back from the library: the same record byte for byte.
TEST_F(FixtureTypeEditorTest, ANewTypeGoesToTheLibraryAndComesBackUnchanged) {
  NewFixtureEditBuffer();
  ASSERT_EQ(DefText(kEditNameRow, kEditColumnName, "Trip"), kOk);
  ASSERT_EQ(DefText(kEditNameRow, kEditColumnComment, "Made in the editor"), kOk);
  ASSERT_EQ(DefText(kEditFileRow, kEditColumnFile, "triptype.fix"), kOk);
  ASSERT_EQ(Def(kEditFileRow, kEditColumnModel, 7), kOk);
  ASSERT_EQ(Def(kEditFileRow, kEditColumnMount, 2), kOk);
  ASSERT_EQ(Def(kEditFileRow, kEditColumnPan, 540), kOk);
  ASSERT_EQ(Def(kEditFileRow, kEditColumnTilt, 270), kOk);
  AddParameter(0, kFunctionDimmer, 1);
  AddStep(0, 1, "Strobe", 0, 9, 3);
  // The Dimmer's default step starts at 0 and would overlap Strobe. Raised to 10 it starts at
  // 0x0A00, just past Strobe's end at 0x09FF.
  ASSERT_EQ(StepNumber(0, 0, kStepColumnMinimum, 10), kOk);
  AddParameter(1, kFunctionColor, 2);
  AddStep(1, 0, "White", 0, 63, 1);
  AddStep(1, 1, "Red", 64, 127, 5);
  AddStep(1, 2, "Blue", 128, 255, 10);
  ASSERT_EQ(StepNumber(1, 0, kStepColumnFlag, 1), kOk);
  AddParameter(2, kFunctionGobo, 3);
  ASSERT_EQ(Def(2, kEditColumnFn, 4), kOk);
  AddStep(2, 0, "Open", 0, 127, 0);
  AddStep(2, 1, "Star", 128, 255, 1);
  // The parameters use channels 1 to 4, the Gobo's fine channel being the last. The control
  // channel 5 counts towards the footprint too, hence the 5 expected in the record.
  ASSERT_EQ(Def(kEditControlRow, kEditColumnCh, 5), kOk);
  ASSERT_EQ(Def(kEditControlRow, kEditColumnHome, 0), kOk);
  ASSERT_EQ(StepText(kEditControlsRow, 0, kStepColumnName, "LampOn"), kOk);
  ASSERT_EQ(StepNumber(kEditControlsRow, 0, kStepColumnMinimum, 200), kOk);
  ASSERT_EQ(StepNumber(kEditControlsRow, 0, kStepColumnMaximum, 5), kOk);
  ASSERT_EQ(StepNumber(kEditControlsRow, 0, kStepColumnFlag, 1), kOk);
  CheckAndStore(kSlot);
  const std::vector<u8> stored = SlotRecord(kSlot);
  // Must stop the test here, because the lines below index into the record.
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(stored[kFileParameterCount], 3);
  EXPECT_EQ(stored[kFileControlCount], 1);
  EXPECT_EQ(stored[kFileFootprint], 5);
  // Built with an explicit length, since the twelve characters fill the field and no terminator
  // should be relied on.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&stored[kFileFileName]), 12), "TRIPTYPE.FIX");
  ASSERT_TRUE(DataRoot().size() > 0);
  std::vector<u8> working;
  {
    // The slot's working file holds the same record.
    FILE* in = std::fopen(DataPath("TEMP/TRIPTYPE.FIX").c_str(), "rb");
    // Storing alone has to have written this file; nothing has been saved to the library yet.
    ASSERT_NE(in, nullptr);
    u8 buffer[4096];
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, in);
    std::fclose(in);
    working.assign(buffer, buffer + n);
  }
  EXPECT_EQ(working, stored);

  ASSERT_TRUE(SaveSlotToLibrary(kSlot));
  EXPECT_EQ(Mem8(kFixtureTypeModifiedOffset + kSlot), 0);
  // Size 0 empties the slot, and its file name is set again afterwards to match. Without this the
  // final comparison could pass on the record that was already in the cache.
  ASSERT_TRUE(ResizeFixtureTypeSlot(kSlot, 0));
  SetSlotFileName(kSlot);
  ASSERT_FALSE(FixtureSlotUsed(kSlot));
  // A new type starts with manufacturer 99, the user's own, and saving files it in the folder of
  // that number. Entry 0 below is therefore the file just saved, which the count of 1 confirms.
  ASSERT_TRUE(ScanFixtureLibrary(kUserManufacturer));
  ASSERT_EQ(FixtureLibrary.entryCount, 1u);
  // The loader takes its folder from the screen's state. No view is opened in this test, so the
  // folder is set directly.
  FixturePatchScreen.folder = kUserManufacturer;
  ASSERT_TRUE(LoadLibraryEntry(kSlot, 0));
  EXPECT_EQ(SlotRecord(kSlot), stored);
}

}  // namespace
}  // namespace zn
