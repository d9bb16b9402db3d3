#include "core/fixture_accessors.h"

#include <cstring>
#include <string>

#include "core/fixture_patch.h"
#include "fixture_record_builder.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

using test::BuildRecord;
using test::ConsoleFixture;
using test::EvenSteps;
using test::ParamSpec;
using test::StepSpec;
using test::TypeSpec;

// A table of types in slots 0..3, each patched to fixture = slot.
class FixtureAccessorsTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    ClearFixturePatch();
    Load(0, Wheel());
    Load(1, Mixed());
    Load(2, BeamOnly());
    Load(3, test::SmallHead());
  }
  static void Load(u8 slot, TypeSpec t) {
    t.fileName = "TYPE000" + std::to_string(slot) + ".---";
    const std::vector<u8> r = BuildRecord(t);
    ASSERT_EQ(LoadFixtureTypeRecord(slot, r.data(), r.size()), kFixtureLoadDone);
    SetFixtureType(slot, slot);
  }
  // A colour wheel of ten steps with Stop only on step 9, then two split steps with a gap
  // between them.
  static TypeSpec Wheel() {
    TypeSpec t;
    t.footprint = 2;
    t.params = {{"Dimmer", 20, 0}, {"Color", 47, 1, kOffsetNone, {}}};
    for (u16 i = 0; i < 10; ++i) {
      t.params[1].steps.push_back({"Col" + std::to_string(i), static_cast<u16>(i * 1000),
                                   static_cast<u16>(i * 1000 + 999),
                                   static_cast<u8>(i == 9 ? 1 : 0)});
    }
    t.params[1].steps.push_back({"SplitA", 20000, 29999});
    t.params[1].steps.push_back({"SplitB", 40000, 49999});
    return t;
  }
  // Parameters of every family, out of order, some grouped across families.
  static TypeSpec Mixed() {
    TypeSpec t;
    t.footprint = 12;
    t.controlOffset = 11;
    t.params = {
        {"Effect", 100, 0},
        {"Gobo", 60, 1},
        {"Pan", 0, 2},
        {"Zoom", 83, 3},
        {"Cyan", 40, 4},
        {"Strobe", 22, 5},
        {"Tilt", 1, 6},
        {"Dimmer", 20, 7, 8},
        {"Magenta", 41, 9},
        {"NoSteps", 105, 10, kOffsetNone, {}},
        {"Frost", 82, 11, kOffsetNone, EvenSteps(1), 0, 0, 2},
    };
    return t;
  }
  // Only BEAM and XTRA parameters besides pan and tilt.
  static TypeSpec BeamOnly() {
    TypeSpec t;
    t.footprint = 4;
    t.params = {{"Pan", 0, 0}, {"Tilt", 1, 1}, {"Focus", 80, 2}, {"Speed", 105, 3}};
    return t;
  }
  static u32 Param(u8 slot, u32 k) { return FixtureParameterAt(slot, k); }
  static std::string Name(u32 parameter) {
    return std::string(reinterpret_cast<const char*>(FixtureTypeCache.store + parameter), 4);
  }
};

TEST_F(FixtureAccessorsTest, FindFixtureParameterGivesTheDummyForUnpatchedOrMissing) {
  const u32 unpatched = FindFixtureParameter(FixtureAttributeIndex(100, 0));
  EXPECT_EQ(Name(unpatched), "????");
  EXPECT_EQ(TypeByte(unpatched + kParamAttribute), kAttributeNone);
  EXPECT_EQ(TypeByte(unpatched + kParamCoarseOffset), kOffsetNone);
  EXPECT_EQ(TypeWord(unpatched + kParamStepCount), 1);
  const u32 step = FindStepCode7(unpatched);
  EXPECT_EQ(TypeWord(step + kStepMaximum), 0xFFFF);
  EXPECT_EQ(FindFixtureParameter(FixtureAttributeIndex(0, 40)), kDummyParameter);
  // A stored slot above 23 counts as none.
  Store8(FixturePatchEntry(7), 30);
  EXPECT_EQ(FindFixtureParameter(FixtureAttributeIndex(7, 0)), kDummyParameter);

  EXPECT_EQ(FindFixtureParameter(FixtureAttributeIndex(0, 3)), Param(0, 1));
  EXPECT_EQ(FindFixtureParameter(FixtureAttributeIndex(1, 1)), Param(1, 2));  // Pan is X
  EXPECT_EQ(FindFixtureParameter(FixtureAttributeIndex(1, 0)), Param(1, 7));  // Dimmer
}

TEST_F(FixtureAccessorsTest, StepBoundsFollowTheSectionsClosedByStop) {
  const u32 colour = Param(0, 1);
  struct Case {
    u16 value;
    u16 lower, upper;
  };
  const Case cases[] = {
      {4500, 0, 9999},        // inside the indexed section: its whole range
      {0, 0, 9999},           // first step
      {9999, 0, 9999},        // the closing step itself
      {25000, 20000, 49999},  // a split step: its section runs from the stop to the end
      {60000, 20000, 49999},  // beyond every step: the last step's section
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepLowerBound(colour, c.value), c.lower) << c.value;
    EXPECT_EQ(StepUpperBound(colour, c.value), c.upper) << c.value;
  }
  // A parameter without steps bounds nothing.
  const u32 noSteps = Param(1, 9);
  EXPECT_EQ(StepLowerBound(noSteps, 100), 0);
  EXPECT_EQ(StepUpperBound(noSteps, 100), 0xFFFF);
}

TEST_F(FixtureAccessorsTest, StepNameOfValueShowsQuestionMarksInGaps) {
  const u32 colour = Param(0, 1);
  struct Case {
    u16 value;
    const char* name;
  };
  const Case cases[] = {
      {4500, "Col4"}, {20000, "SplitA"}, {35000, "??????"}, {50000, "??????"}, {49999, "SplitB"}};
  for (const Case& c : cases) {
    char buffer[7];
    StepNameOfValue(buffer, colour, c.value);
    EXPECT_STREQ(buffer, c.name) << c.value;
  }
}

TEST_F(FixtureAccessorsTest, FindParameterByCodeGivesAttributeAndIndex) {
  EXPECT_EQ(FindParameterByCode(1, 41).attribute, TypeByte(Param(1, 8) + kParamAttribute));
  EXPECT_EQ(FindParameterByCode(1, 41).index, 8);
  EXPECT_EQ(FindParameterByCode(1, 42).attribute, kAttributeNone);
  EXPECT_EQ(FindParameterByCode(1, 42).index, 11);
  EXPECT_EQ(FindParameterByCode(9, 0).attribute, kAttributeNone);
}

// Walks a family as the engine does and gives the parameter names visited.
std::string Walk(u8 slot, u8 group) {
  std::string names;
  for (u8 pos = GroupOrderStart(slot, group); pos < KindOrderStart(slot, group);
       pos = OrderPositionOf(slot, group, pos)) {
    const u8 k = OrderEntry(slot, pos);
    if (k < kOrderEmpty) {
      const u32 p = FixtureParameterAt(slot, k);
      const char* name = reinterpret_cast<const char*>(FixtureTypeCache.store + p);
      names += std::string(name, strnlen(name, 4)) + " ";
    }
  }
  return names;
}

TEST_F(FixtureAccessorsTest, FamilyWalksVisitTheChannelOrder) {
  struct Case {
    u8 slot, group;
    const char* names;
  };
  const Case cases[] = {
      {1, kOrderPos, "Pan Tilt "},       {1, kOrderDim, "Dimm Stro "},
      {1, kOrderCol, "Fros Cyan Mage "},  // Frost is grouped into COL
      {1, kOrderGob, "Gobo "},           {1, kOrderBeam, "Zoom "},
      {1, kOrderXtra, "Effe "},  // NoSteps has no order position
      {2, kOrderPos, "Pan Tilt "},       {2, kOrderBeam, "Focu "},
      {2, kOrderXtra, "Spee "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Walk(c.slot, c.group), c.names) << int(c.slot) << int(c.group);
  // POS of a type without DIM, COL and GOB parameters ends at its BEAM start.
  EXPECT_EQ(KindOrderStart(2, kOrderPos), TypeByte(FixtureSlotOffset(2) + kTypeGroupStarts + 4));
  EXPECT_EQ(KindOrderStart(2, kOrderXtra), kOrderPositions);
  EXPECT_EQ(GroupOrderStart(2, 9), 0);
  EXPECT_EQ(KindOrderStart(2, 0), kOrderPositions);
}

TEST_F(FixtureAccessorsTest, ChannelOrderPositionAndLastChannelSlot) {
  EXPECT_EQ(ChannelOrderPosition(FixtureAttributeIndex(1, 0)), 0);
  EXPECT_EQ(ChannelOrderPosition(FixtureAttributeIndex(1, 1)), 1);
  const u8 noSteps = TypeByte(Param(1, 9) + kParamAttribute);
  EXPECT_EQ(ChannelOrderPosition(FixtureAttributeIndex(1, noSteps)), kOrderPositions);
  EXPECT_EQ(ChannelOrderPosition(FixtureAttributeIndex(200, 0)), kOrderPositions);

  // Slot 1: offset 11 is the control channel, carried by Frost's coarse byte.
  const u8 frost = TypeByte(Param(1, 10) + kParamAttribute);
  EXPECT_EQ(LastChannelSlot(1), frost * 2 + 1);
  // Slot 3: the last channel is the Control parameter, also the control channel.
  EXPECT_EQ(LastChannelSlot(3), TypeByte(FixtureSlotOffset(3) + kTypeControlSlot));
  // Slot 0: offset 1 is the colour wheel's coarse byte.
  EXPECT_EQ(LastChannelSlot(0), TypeByte(Param(0, 1) + kParamAttribute) * 2 + 1);
  EXPECT_EQ(LastChannelSlot(12), 0);
}

TEST_F(FixtureAccessorsTest, DerivedControlSlotAndCapabilities) {
  // The control channel of SmallHead is its Control parameter's coarse byte.
  const u32 t3 = FixtureSlotOffset(3);
  EXPECT_EQ(TypeByte(t3 + kTypeControlSlot), TypeByte(Param(3, 5) + kParamAttribute) * 2 + 1);
  // A control channel no parameter describes: the coarse byte of the next free attribute.
  TypeSpec t = test::SmallHead();
  t.footprint = 9;
  t.controlOffset = 8;
  t.fileName = "TYPE0005.---";
  const std::vector<u8> r = BuildRecord(t);
  ASSERT_EQ(LoadFixtureTypeRecord(5, r.data(), r.size()), kFixtureLoadDone);
  EXPECT_EQ(TypeByte(FixtureSlotOffset(5) + kTypeControlSlot),
            6 * 2 + 1);  // attributes 3, 4, 5 used
  // Gobo codes below 10 give HasGobos; none in SmallHead's plain steps.
  EXPECT_EQ(TypeByte(t3 + kTypeHasGobos), 0);
  EXPECT_EQ(TypeByte(FixtureSlotOffset(1) + kTypeHasEffects), 1);
  EXPECT_EQ(TypeByte(FixtureSlotOffset(2) + kTypeHasEffects), 0);
}

}  // namespace
}  // namespace zn
