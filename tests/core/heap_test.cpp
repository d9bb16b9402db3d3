#include "core/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "core/arena.h"
#include "core/events.h"
#include "core/message_numbers.h"
#include "core/show_memory.h"
#include "ui/messages.h"

namespace zn {
namespace {

constexpr u32 kHeap = kHeapControlOffset;

int g_OutOfMemoryCalls = 0;
void CountOutOfMemory() { ++g_OutOfMemoryCalls; }

// Takes every pending memory event; true when exactly the memory event was pending.
bool TakeMemoryEvent() {
  Event event;
  bool seen = false;
  while (TakeEvent(MemoryQueue, event)) {
    if (event.code != kMemoryEvent) return false;
    seen = true;
  }
  return seen;
}

// The heap's bytes: the control words and the whole area, blocks and handle table.
std::vector<u8> HeapBytes() {
  std::vector<u8> bytes(ArenaPtr(kHeap), ArenaPtr(kHeap) + kHeapControlBytes);
  bytes.insert(bytes.end(), ArenaPtr(HeapAreaStart(kHeap)), ArenaPtr(HeapAreaEnd(kHeap)));
  return bytes;
}

void FillBlock(BlockHandle handle, u8 seed) {
  for (u32 i = 0; i < BlockSize(handle); ++i)
    Store8(BlockAddress(handle) + i, static_cast<u8>(seed + i * 7));
}

bool BlockHoldsPattern(BlockHandle handle, u8 seed, u32 size) {
  for (u32 i = 0; i < size; ++i)
    if (Load8(BlockAddress(handle) + i) != static_cast<u8>(seed + i * 7)) return false;
  return true;
}

class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearArena();
    ResetMessages();
    SetEventOverflowHandler(OnEventQueueFull, true);
    g_OutOfMemoryCalls = 0;
    Attach(kHeapAreaOffset, kHeapAreaEnd);
  }
  void Attach(u32 start, u32 end) {
    ASSERT_TRUE(AttachHeap(kHeap, CountOutOfMemory, true, start, end));
    Store8(kShowModifiedOffset, 0);
    TakeMemoryEvent();
  }
  // Allocates the free room down to `left` bytes (a new slot is taken).
  BlockHandle FillUntil(u32 left) {
    const BlockHandle handle = HeapAlloc(kHeap, HeapFreeRoom(kHeap) - kBlockHandleSize - left);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(HeapFreeRoom(kHeap), left);
    return handle;
  }
};

TEST_F(HeapTest, ResetLeavesAnEmptyHeapOverTheShowMemoryArea) {
  EXPECT_EQ(Load32(kHeap + kHeapAreaStartWord), 0x4b5c6u);
  EXPECT_EQ(Load32(kHeap + kHeapAreaEndWord), 0x400000u);
  EXPECT_EQ(HeapDataTop(kHeap), 0x4b5c6u);
  EXPECT_EQ(HeapTableBottom(kHeap), 0x400000u);
  EXPECT_EQ(Load32(kHeap + kHeapFreeSlotHintWord), 0u);
  EXPECT_EQ(Load32(kHeap + kHeapHoleHintWord), 0u);
  EXPECT_EQ(HeapFreeSlotCount(kHeap), 0u);
  EXPECT_EQ(HeapHoleCount(kHeap), 0u);
  EXPECT_EQ(Load32(kHeap + kHeapRoutineWord), 0u);
  EXPECT_EQ(HeapFreePercent(kHeap), 100u);
  EXPECT_FALSE(HeapHasHoles(kHeap));
}

TEST_F(HeapTest, ResetClearsWhatAnEarlierShowLeftInTheArea) {
  const BlockHandle a = HeapAlloc(kHeap, 100);
  FillBlock(a, 1);
  Attach(kHeapAreaOffset, kHeapAreaEnd);
  EXPECT_TRUE(
      std::all_of(ArenaPtr(kHeapAreaOffset), ArenaPtr(kHeapAreaEnd), [](u8 b) { return b == 0; }));
}

TEST_F(HeapTest, AllocationMarksTheShowModifiedAndRestartsTheAutosaveCount) {
  g_AutosaveCounter = 7;
  HeapAlloc(kHeap, 10);
  EXPECT_EQ(ShowModified(), 1);
  EXPECT_EQ(g_AutosaveCounter, 0u);
  g_AutosaveCounter = 7;  // already modified: the count runs on
  HeapAlloc(kHeap, 10);
  EXPECT_EQ(g_AutosaveCounter, 7u);
}

TEST_F(HeapTest, NewBlocksAndGrownTailsAreZero) {
  const BlockHandle a = HeapAlloc(kHeap, 64);
  FillBlock(a, 3);
  HeapResize(kHeap, a, 32);  // the cut-off bytes must not come back
  ASSERT_TRUE(HeapResize(kHeap, a, 64));
  EXPECT_TRUE(BlockHoldsPattern(a, 3, 32));
  for (u32 i = 32; i < 64; ++i) EXPECT_EQ(Load8(BlockAddress(a) + i), 0) << i;
  HeapFree(kHeap, a);
  while (CompactHeapOnce(kHeap)) {
  }
  const BlockHandle b = HeapAlloc(kHeap, 64);
  for (u32 i = 0; i < 64; ++i) EXPECT_EQ(Load8(BlockAddress(b) + i), 0) << i;
}

TEST_F(HeapTest, OddAndZeroSizesAreRoundedToEvenBlocks) {
  EXPECT_EQ(BlockSize(HeapAlloc(kHeap, 0)), 2u);
  EXPECT_EQ(BlockSize(HeapAlloc(kHeap, 7)), 8u);
  EXPECT_EQ((HeapDataTop(kHeap) - kHeapAreaOffset), 10u);
}

TEST_F(HeapTest, FreeingARunInAllocationOrderLeavesOneHole) {
  const BlockHandle a = HeapAlloc(kHeap, 10);
  const BlockHandle b = HeapAlloc(kHeap, 20);
  const BlockHandle c = HeapAlloc(kHeap, 30);
  ASSERT_EQ(a, kHeapAreaEnd - 8);
  ASSERT_EQ(b, a - 8);
  ASSERT_EQ(c, b - 8);
  HeapFree(kHeap, a);
  HeapFree(kHeap, b);
  HeapFree(kHeap, c);
  EXPECT_EQ(HeapHoleCount(kHeap), 1u);
  EXPECT_EQ(HeapFreeSlotCount(kHeap), 2u);
  EXPECT_EQ(Load32(c), kHeapAreaOffset | 1);
  EXPECT_EQ(BlockSize(c), 60u);
  EXPECT_EQ(Load32(a), 0u);
  EXPECT_EQ(Load32(b), 0u);

  // Closing it empties the heap and drops all three slots.
  EXPECT_TRUE(CompactHeapOnce(kHeap));
  EXPECT_FALSE(CompactHeapOnce(kHeap));
  EXPECT_EQ(HeapDataTop(kHeap), kHeapAreaOffset);
  EXPECT_EQ(HeapTableBottom(kHeap), kHeapAreaEnd);
  EXPECT_EQ(HeapFreeSlotCount(kHeap), 0u);
  EXPECT_EQ(Load32(kHeap + kHeapFreeSlotHintWord), 0u);
  EXPECT_EQ(Load32(kHeap + kHeapHoleHintWord), 0u);
}

TEST_F(HeapTest, FreeingARunInReverseOrderLeavesAHoleEach) {
  const BlockHandle a = HeapAlloc(kHeap, 10);
  const BlockHandle b = HeapAlloc(kHeap, 20);
  const BlockHandle c = HeapAlloc(kHeap, 30);
  const BlockHandle keep = HeapAlloc(kHeap, 4);
  FillBlock(keep, 9);
  HeapFree(kHeap, c);
  HeapFree(kHeap, b);
  HeapFree(kHeap, a);
  EXPECT_EQ(HeapHoleCount(kHeap), 3u);
  EXPECT_EQ(HeapFreeSlotCount(kHeap), 0u);
  EXPECT_EQ(Load32(a), kHeapAreaOffset | 1);
  EXPECT_EQ(Load32(b), (kHeapAreaOffset + 10) | 1);
  EXPECT_EQ(Load32(c), (kHeapAreaOffset + 30) | 1);

  // Holes close one at a time; the live block above them ends at the area start.
  int closed = 0;
  while (CompactHeapOnce(kHeap)) ++closed;
  EXPECT_EQ(closed, 3);
  EXPECT_EQ(BlockAddress(keep), kHeapAreaOffset);
  EXPECT_TRUE(BlockHoldsPattern(keep, 9, 4));
  EXPECT_EQ(HeapDataTop(kHeap), kHeapAreaOffset + 4);
  // The three free slots lie above the live one, so they stay in the table.
  EXPECT_EQ(HeapFreeSlotCount(kHeap), 3u);
  EXPECT_EQ(HeapTableBottom(kHeap), keep);
}

TEST_F(HeapTest, EventsPostedByEachOperation) {
  const BlockHandle a = HeapAlloc(kHeap, 10);
  EXPECT_TRUE(TakeMemoryEvent());
  ASSERT_TRUE(HeapResize(kHeap, a, 20));
  EXPECT_TRUE(TakeMemoryEvent());
  HeapFree(kHeap, 0);
  EXPECT_FALSE(TakeMemoryEvent());
  HeapFree(kHeap, a);
  EXPECT_TRUE(TakeMemoryEvent());
  EXPECT_TRUE(CompactHeapOnce(kHeap));
  EXPECT_FALSE(TakeMemoryEvent());
  EXPECT_TRUE(HeapReserve(kHeap, 100));
  EXPECT_TRUE(TakeMemoryEvent());
}

TEST_F(HeapTest, CompactionLeavesTheShowModifiedFlagAlone) {
  HeapFree(kHeap, HeapAlloc(kHeap, 10));
  Store8(kShowModifiedOffset, 0);
  EXPECT_TRUE(CompactHeapOnce(kHeap));
  EXPECT_EQ(ShowModified(), 0);
}

TEST_F(HeapTest, ResizeThatNeedsCompactionCanMoveItsOwnBlock) {
  Attach(kHeapAreaOffset, kHeapAreaOffset + 4096);
  const BlockHandle below = HeapAlloc(kHeap, 1000);
  const BlockHandle block = HeapAlloc(kHeap, 100);
  FillBlock(block, 5);
  FillUntil(200);
  HeapFree(kHeap, below);
  const u32 before = BlockAddress(block);
  ASSERT_TRUE(HeapResize(kHeap, block, 600));
  EXPECT_EQ(BlockAddress(block), before - 1000);
  EXPECT_EQ(BlockSize(block), 600u);
  EXPECT_TRUE(BlockHoldsPattern(block, 5, 100));
  EXPECT_EQ(HeapHoleCount(kHeap), 0u);
  EXPECT_EQ(g_OutOfMemoryCalls, 0);
}

TEST_F(HeapTest, FreePercentRoundsDown) {
  Attach(kHeapAreaOffset, kHeapAreaOffset + 10000);
  EXPECT_EQ(HeapFreePercent(kHeap), 100u);
  FillUntil(5000);
  EXPECT_EQ(HeapFreePercent(kHeap), 50u);
  FillUntil(198);  // 1.98 %
  EXPECT_EQ(HeapFreePercent(kHeap), 1u);
  FillUntil(98);  // a gap smaller than 1 % of the area
  EXPECT_EQ(HeapFreePercent(kHeap), 0u);
}

// Out of memory: the routine is called once per failed call and the heap stays byte for
// byte as it was, even where closing holes was part of a search that could not succeed.
TEST_F(HeapTest, FullAreaFailsWithoutTouchingTheHeap) {
  Attach(kHeapAreaOffset, kHeapAreaOffset + 4096);
  const BlockHandle a = HeapAlloc(kHeap, 300);
  const BlockHandle b = HeapAlloc(kHeap, 300);
  FillBlock(b, 1);
  FillUntil(100);
  HeapFree(kHeap, a);  // a hole of 300: not enough for what follows
  const std::vector<u8> before = HeapBytes();

  struct Case {
    const char* what;
    bool (*run)(BlockHandle b);
  };
  const Case cases[] = {
      {"alloc beyond room and holes",
       [](BlockHandle) { return HeapAlloc(kHeap, 100 + 300 + 2) != 0; }},
      {"alloc larger than the area", [](BlockHandle) { return HeapAlloc(kHeap, 5000) != 0; }},
      {"alloc of the largest size", [](BlockHandle) { return HeapAlloc(kHeap, 0xFFFFFFFF) != 0; }},
      {"resize beyond room and holes", [](BlockHandle h) { return HeapResize(kHeap, h, 702); }},
      {"resize to the largest size", [](BlockHandle h) { return HeapResize(kHeap, h, ~0u); }},
  };
  for (const Case& c : cases) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      g_OutOfMemoryCalls = 0;
      EXPECT_FALSE(c.run(b)) << c.what;
      EXPECT_EQ(g_OutOfMemoryCalls, 1) << c.what;
      EXPECT_EQ(HeapBytes(), before) << c.what;
    }
  }
  g_OutOfMemoryCalls = 0;
  EXPECT_FALSE(HeapReserve(kHeap, 401));  // fails silently
  EXPECT_EQ(g_OutOfMemoryCalls, 0);
  EXPECT_EQ(HeapBytes(), before);

  // What room and holes together hold still succeeds.
  EXPECT_TRUE(HeapReserve(kHeap, 400));
  EXPECT_TRUE(HeapResize(kHeap, b, 700));
  EXPECT_TRUE(BlockHoldsPattern(b, 1, 300));
  EXPECT_EQ(HeapFreeRoom(kHeap), 0u);
}

// Closing the last hole drops the free slots at the bottom of the table, and with them the
// free slot that a new block would have used: the block then needs a new slot after all.
TEST_F(HeapTest, AllocCountsTheSlotThatCompactionTakesAway) {
  struct Case {
    int extra;  // request beyond room + holes + the two dropped slots
    bool fits;
  };
  for (const Case& c : {Case{0, false}, Case{-8, true}}) {
    SCOPED_TRACE(c.extra);
    Attach(kHeapAreaOffset, kHeapAreaOffset + 4096);
    HeapAlloc(kHeap, 100);
    const BlockHandle b = HeapAlloc(kHeap, 200);
    const BlockHandle c2 = HeapAlloc(kHeap, 300);
    HeapFree(kHeap, b);   // a hole below a live block
    HeapFree(kHeap, c2);  // merges: one hole of 500 at the bottom slot, one free slot above
    ASSERT_EQ(HeapHoleCount(kHeap), 1u);
    ASSERT_EQ(HeapFreeSlotCount(kHeap), 1u);
    const u32 size = static_cast<u32>(int(HeapFreeRoom(kHeap) + 500 + 16) + c.extra);
    const std::vector<u8> before = HeapBytes();
    g_OutOfMemoryCalls = 0;
    const BlockHandle got = HeapAlloc(kHeap, size);
    if (c.fits) {
      ASSERT_NE(got, 0u);
      EXPECT_EQ(HeapFreeRoom(kHeap), 0u);
      EXPECT_EQ(HeapTableBottom(kHeap), got);
      EXPECT_EQ(HeapDataTop(kHeap), got);
    } else {
      EXPECT_EQ(got, 0u);
      EXPECT_EQ(g_OutOfMemoryCalls, 1);
      EXPECT_EQ(HeapBytes(), before);
    }
  }
}

TEST_F(HeapTest, OutOfMemoryShowsMessage101) {
  ASSERT_TRUE(AttachHeap(kHeap, OnHeapFull, true, kHeapAreaOffset, kHeapAreaOffset + 256));
  EXPECT_EQ(HeapAlloc(kHeap, 300), 0u);
  EXPECT_EQ(g_Messages.current, kMsgOutOfShowMemory);
  EXPECT_EQ(g_Messages.shownCount, 1u);
}

// A heap read from a snapshot is kept when it is consistent and refused when it is not,
// so start-up never walks or moves a damaged table.
TEST_F(HeapTest, AttachWithoutResetChecksTheStoredHeap) {
  const BlockHandle a = HeapAlloc(kHeap, 10);
  const BlockHandle b = HeapAlloc(kHeap, 20);
  const BlockHandle c = HeapAlloc(kHeap, 30);
  HeapAlloc(kHeap, 40);
  HeapFree(kHeap, a);
  HeapFree(kHeap, b);  // a hole and a free slot
  HeapFree(kHeap, HeapAlloc(kHeap, 6));
  HeapFree(kHeap, c);
  FillBlock(HeapAlloc(kHeap, 50), 2);
  const std::vector<u8> good(g_Arena, g_Arena + kShowMemorySize);

  TakeMemoryEvent();
  EXPECT_TRUE(AttachHeap(kHeap, CountOutOfMemory, false, kHeapAreaOffset, kHeapAreaEnd));
  EXPECT_TRUE(std::equal(good.begin(), good.end(), g_Arena));
  EXPECT_TRUE(TakeMemoryEvent());  // holes remain: compaction resumes

  const u32 bottom = HeapTableBottom(kHeap);
  struct Damage {
    const char* what;
    u32 offset;
    u32 value;
    int bytes;
  };
  const Damage damages[] = {
      {"area start", kHeap + kHeapAreaStartWord, kHeapAreaOffset + 2, 4},
      {"area end", kHeap + kHeapAreaEndWord, kHeapAreaEnd - 8, 4},
      {"data top above the table", kHeap + kHeapDataTopWord, bottom + 2, 4},
      {"data top below the area", kHeap + kHeapDataTopWord, kHeapAreaOffset - 2, 4},
      {"data top short of the blocks", kHeap + kHeapDataTopWord, HeapDataTop(kHeap) - 2, 4},
      {"table bottom off a slot", kHeap + kHeapTableBottomWord, bottom + 4, 4},
      {"table bottom above the area", kHeap + kHeapTableBottomWord, kHeapAreaEnd + 8, 4},
      {"free count", kHeap + kHeapFreeSlotsWord, HeapFreeSlotCount(kHeap) + 1u, 2},
      {"hole count", kHeap + kHeapHolesWord, 0, 2},
      {"hole hint below a hole", kHeap + kHeapHoleHintWord, bottom, 4},
      {"free hint off a slot", kHeap + kHeapFreeSlotHintWord, kHeapAreaEnd - 3, 4},
      {"block outside the data", bottom, HeapDataTop(kHeap), 4},
      {"odd block size", bottom + 4, 49, 4},
      {"overlapping blocks", bottom + 4, 52, 4},
      {"block address below the area", bottom, kHeapAreaOffset - 50, 4},
  };
  for (const Damage& d : damages) {
    std::copy(good.begin(), good.end(), g_Arena);
    if (d.bytes == 2) {
      Store16(d.offset, static_cast<u16>(d.value));
    } else {
      Store32(d.offset, d.value);
    }
    EXPECT_FALSE(AttachHeap(kHeap, CountOutOfMemory, false, kHeapAreaOffset, kHeapAreaEnd))
        << d.what;
  }
  std::copy(good.begin(), good.end(), g_Arena);
  EXPECT_FALSE(AttachHeap(kHeap, CountOutOfMemory, false, kHeapAreaOffset, kHeapAreaEnd - 2));
  // A zeroed show memory (no snapshot) is no heap either.
  ClearArena();
  EXPECT_FALSE(AttachHeap(kHeap, CountOutOfMemory, false, kHeapAreaOffset, kHeapAreaEnd));
}

// ---------------------------------------------------------------------------------------
// A long random sequence of heap operations against a model that follows the heap's rules
// slot by slot: where each block lives, which slot holds it, when holes merge, which hole
// compaction closes and which slots it drops.

struct ModelSlot {
  enum State { kFree, kLive, kHole } state = kFree;
  u32 size = 0;
  std::vector<u8> bytes;  // live blocks only
};

struct HeapModel {
  u32 start = 0;
  u32 end = 0;
  std::vector<ModelSlot> slots;  // index 0 is the slot just below the area end
  std::vector<u32> order;        // slot indexes of blocks and holes in address order

  BlockHandle Handle(u32 index) const { return end - kBlockHandleSize * (index + 1); }
  u32 Used() const {
    u32 used = 0;
    for (u32 i : order) used += slots[i].size;
    return used;
  }
  u32 Room() const { return end - start - Used() - kBlockHandleSize * u32(slots.size()); }
  int Count(ModelSlot::State s) const {
    int n = 0;
    for (const ModelSlot& slot : slots) n += slot.state == s;
    return n;
  }
  int FirstIn(ModelSlot::State s) const {
    for (u32 i = 0; i < slots.size(); ++i)
      if (slots[i].state == s) return int(i);
    return -1;
  }
  bool CompactOnce() {
    const int hole = FirstIn(ModelSlot::kHole);  // the hole in the highest slot
    if (hole < 0) return false;
    slots[hole] = ModelSlot{};
    std::erase(order, u32(hole));
    if (FirstIn(ModelSlot::kHole) < 0) {
      while (!slots.empty() && slots.back().state == ModelSlot::kFree) slots.pop_back();
    }
    return true;
  }
  bool FitsBlock(u32 size) const {
    return Room() >= size + (FirstIn(ModelSlot::kFree) < 0 ? kBlockHandleSize : 0);
  }
  // Compacts a copy until `fits` holds; adopts it only when it does.
  template <typename Fits>
  bool MakeRoom(Fits fits) {
    if (fits(*this)) return true;
    HeapModel trial = *this;
    while (!fits(trial)) {
      if (!trial.CompactOnce()) return false;
    }
    *this = trial;
    return true;
  }
  int Alloc(u32 size) {
    if (!MakeRoom([&](const HeapModel& m) { return m.FitsBlock(size); })) return -1;
    int index = FirstIn(ModelSlot::kFree);
    if (index < 0) {
      index = int(slots.size());
      slots.emplace_back();
    }
    slots[index] = ModelSlot{ModelSlot::kLive, size, std::vector<u8>(size, 0)};
    order.push_back(u32(index));
    return index;
  }
  bool Resize(u32 index, u32 size) {
    const u32 old = slots[index].size;
    if (size > old && !MakeRoom([&](const HeapModel& m) { return m.Room() >= size - old; }))
      return false;
    slots[index].size = size;
    slots[index].bytes.resize(size, 0);
    return true;
  }
  void Free(u32 index) {
    ModelSlot& slot = slots[index];
    slot.state = ModelSlot::kHole;
    slot.bytes.clear();
    const auto at = std::find(order.begin(), order.end(), index);
    if (index > 0 && slots[index - 1].state == ModelSlot::kHole && at != order.begin() &&
        *(at - 1) == index - 1) {
      slot.size += slots[index - 1].size;
      slots[index - 1] = ModelSlot{};
      order.erase(at - 1);
    }
  }
};

// Compares the heap with the model; returns the first difference found.
::testing::AssertionResult HeapMatches(const HeapModel& model) {
  const u32 bottom = model.end - kBlockHandleSize * u32(model.slots.size());
  if (HeapTableBottom(kHeap) != bottom) return ::testing::AssertionFailure() << "table bottom";
  if (HeapDataTop(kHeap) != model.start + model.Used())
    return ::testing::AssertionFailure() << "data top";
  if (HeapHoleCount(kHeap) != model.Count(ModelSlot::kHole))
    return ::testing::AssertionFailure() << "hole count";
  if (HeapFreeSlotCount(kHeap) != model.Count(ModelSlot::kFree))
    return ::testing::AssertionFailure() << "free slot count";
  u32 address = model.start;
  for (u32 index : model.order) {
    const ModelSlot& slot = model.slots[index];
    const BlockHandle handle = model.Handle(index);
    const u32 expected = slot.state == ModelSlot::kHole ? address | 1 : address;
    if (Load32(handle) != expected || BlockSize(handle) != slot.size)
      return ::testing::AssertionFailure() << "slot " << index;
    if (slot.state == ModelSlot::kLive &&
        std::memcmp(ArenaPtr(address), slot.bytes.data(), slot.size) != 0)
      return ::testing::AssertionFailure() << "contents of slot " << index;
    address += slot.size;
  }
  for (u32 i = 0; i < model.slots.size(); ++i) {
    if (model.slots[i].state == ModelSlot::kFree && Load32(model.Handle(i)) != 0)
      return ::testing::AssertionFailure() << "free slot " << i;
  }
  if (!std::all_of(ArenaPtr(address), ArenaPtr(bottom), [](u8 b) { return b == 0; }))
    return ::testing::AssertionFailure() << "free room not zero";
  return ::testing::AssertionSuccess();
}

TEST_F(HeapTest, RandomSequenceFollowsTheModel) {
  constexpr u32 kArea = 24 * 1024;
  Attach(kHeapAreaOffset, kHeapAreaOffset + kArea);
  HeapModel model;
  model.start = kHeapAreaOffset;
  model.end = kHeapAreaOffset + kArea;

  std::mt19937 rng(20240611);
  auto pick = [&](u32 n) { return u32(rng() % n); };
  auto anySize = [&] {
    const u32 size = pick(10) == 0 ? 2000 + pick(6000) : 2 + pick(400);
    return size + (size & 1);
  };
  auto liveSlot = [&]() -> int {
    std::vector<u32> live;
    for (u32 i = 0; i < model.slots.size(); ++i)
      if (model.slots[i].state == ModelSlot::kLive) live.push_back(i);
    return live.empty() ? -1 : int(live[pick(u32(live.size()))]);
  };
  int failures = 0;
  int compactions = 0;

  for (int step = 0; step < 6000; ++step) {
    SCOPED_TRACE(step);
    const u32 op = pick(100);
    std::vector<u8> before;  // taken when the model expects the call to fail
    bool failed = false;
    bool posts = true;
    if (op < 36) {
      const u32 size = anySize();
      const int index = model.Alloc(size);
      failed = index < 0;
      if (failed) before = HeapBytes();
      const BlockHandle got = HeapAlloc(kHeap, size);
      ASSERT_EQ(got, failed ? 0 : model.Handle(u32(index)));
    } else if (op < 62) {
      const int index = liveSlot();
      if (index < 0) continue;
      const u32 size = pick(2) ? anySize() : 2 + 2 * pick(model.slots[index].size / 2);
      failed = !model.Resize(u32(index), size);
      if (failed) before = HeapBytes();
      ASSERT_EQ(HeapResize(kHeap, model.Handle(u32(index)), size), !failed);
    } else if (op < 84) {
      const int index = liveSlot();
      if (index < 0) continue;
      model.Free(u32(index));
      HeapFree(kHeap, model.Handle(u32(index)));
    } else if (op < 97) {
      posts = false;
      const bool closed = model.CompactOnce();
      compactions += closed;
      ASSERT_EQ(CompactHeapOnce(kHeap), closed);
    } else if (op < 98) {
      posts = false;
      HeapFree(kHeap, 0);
    } else {
      // A restart in between: the stored heap passes the start-up checks unchanged.
      posts = model.Count(ModelSlot::kHole) != 0;
      ASSERT_TRUE(AttachHeap(kHeap, CountOutOfMemory, false, model.start, model.end));
    }
    ASSERT_EQ(TakeMemoryEvent(), posts);
    ASSERT_EQ(g_OutOfMemoryCalls, failed ? 1 : 0);
    g_OutOfMemoryCalls = 0;
    if (failed) {
      ++failures;
      ASSERT_EQ(HeapBytes(), before);
    }
    // Now and then a live block gets new contents, so that every kind of move is checked
    // against fresh bytes.
    for (u32 i = 0; i < model.slots.size(); ++i) {
      ModelSlot& slot = model.slots[i];
      if (slot.state != ModelSlot::kLive || pick(8) != 0) continue;
      const BlockHandle handle = model.Handle(i);
      for (u32 k = 0; k < slot.size; ++k) slot.bytes[k] = static_cast<u8>(rng());
      std::memcpy(ArenaPtr(BlockAddress(handle)), slot.bytes.data(), slot.size);
      break;
    }
    ASSERT_TRUE(HeapMatches(model));
  }
  // The sequence reached the paths it is meant to check.
  EXPECT_GT(failures, 20);
  EXPECT_GT(compactions, 100);
}

}  // namespace
}  // namespace zn
