// Parts by hand and by template, and the Editor forgetting fixtures that lost their type.
#include <gtest/gtest.h>

#include "core/show_memory.h"
#include "engine/editor_buffer.h"
#include "engine/editor_calls.h"
#include "editor_test_support.h"

namespace zn {
namespace {

class EditorPartsTest : public test::EditorFixture {
 protected:
  // Profile 1 (of the six) gets `types` as its rows, the others nothing.
  static void SetProfile(std::initializer_list<u8> types) {
    for (u32 row = 0; row < 9; ++row) Store8(kTimingProfilesOffset + row * 4, 0);
    u32 row = 0;
    for (u8 t : types) Store8(kTimingProfilesOffset + row++ * 4, t);
  }
  static u16 Part(u32 entry) { return At(entry).part; }
};

TEST_F(EditorPartsTest, PartByHandGoesToTheIntensitiesUnlessAttributesAreSelected) {
  SelectFixtures(1, 2);
  SetSelectionLevel(128 * 256);
  SetSelectedAttribute(1, 1000);
  UnpackEditorLists();
  DeselectAllFixtureAttributes();
  PackEditorLists();
  SetSelectionPart(3);
  EXPECT_EQ(Part(Fx(1, 0)), 0x0300);
  EXPECT_EQ(Part(Fx(2, 0)), 0x0300);
  EXPECT_EQ(Part(Fx(1, 1)), 0) << "pan is held, not selected";
  EXPECT_EQ(GetPartMode() & 0x80, 0x80);

  SetSelectedAttribute(1, 2000);  // pan selected again
  SetSelectionPart(0);
  EXPECT_EQ(Part(Fx(1, 1)), 0x0F00) << "PART 0: no part";
  EXPECT_EQ(Part(Fx(1, 0)), 0x0300) << "the intensity is not selected now";

  SelectChannels(4, 5);
  SetSelectionLevel(255 * 256);
  SetSelectionPart(9);
  EXPECT_EQ(Part(Ch(4)), 0x0900);
  EXPECT_EQ(Part(Ch(5)), 0x0900);
}

TEST_F(EditorPartsTest, ATemplateGivesEachKindTheFirstRowOfItsTypeAndKeepsTheRest) {
  SelectChannels(1, 1);
  SetSelectionLevel(255 * 256);
  SelectFixtures(1, 1);
  SetSelectionLevel(255 * 256);
  SetSelectedAttribute(1, 1000);
  SetTypeParameter(PositionOf(kFunctionColor), 1500);
  SetSelectedAttribute(1, 1000);  // only pan selected for the hand part
  SetSelectionPart(5);
  const u8 colour = AttributeOf(kFunctionColor);
  // HTP then LTP then COL: colour gets the COL row over the LTP one; no XY row, so pan
  // keeps LTP's; Dimm (row 4) overrides HTP on the intensity only.
  SetProfile({1, 4, 8, 2});
  SetPartMode(0x81);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    SetEditorParts(7);
    EXPECT_EQ(Part(Ch(1)), 0x0100);
    EXPECT_EQ(Part(Fx(1, 0)), 0x0400);
    EXPECT_EQ(Part(Fx(1, 1)), 0x0200);
    EXPECT_EQ(Part(Fx(1, colour)), 0x0300);
  }
  // A profile without LTP or XY rows leaves pan with its former part.
  SetSelectionPart(5);
  SetProfile({8});
  SetEditorParts(7);
  EXPECT_EQ(Part(Fx(1, 1)), 0x0500);
  EXPECT_EQ(Part(Fx(1, colour)), 0x0100);
}

TEST_F(EditorPartsTest, ChoosingATemplateClearsHandPartsAndShapesTakeTheirRow) {
  SelectChannels(1, 1);
  SetSelectionLevel(255 * 256);
  SetSelectionPart(4);
  SetEditorParts(2);
  EXPECT_EQ(GetPartMode(), 2);
  EXPECT_EQ(Part(Ch(1)), 0);
  SetProfile({0, 0, 13});
  Store8(kTimingProfilesOffset + kTimingProfileSize + 2 * 4, 13);  // profile 2, row 3: RtShp
  SetEditorParts(7);
  EXPECT_EQ(GetPartMode(), 0x82);
  EXPECT_EQ(Load16(CurrentBuffer() + kBufShapePart), 3);
  EXPECT_EQ(Load16(CurrentBuffer() + kBufShapeControl), 2) << "a rate shape row: the rate follows";
}

TEST_F(EditorPartsTest, AnUnpatchedFixtureLeavesBothBuffersAndTheLastSelection) {
  SelectFixtures(3, 4);
  SetSelectionLevel(200 * 256);
  SetBlind(1);
  SelectFixtures(3, 3);
  SetSelectedAttribute(1, 4000);
  SetBlind(0);
  RunUntilIdle();
  SetFixtureType(2, kNoFixtureType);  // fixture 3 loses its type
  RunUntilIdle();
  for (u32 a = 0; a < 64; ++a) EXPECT_EQ(State(Fx(3, a)), 0) << a;
  EXPECT_EQ(FixtureSelection(3), 0);
  EXPECT_EQ(State(Fx(4, 0)), 16) << "the other fixture keeps its value";
  SetBlind(1);
  EXPECT_EQ(State(Fx(3, 1)), 0);
  EXPECT_EQ(FixtureSelection(3), 0);
  SetBlind(0);
  // Patched again, the fixture does not come back with the last selection.
  SetFixtureType(2, 0);
  RunUntilIdle();
  ClearEditor(1);
  ReselectLastFixtures();
  EXPECT_EQ(FixtureSelection(3), 0);
}

TEST_F(EditorPartsTest, UnpatchingTheLastFixtureForgetsItsValuesBeyondTheNewCount) {
  SelectFixtures(12, 12);
  SetSelectedAttribute(1, 4000);
  SetFixtureType(11, kNoFixtureType);
  RunUntilIdle();
  SetFixtureType(11, 1);
  RunUntilIdle();
  EXPECT_EQ(State(Fx(12, 1)), 0);
  EXPECT_EQ(FixtureSelection(12), 0);
}

}  // namespace
}  // namespace zn
