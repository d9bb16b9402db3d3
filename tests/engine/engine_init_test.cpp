/*
 * Checks what the engine's reset and start-up calls leave in show memory for masters, crossfaders,
 * time code, scratch memories, shape rows and the editor. Several tests first dirty a region with
 * a filler byte, then call one reset and read the arena back by field offset, so a byte the reset
 * skipped shows up. The master and crossfader resets take a mode: 0 starts afresh, 1 keeps the
 * settings, and 2 continues with the stored records. Key LEDs and queued events are checked
 * through their own calls.
 */
#include "engine/engine_init.h"

#include <cstring>
#include <vector>

#include "console/panel_link.h"
#include "core/heap.h"
#include "core/settings.h"
#include "engine/crossfaders.h"
#include "engine/editor.h"
#include "engine/masters.h"
#include "engine/scratch.h"
#include "engine/shapes_runtime.h"
#include "engine/time_code.h"
#include "support/console_fixture.h"

namespace zn {
namespace {

using test::ConsoleFixture;

class EngineResetTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    ResetShapeRuntime();
    ResetTimeCodeRun();
  }
  static void Fill(u32 offset, u32 size, u8 byte) { std::memset(ArenaPtr(offset), byte, size); }
  static bool AllZero(u32 offset, u32 size) { return AllBytesEqual(size, 0, ArenaPtr(offset)); }
  static std::vector<u8> Bytes(u32 offset, u32 size) {
    return std::vector<u8>(ArenaPtr(offset), ArenaPtr(offset) + size);
  }
  // Takes events until the queue is empty, even after a match, so a second question to the same
  // queue finds nothing.
  static bool Pending(EventQueue& queue, u16 code) {
    Event e;
    bool found = false;
    while (TakeEvent(queue, e)) found = found || e.code == code;
    return found;
  }
};

TEST_F(EngineResetTest, FreshMastersAreFullAtNormalRateAndTouchedLastToFirst) {
  for (const u8 count : {u8{24}, u8{48}}) {
    SCOPED_TRACE(count);
    Store8(kSettingMasterCount, count);
    // The fill runs past the touch order up to the crossfader records, so the bytes behind the
    // order are dirty too and can show at the end that the reset stopped short of them.
    Fill(kMastersOffset, kCrossfadersOffset - kMastersOffset, 0x77);
    Fill(kPlaybackOptionsOffset, kPlaybackOptionsSize, 0x77);
    ResetMasters(0);
    for (u32 m = 0; m < kMasterSlots; ++m) {
      const u32 record = MasterOffset(m);
      // With a count of 24, slot 23 gets level 255 and rate 127 while slot 24 gets 0 for both.
      const bool used = m < count;
      EXPECT_EQ(Mem8(record + kMasterLevelField), used ? 255 : 0) << m;
      EXPECT_EQ(Mem8(record + kMasterRateField), used ? 127 : 0) << m;
      // With the zero word at the record's start, this leaves bytes 2 and 3 as the only room for
      // level and rate; another field with a default other than 0 fails here.
      EXPECT_TRUE(AllZero(record + 4, kMasterRecordSize - 4)) << m;
      EXPECT_EQ(Mem16(record), 0) << m;
    }
    // For 24 masters, entry 0 holds 23 and entry 23 holds 0; entry 24 is the end mark and the rest
    // are zero.
    for (u32 i = 0; i < count; ++i) EXPECT_EQ(Mem16(kTouchOrderOffset + 2 * i), count - 1 - i);
    EXPECT_EQ(Mem16(kTouchOrderOffset + 2 * count), kTouchOrderEnd);
    EXPECT_TRUE(AllZero(kTouchOrderOffset + 2 * (count + 1), 2 * (kTouchOrderEntries - count - 1)));
    const struct {
      u32 offset;
      u32 value;
    } options[] = {{kOptionFlashLevel, 255}, {kOptionSmKeyMode, 0},      {kOptionSoloMode, 0},
                   {kOptionSoloOffX, 0},     {kOptionPageModified, 0},   {kOptionFaderDownMode, 0},
                   {kOptionSoloActive, 0},   {kOptionAbsoluteScale, 255}};
    for (const auto& o : options) EXPECT_EQ(Mem8(o.offset), o.value) << std::hex << o.offset;
    EXPECT_EQ(Mem16(kOptionCurrentPage), 0);
    EXPECT_EQ(Mem16(kOptionPendingPage), 0);
  }
  EXPECT_EQ(Mem8(kTouchOrderTailOffset), 0x77);  // the crossfader settings behind the order
}

TEST_F(EngineResetTest, TheSetupResetKeepsTheMasterSetupAndContinuingKeepsTheRecords) {
  Store8(kSettingMasterCount, 24);
  Store8(kOptionFlashLevel, 100);
  Store8(kOptionSoloOffX, 1);
  Store8(kOptionFaderDownMode, 1);
  Store8(kOptionSoloActive, 1);
  ResetMasters(1);
  EXPECT_EQ(Mem8(kOptionFlashLevel), 100);
  EXPECT_EQ(Mem8(kOptionSoloOffX), 1);
  EXPECT_EQ(Mem8(kOptionFaderDownMode), 1);
  EXPECT_EQ(Mem8(kOptionSoloActive), 0);

  // Gives the records content that mode 0 would have zeroed, so equal bytes afterwards show that
  // mode 2 left them alone.
  Fill(kMastersOffset + 12, 40, 0x31);
  const std::vector<u8> before = Bytes(kMastersOffset, kCrossfadersOffset - kMastersOffset);
  ResetMasters(2);
  EXPECT_EQ(Bytes(kMastersOffset, kCrossfadersOffset - kMastersOffset), before);
}

TEST_F(EngineResetTest, FreshCrossfadersPointAtTheirOwnLevelRateAndFaders) {
  Fill(kTouchOrderTailOffset, 4 + kCrossfaderCount * kCrossfaderRecordSize, 0x66);
  Store8(kSxDisabledOffset, 1);
  SetKeyLed(kCrossfadersOffLed, kLedOn);
  InitCrossfaders(0);
  EXPECT_EQ(Mem16(kGoBackTimeOffset), 0);
  EXPECT_EQ(Mem8(kInitQlistXOffset), 0);
  EXPECT_EQ(Mem8(kInitQlistMOffset), 1);
  EXPECT_EQ(Mem8(kSxDisabledOffset), 0);
  EXPECT_EQ(GetKeyLed(kCrossfadersOffLed), kLedOff);
  for (u32 x = 0; x < kCrossfaderCount; ++x) {
    const u32 r = CrossfaderOffset(x);
    // The pointer fields hold arena offsets into the same record and so differ for each
    // crossfader; a record copied from another one without correcting them would follow the wrong
    // level and rate. The size column picks the width of the load below.
    const struct {
      u32 field;
      u32 size;
      u32 value;
    } fields[] = {
        {kCrossfaderLevelField, 1, 255},
        {kCrossfaderRateField, 1, 127},
        {kPlayerNumberField, 1, x},
        {kPlayerLastCueField, 2, 0xFFFF},
        {kPlayerOutShapeRowField, 1, kNoShapeRow},
        {kPlayerInShapeRowField, 1, kNoShapeRow},
        {kPlayerLevelPointerField, 4, r + kCrossfaderLevelField},
        {kPlayerRatePointerField, 4, r + kCrossfaderRateField},
        {kPlayerOutTakeoverPointerField, 4, r + kCrossfaderOutTakeoverField},
        {kPlayerInTakeoverPointerField, 4, r + kCrossfaderInTakeoverField},
        {kPlayerStateField, 1, 0},
        {kPlayerOutCueField, 2, 0},
        {kPlayerWaitEndField, 4, 0},
        {kCrossfaderOutTakeoverField, 2, 0},
    };
    for (const auto& f : fields) {
      const u32 v = f.size == 1   ? Mem8(r + f.field)
                    : f.size == 2 ? Mem16(r + f.field)
                                  : Mem32(r + f.field);
      EXPECT_EQ(v, f.value) << x << " +" << f.field;
    }
  }
}

TEST_F(EngineResetTest, ClearingCrossfadersKeepsTheirSettingsAndContinuingTheirCues) {
  InitCrossfaders(0);
  Store16(kGoBackTimeOffset, 50);
  InitCrossfaders(1);
  EXPECT_EQ(Mem16(kGoBackTimeOffset), 50);

  const u32 r = CrossfaderOffset(0);
  Store8(r + kPlayerStateField, 4);
  // Bit 15 sits on top of the cue number: 0x8000 | 120 is 0x8078, and continuing strips it back to
  // 120.
  Store16(r + kPlayerOutCueField, 0x8000 | 120);
  Store16(r + kPlayerInCueField, 0x8000 | 130);
  Store8(r + kPlayerOutShapeRowField, 96);
  InitCrossfaders(2);
  EXPECT_EQ(Mem8(r + kPlayerStateField), 4);
  EXPECT_EQ(Mem16(r + kPlayerOutCueField), 120);
  EXPECT_EQ(Mem16(r + kPlayerInCueField), 130);
  EXPECT_EQ(Mem8(r + kPlayerOutShapeRowField), kNoShapeRow);
  EXPECT_EQ(Mem16(kGoBackTimeOffset), 50);
}

TEST_F(EngineResetTest, FreshTimeCodeRunsAllDayWithAnEmptyEventList) {
  Fill(kTimeCodeStateOffset, kTimeCodeStateSize, 0x55);
  TimeCodeRun.playerState = kTimeCodePlay;
  InitTimeCode();
  const u32 s = kTimeCodeStateOffset;
  EXPECT_EQ(Mem8(s + kTimeCodeEnabledField), 0);
  EXPECT_EQ(Mem8(s + kTimeCodeSourceField), 0);
  EXPECT_EQ(Mem32(s + kTimeCodeOffsetField), 0u);
  EXPECT_EQ(Mem32(s + kTimeCodeStartField), 0u);
  EXPECT_EQ(Mem32(s + kTimeCodeEndField), 0x173b3b1du);
  const BlockHandle list = Mem32(s + kTimeCodeEventListField);
  ASSERT_TRUE(IsLiveBlock(kHeapControlOffset, list));
  // An empty list still owns a heap block, whose four bytes hold just the end mark.
  EXPECT_EQ(BlockSize(list), 4u);
  EXPECT_EQ(Mem32(BlockAddress(list)), kTimeCodeEventsEnd);
  EXPECT_EQ(TimeCodeRun.playerState, kTimeCodeStop);
  EXPECT_TRUE(Pending(UpdateQueue, kTimeCodeUpdateEvent));
}

TEST_F(EngineResetTest, ClearingScratchMemoriesEmptiesAllFifteenAndNothingElse) {
  // Reaches from the time code state over the memories to two bytes beyond, so the last byte in
  // front and the first heap byte behind serve as guards.
  Fill(kTimeCodeStateOffset, kTimeCodeStateSize + kScratchMemoryCount * kScratchMemorySize + 2,
       0x44);
  ClearScratchMemories();
  EXPECT_TRUE(AllZero(kScratchMemoriesOffset, kScratchMemoryCount * kScratchMemorySize));
  EXPECT_EQ(Mem8(kScratchMemoriesOffset - 1), 0x44);
  EXPECT_EQ(Mem8(kHeapAreaOffset), 0x44);
}

TEST_F(EngineResetTest, ResettingShapeRowsEmptiesEveryRowAndKeepsTheirStates) {
  Fill(kShapeInstancePoolOffset, kShapeInstanceSize * kShapeInstanceRows * 2, 0x12);
  for (u32 r = 0; r < kShapeRowCount; ++r) {
    // A different word in each row makes a shadow copied in the wrong order differ from the
    // snapshot.
    Store16(kShapeRowStateOffset + r * kShapeRowSize, static_cast<u16>(r));
    Store8(kShapeRowStateOffset + r * kShapeRowSize + 2, 1);  // Play
  }
  const std::vector<u8> states = Bytes(kShapeRowStateOffset, kShapeRowStateTableSize);
  ResetShapeRows();
  for (u32 row = 0; row < kShapeInstanceRows; ++row) {
    EXPECT_EQ(ShapeRowIndex[row], row);
    EXPECT_EQ(Load16(ShapeInstanceOffset(ShapeRowIndex[row])), kShapeListEnd) << row;
  }
  EXPECT_EQ(ShapeRowIndex[kShapeInstanceRows], kShapeInstanceRows);
  // The live table is cleared; the states survive only in the shadow, compared next with the bytes
  // taken before the reset.
  EXPECT_TRUE(AllZero(kShapeRowStateOffset, kShapeRowStateTableSize));
  EXPECT_EQ(std::memcmp(ShapeRowStateShadow, states.data(), states.size()), 0);
}

TEST_F(EngineResetTest, AFreshEditorLeavesBlindAndAsksForTheOutput) {
  SetKeyLed(kBlindLed, kLedOn);
  InitEditor();
  EXPECT_EQ(GetKeyLed(kBlindLed), kLedOff);
  EXPECT_TRUE(Pending(InputQueue, kRebuildMixEvent));
  EXPECT_TRUE(Pending(UpdateQueue, kEditorUpdateEvent));
}

}  // namespace
}  // namespace zn
