/*
 * Pins the exact arithmetic of the level helpers: rounding, clipping, saturation, strided byte
 * access, fader take-over and fade stepping. Most tests pair a table of hand-worked values with a
 * sweep over the input range, so both the numbers and the general rules are held. Later tests lean
 * on earlier ones: the strided scaling test computes its expected bytes with ScaleLevel, and the
 * stepper tests use AllBytesEqual. Take-over and rate steppers keep their state in small byte
 * records that the caller owns, which are armed or initialised first and then advanced one
 * position or one tick at a time. The tests share no mutable state; Pattern builds a fresh buffer
 * on each call.
 */
#include "core/level_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace zn {
namespace {

// ---------------------------------------------------------------------------------------
// Scaling and mixing

TEST(LevelScale, ScaleLevelRoundsSoFullStaysFullAndZeroStaysZero) {
  struct Case {
    u8 a, b, want;
  };
  // The rounding is not plain truncation: 16 x 16 = 256 is just over 1.0 as a proportion of 255
  // and gives 2, and 100 x 200 gives 79 where the exact value is 78.4. Yet 1 x 255, which is
  // exactly 1, gives 0. A rewrite as a * b / 255 would fail on these rows.
  const Case cases[] = {
      {255, 255, 255}, {255, 0, 0},     {0, 255, 0}, {1, 255, 0}, {2, 255, 2},
      {128, 255, 128}, {255, 128, 128}, {1, 1, 0},   {16, 16, 2}, {100, 200, 79},
  };
  for (const Case& c : cases) {
    // The casts to int make a failure print numbers; a u8 would be streamed as a character.
    EXPECT_EQ(ScaleLevel(c.a, c.b), c.want) << int(c.a) << " x " << int(c.b);
  }
}

// Over all 65,536 pairs: the properties the output path relies on.
TEST(LevelScale, ScaleLevelPropertiesOverAllPairs) {
  // ASSERT rather than EXPECT inside the sweep, so a broken rule stops at the first bad pair and
  // does not print thousands of failures.
  for (u32 a = 0; a <= 255; ++a) {
    for (u32 b = 0; b <= 255; ++b) {
      const u32 s = ScaleLevel(static_cast<u8>(a), static_cast<u8>(b));
      ASSERT_EQ(s, ScaleLevel(static_cast<u8>(b), static_cast<u8>(a))) << a << " " << b;
      // Scaling can never brighten: the result stays at or below both inputs, even where it rounds
      // up.
      ASSERT_LE(s, std::min(a, b)) << a << " " << b;
      // Never more than one level away from the exact proportion a * b / 255.
      ASSERT_LE(s * 255, a * b + 255) << a << " " << b;
      // The 255 is added on the left so that the unsigned arithmetic cannot go below zero. The
      // bound is met exactly by 1 x 255: 0 + 255 >= 255.
      ASSERT_GE(s * 255 + 255, a * b) << a << " " << b;
      // Raising one input must not lower the result. There is no level below 0 to compare with,
      // hence the guard.
      if (a > 0) {
        ASSERT_GE(s, ScaleLevel(static_cast<u8>(a - 1), static_cast<u8>(b))) << a << " " << b;
      }
    }
    // A full fader passes every level except 1, which is the one that rounds away.
    EXPECT_EQ(ScaleLevel(static_cast<u8>(a), 255), a == 1 ? 0u : a);
    EXPECT_EQ(ScaleLevel(static_cast<u8>(a), 0), 0);
  }
}

TEST(LevelScale, MulDiv16QuotientRemainderAndSaturation) {
  struct Case {
    u16 a, b, d, quotient, remainder;
  };
  // When the quotient does not fit in 16 bits the result is 65535 with remainder 0, and a zero
  // divisor gives the same pair even for 0 * 0. The last row checks a real remainder near the top:
  // 65535 x 127 = 8,322,945 = 65023 x 128 + 1.
  const Case cases[] = {
      {100, 10, 3, 333, 1},
      {65535, 65535, 65535, 65535, 0},
      {65535, 2, 2, 65535, 0},
      {65535, 65535, 65534, 65535, 0},  // 65536.00... does not fit: saturates
      {6554, 10, 1, 65535, 0},          // 65,540: just over
      {6553, 10, 1, 65530, 0},
      {1000, 1000, 0, 65535, 0},  // no divisor
      {0, 0, 0, 65535, 0},
      {0, 12345, 7, 0, 0},
      {65535, 127, 128, 65023, 1},
  };
  for (const Case& c : cases) {
    const MulDivResult r = MulDiv16(c.a, c.b, c.d);
    EXPECT_EQ(r.quotient, c.quotient) << c.a << " * " << c.b << " / " << c.d;
    EXPECT_EQ(r.remainder, c.remainder) << c.a << " * " << c.b << " / " << c.d;
  }
}

TEST(LevelScale, MulDiv255AndMulDiv127) {
  EXPECT_EQ(MulDiv255(65535, 255).quotient, 65535);
  // 65535 / 255 is exactly 257, so a full word scales without remainder: 257 x 128 = 32896.
  EXPECT_EQ(MulDiv255(65535, 128).quotient, 32896);
  EXPECT_EQ(MulDiv255(65535, 128).remainder, 0);
  EXPECT_EQ(MulDiv255(1000, 100).quotient, 392);
  EXPECT_EQ(MulDiv255(1000, 100).remainder, 40);
  // The factor may exceed 255, so it must not be narrowed to a byte; 256 would then turn into 0.
  EXPECT_EQ(MulDiv255(65535, 256).quotient, 65535);  // would be 65,792

  // Here 127 is unity and 254 doubles. Full scale at unity has to come back as 0xFFFF exactly,
  // while 65534 must not be pulled up to it.
  EXPECT_EQ(MulDiv127(65535, 127), 0xFFFF);
  EXPECT_EQ(MulDiv127(65534, 127), 65534);
  EXPECT_EQ(MulDiv127(65535, 254), 0xFFFF);  // doubled: clips
  EXPECT_EQ(MulDiv127(40000, 254), 0xFFFF);
  EXPECT_EQ(MulDiv127(30000, 254), 60000);
  // 63,000 / 127 = 496.06, truncated.
  EXPECT_EQ(MulDiv127(1000, 63), 496);
  // 65,023 x 128 = 8,322,944, one short of the clip point.
  EXPECT_EQ(MulDiv127(65023, 128), 65534);
}

TEST(LevelScale, MixLevelTruncatesBetweenTheTwoLevels) {
  // The weight belongs to the first level, and the second gets 255 minus it. For 200 and 100 at
  // 128: (200 x 128 + 100 x 127) / 255 = 150.2, giving 150.
  EXPECT_EQ(MixLevel8(200, 100, 255), 200);
  EXPECT_EQ(MixLevel8(200, 100, 0), 100);
  EXPECT_EQ(MixLevel8(200, 100, 128), 150);
  EXPECT_EQ(MixLevel8(100, 200, 128), 149);  // 149.8: truncated
  EXPECT_EQ(MixLevel8(255, 0, 1), 1);
  EXPECT_EQ(MixLevel8(0, 255, 1), 254);

  EXPECT_EQ(MixLevel16(65535, 0, 255), 65535);
  EXPECT_EQ(MixLevel16(65535, 0, 0), 0);
  EXPECT_EQ(MixLevel16(65535, 0, 128), 32896);
  EXPECT_EQ(MixLevel16(0, 65535, 128), 32639);
  // Equal ends must return themselves, which needs one division of the whole sum. Truncating the
  // two parts separately would give 12078 + 27921 = 39999.
  EXPECT_EQ(MixLevel16(40000, 40000, 77), 40000);

  // Every mix lies between its ends and lands on them at the ends of the weight.
  for (u32 a = 0; a <= 255; a += 3) {
    for (u32 b = 0; b <= 255; ++b) {
      for (u32 w = 0; w <= 255; ++w) {
        const u8 m = MixLevel8(static_cast<u8>(a), static_cast<u8>(b), static_cast<u8>(w));
        ASSERT_GE(m, std::min(a, b));
        ASSERT_LE(m, std::max(a, b));
      }
      ASSERT_EQ(MixLevel8(static_cast<u8>(a), static_cast<u8>(b), 255), a);
      ASSERT_EQ(MixLevel8(static_cast<u8>(a), static_cast<u8>(b), 0), b);
    }
  }
}

TEST(LevelScale, SortWordPairOrdersSigned) {
  struct Case {
    i16 a, b, lo, hi;
  };
  // The last row is the one that proves a signed compare: read as unsigned, -100 is 65436 and
  // would be left in second place. The pair -1, -7 comes out in the same order either way.
  const Case cases[] = {
      {9, 3, 3, 9}, {3, 9, 3, 9}, {5, 5, 5, 5}, {-1, -7, -7, -1}, {100, -100, -100, 100}};
  for (const Case& c : cases) {
    i16 a = c.a, b = c.b;
    SortWordPair(&a, &b);
    EXPECT_EQ(a, c.lo);
    EXPECT_EQ(b, c.hi);
  }
}

// ---------------------------------------------------------------------------------------
// Array helpers. Every test works at an odd offset with a stride, in a buffer with guard
// bytes, so that a helper which aligns, ignores the stride or runs past count shows up.

using Buffer = std::array<u8, 48>;

// The 48 values all differ and none is 0 (the sum wraps past 255 from index 42 on), so a byte that
// is moved, cleared or written in the wrong place cannot go unnoticed.
Buffer Pattern() {
  Buffer b{};
  for (u32 i = 0; i < b.size(); ++i) b[i] = static_cast<u8>(0x30 + i * 5);
  return b;
}

TEST(LevelArrays, ScaleBytesTouchesOnlyStridedBytes) {
  Buffer buf = Pattern();
  Buffer want = buf;
  // Offset 1 with stride 5 for four elements. The expected bytes use ScaleLevel, so the array form
  // must round exactly as the single one does.
  for (u32 i : {1u, 6u, 11u, 16u}) want[i] = ScaleLevel(want[i], 100);
  ScaleBytes(4, buf.data() + 1, 5, 100);
  EXPECT_EQ(buf, want);

  // A count of 0 must do nothing. Factor 0 would clear any byte it touched, so even one stray
  // element shows.
  ScaleBytes(0, buf.data() + 1, 5, 0);
  EXPECT_EQ(buf, want);
}

TEST(LevelArrays, ScaleBytes127DoublesAndClips) {
  Buffer buf{};
  const u8 in[] = {0, 1, 100, 127, 128, 200, 255};
  // 127 doubles to 254 and still fits, while 128 would be 256 and clips to 255.
  const u8 doubled[] = {0, 2, 200, 254, 255, 255, 255};  // factor 254: 200 %
  // Truncated: 100 x 63 / 127 = 49.6 gives 49, and 255 x 63 / 127 = 126.5 gives 126.
  const u8 halved[] = {0, 0, 49, 63, 63, 99, 126};       // factor 63
  for (u32 i = 0; i < 7; ++i) buf[3 + 4 * i] = in[i];
  ScaleBytes127(7, buf.data() + 3, 4, 254);
  for (u32 i = 0; i < 7; ++i) EXPECT_EQ(buf[3 + 4 * i], doubled[i]) << "in " << int(in[i]);
  // Scaling works in place, so the inputs have to be loaded again before the second factor.
  for (u32 i = 0; i < 7; ++i) buf[3 + 4 * i] = in[i];
  ScaleBytes127(7, buf.data() + 3, 4, 63);
  for (u32 i = 0; i < 7; ++i) EXPECT_EQ(buf[3 + 4 * i], halved[i]) << "in " << int(in[i]);
  for (u32 i = 0; i < buf.size(); ++i) {
    // The seven elements sit at 3, 7, ... 27. Testing i < 3 first matters because i - 3 is
    // unsigned and would wrap for smaller indexes.
    if (i < 3 || (i - 3) % 4 != 0 || i > 27) {
      EXPECT_EQ(buf[i], 0) << i;
    }
  }
}

// Words in 4-byte cells at an odd address, as the fixture words of a level image lie.
TEST(LevelArrays, ScaleWordsOnUnalignedCells) {
  Buffer buf = Pattern();
  const u16 in[] = {65535, 1000, 0x1234};
  for (u32 i = 0; i < 3; ++i) StoreLE16(buf.data() + 5 + 4 * i, in[i]);
  // Taken after the input words are stored, so the two bytes between neighbouring words keep their
  // pattern and are part of the comparison.
  Buffer want = buf;
  // 1000 x 128 / 255 = 501.96 is truncated to 501, unlike the byte form, which can round up.
  const u16 scaled[] = {32896, 501, 2339};  // x 128 / 255
  for (u32 i = 0; i < 3; ++i) StoreLE16(want.data() + 5 + 4 * i, scaled[i]);
  ScaleWords255(buf.data() + 5, 4, 3, 128);
  EXPECT_EQ(buf, want);

  // An odd stride steps in whole words: 5 acts as 4.
  ScaleWords255(buf.data() + 5, 5, 3, 0);
  for (u32 i = 0; i < 3; ++i) StoreLE16(want.data() + 5 + 4 * i, 0);
  EXPECT_EQ(buf, want);

  for (u32 i = 0; i < 3; ++i) StoreLE16(buf.data() + 5 + 4 * i, in[i]);
  want = buf;
  // Factor 254 over 127 doubles each word; 65535 is already full and clips.
  const u16 doubled[] = {65535, 2000, 0x2468};
  for (u32 i = 0; i < 3; ++i) StoreLE16(want.data() + 5 + 4 * i, doubled[i]);
  ScaleWords127(buf.data() + 5, 4, 3, 254);
  EXPECT_EQ(buf, want);

  // The word helpers take stride before count, the reverse of the byte helpers, so here the count
  // is the first 0 and the factor the second. Nothing may be cleared.
  ScaleWords127(buf.data() + 5, 4, 0, 0);
  ScaleWords255(buf.data() + 5, 4, 0, 0);
  EXPECT_EQ(buf, want);
}

TEST(LevelArrays, MergeHtpKeepsTheHigher) {
  const u8 source[] = {0, 50, 200, 255, 10};
  // The sixth byte lies past the count and must keep 0x77.
  u8 dest[] = {5, 50, 100, 0, 200, 0x77};
  MergeHtp(5, source, dest);
  const u8 want[] = {5, 50, 200, 255, 200, 0x77};
  EXPECT_TRUE(std::equal(dest, dest + 6, want));
  // With a count of 0 the destination must not be touched, so a null pointer is allowed.
  MergeHtp(0, source, nullptr);
}

TEST(LevelArrays, MergeHtpOwnedMarksOnlyTheCellsItRaises) {
  // Four mix cells {u16 level, u16 owner} at an odd offset.
  Buffer buf = Pattern();
  u8* cells = buf.data() + 1;
  // Against the source these cover higher (101 over 100), equal (100), just above zero (1 over 0)
  // and lower (254 under 255). A tie does not raise the cell, so its existing owner stays.
  const u16 levels[] = {100, 100, 0, 255};
  for (u32 i = 0; i < 4; ++i) {
    StoreLE16(cells + 4 * i, levels[i]);
    StoreLE16(cells + 4 * i + 2, 0x0009);
  }
  const Buffer before = buf;
  const u8 source[] = {101, 100, 1, 254};
  // The owner argument is placed 8 bits up in the 32-bit cell. Its low byte therefore fills the
  // upper half of the level word, and its next 16 bits are the owner word. Passing 2 << 8 gives
  // owner 2 and keeps the level word a plain 0 to 255.
  MergeHtpOwned(4, source, cells, 2u << 8);

  EXPECT_EQ(LoadLE16(cells + 0), 101);
  EXPECT_EQ(LoadLE16(cells + 2), 2);
  EXPECT_EQ(LoadLE16(cells + 8), 1);
  EXPECT_EQ(LoadLE16(cells + 10), 2);
  // The second and fourth cells must be unchanged in all four bytes, owner included.
  for (u32 i : {4u, 5u, 6u, 7u, 12u, 13u, 14u, 15u}) EXPECT_EQ(cells[i], before[1 + i]) << i;
  EXPECT_EQ(buf[0], before[0]);
  EXPECT_TRUE(std::equal(buf.begin() + 17, buf.end(), before.begin() + 17));

  // Only the level byte is compared, and all 24 owner bits land above it.
  StoreLE32(cells, 0xFFFF'FF10);
  MergeHtpOwned(1, source, cells, 0xABCDEF);
  EXPECT_EQ(LoadLE32(cells), 0xABCD'EF65u);
}

TEST(LevelArrays, FillCopyGatherMask) {
  Buffer buf = Pattern();
  Buffer want = buf;
  for (u32 i : {3u, 9u, 15u}) StoreLE16(want.data() + i, 0xBEEF);
  FillWordsStrided(3, 0xBEEF, buf.data() + 3, 6);
  EXPECT_EQ(buf, want);
  FillWordsStrided(0, 0, buf.data() + 3, 6);
  EXPECT_EQ(buf, want);

  // Overlapping forward copy by one byte keeps the source's words intact.
  buf = Pattern();
  want = buf;
  // The expected result is built from the untouched buf into a separate array, so the overlap
  // cannot affect it. A word-by-word copy from the front would go wrong in CopyWords: writing
  // bytes 2 and 3 changes byte 3 before it is read as part of the second word.
  std::copy(buf.begin() + 1, buf.begin() + 9, want.begin() + 2);
  CopyWords(4, buf.data() + 1, buf.data() + 2);
  EXPECT_EQ(buf, want);
  CopyWords(0, nullptr, nullptr);

  buf = Pattern();
  u8 packed[8] = {};
  // Reads with a stride and writes densely: offsets 1, 8, 15 and 22 end up side by side, and the
  // four zero bytes after them act as the guard.
  GatherBytes(4, buf.data() + 1, 7, packed);
  const u8 bytes_want[8] = {buf[1], buf[8], buf[15], buf[22], 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(packed, packed + 8, bytes_want));

  u8 words[10] = {};
  // The packed words start at an odd address too, with one guard byte on each side of the eight
  // written.
  GatherWords(4, buf.data() + 1, 4, words + 1);
  for (u32 i = 0; i < 4; ++i)
    EXPECT_EQ(LoadLE16(words + 1 + 2 * i), LoadLE16(buf.data() + 1 + 4 * i));
  EXPECT_EQ(words[0], 0);
  EXPECT_EQ(words[9], 0);
  GatherBytes(0, nullptr, 3, nullptr);
  GatherWords(0, nullptr, 3, nullptr);

  u8 masks[] = {0xFF, 0x00, 0x5A, 0xC3, 0x11};
  // The AND mask comes before the OR mask: 0x5A & 0x0F = 0x0A, then | 0x80 = 0x8A. In the other
  // order the top bit would be lost again. The fifth byte is past the count.
  MaskBytes(4, masks, 0x0F, 0x80);
  const u8 mask_want[] = {0x8F, 0x80, 0x8A, 0x83, 0x11};
  EXPECT_TRUE(std::equal(masks, masks + 5, mask_want));
}

TEST(LevelArrays, AllEqualChecksEveryElementAndOnlyThose) {
  u8 bytes[] = {7, 7, 7, 8};
  EXPECT_TRUE(AllBytesEqual(3, 7, bytes));
  EXPECT_FALSE(AllBytesEqual(4, 7, bytes));
  // The mismatch moves to the first element, so a check that looks only at later or neighbouring
  // elements fails.
  bytes[0] = 6;
  EXPECT_FALSE(AllBytesEqual(3, 7, bytes));
  // An empty range counts as equal and the pointer is not read.
  EXPECT_TRUE(AllBytesEqual(0, 7, nullptr));

  // Words at an odd offset, stride 6; the bytes between them differ.
  Buffer buf = Pattern();
  for (u32 i : {1u, 7u, 13u}) StoreLE16(buf.data() + i, 0x0102);
  EXPECT_TRUE(AllWordsEqual(3, 0x0102, buf.data() + 1, 6));
  // The same two bytes in swapped order must not match.
  EXPECT_FALSE(AllWordsEqual(3, 0x0201, buf.data() + 1, 6));
  // The fourth word would be at offset 19, which still holds the pattern.
  EXPECT_FALSE(AllWordsEqual(4, 0x0102, buf.data() + 1, 6));
  buf[14] = 0x02;  // high byte of the last word
  EXPECT_FALSE(AllWordsEqual(3, 0x0102, buf.data() + 1, 6));
  EXPECT_TRUE(AllWordsEqual(0, 0x0102, nullptr, 6));
}

// ---------------------------------------------------------------------------------------
// Tables

TEST(LevelTables, PercentAndLevelConversions) {
  // Rounded to nearest: 1 % is 2.55 and gives 3, 2 % is 5.1 and gives 5.
  const u8 first[] = {0, 3, 5, 8, 10, 13};
  for (u32 p = 0; p < 6; ++p) EXPECT_EQ(PercentToLevel(p), first[p]) << p;
  EXPECT_EQ(PercentToLevel(50), 128);
  EXPECT_EQ(PercentToLevel(98), 250);
  EXPECT_EQ(PercentToLevel(99), 252);
  EXPECT_EQ(PercentToLevel(100), 255);
  // Anything above 100 is held at full, not wrapped or read past the end of a table.
  EXPECT_EQ(PercentToLevel(101), 255);
  EXPECT_EQ(PercentToLevel(100000), 255);

  EXPECT_EQ(LevelToPercent(0), 0);
  EXPECT_EQ(LevelToPercent(1), 0);
  EXPECT_EQ(LevelToPercent(2), 1);
  EXPECT_EQ(LevelToPercent(128), 50);
  EXPECT_EQ(LevelToPercent(127), 50);
  EXPECT_EQ(LevelToPercent(126), 49);
  EXPECT_EQ(LevelToPercent(254), 100);
  EXPECT_EQ(LevelToPercent(255), 100);

  // A percent typed in comes back as the same percent.
  for (u32 p = 0; p <= 100; ++p) EXPECT_EQ(LevelToPercent(PercentToLevel(p)), p) << p;
  for (u32 l = 1; l <= 255; ++l) {
    EXPECT_GE(LevelToPercent(static_cast<u8>(l)), LevelToPercent(static_cast<u8>(l - 1))) << l;
  }
}

TEST(LevelTables, DetentHoldsTheCentreAndSpreadsTheSides) {
  EXPECT_EQ(DetentLevel(0), 0);
  EXPECT_EQ(DetentLevel(1), 1);
  // The 124 positions below the notch are spread over levels 0 to 126, so the slope is slightly
  // above 1: 62 x 127 / 124 = 63.5.
  EXPECT_EQ(DetentLevel(62), 64);  // 63.5 rounds up
  EXPECT_EQ(DetentLevel(123), 126);
  EXPECT_EQ(DetentLevel(132), 128);
  // The top is 254, not 255, which puts the notch value 127 exactly halfway.
  EXPECT_EQ(DetentLevel(255), 254);
  EXPECT_EQ(DetentPercent(0), 0);
  EXPECT_EQ(DetentPercent(255), 200);
  EXPECT_EQ(DetentPercent(123), 99);
  EXPECT_EQ(DetentPercent(132), 101);
  for (u32 i = 124; i <= 131; ++i) {
    EXPECT_EQ(DetentLevel(static_cast<u8>(i)), 127) << i;
    EXPECT_EQ(DetentPercent(static_cast<u8>(i)), 100) << i;
  }
  // Strictly rising outside the notch, so every step of the input is felt.
  for (u32 i = 1; i <= 255; ++i) {
    if (i >= 124 && i <= 131) continue;
    EXPECT_GT(DetentLevel(static_cast<u8>(i)), DetentLevel(static_cast<u8>(i - 1))) << i;
    // Percent may repeat where the level may not: 124 positions share the 100 values from 0 to 99,
    // so some neighbours must be equal.
    EXPECT_GE(DetentPercent(static_cast<u8>(i)), DetentPercent(static_cast<u8>(i - 1))) << i;
  }
}

// ---------------------------------------------------------------------------------------
// Take-over

TEST(LevelTakeover, ArmComparesTheLevelWithTheLastPosition) {
  struct Case {
    u8 position, level, state;
  };
  const Case cases[] = {{100, 50, kTakeoverFaderAbove},
                        {100, 150, kTakeoverFaderBelow},
                        {100, 100, kTakeoverInControl},
                        {0, 0, kTakeoverInControl},
                        {255, 254, kTakeoverFaderAbove}};
  for (const Case& c : cases) {
    // The state starts at 9, a value arming must overwrite. Only the position already in the
    // record is compared with the level, so arming needs no new fader reading.
    u8 record[kTakeoverRecordSize] = {9, c.position};
    ArmTakeover(record, c.level);
    EXPECT_EQ(record[kTakeoverStateOffset], c.state) << int(c.position) << " " << int(c.level);
    EXPECT_EQ(record[kTakeoverPositionOffset], c.position);
  }
}

TEST(LevelTakeover, TrackSequences) {
  struct Case {
    const char* what;
    u8 state, level;
    std::vector<u8> positions;
    std::vector<int> results;
    u8 final_level, final_state;
  };
  // Results read as 0 no effect, 1 landed on the level, 2 follows, 3 jumped past it; states as 0
  // in control, 1 fader above, 2 fader below. For example, from above with level 120: 150 does
  // nothing, 100 passes the level and takes it over, and 90 is simply followed.
  const Case cases[] = {
      {"in control follows", 0, 120, {10, 200, 0}, {2, 2, 2}, 0, 0},
      {"above comes down through", 1, 120, {200, 150, 100, 90}, {0, 0, 3, 2}, 90, 0},
      {"above lands on the level", 1, 120, {200, 120, 130}, {0, 1, 2}, 130, 0},
      {"above moving up stays out", 1, 120, {130, 255, 121}, {0, 0, 0}, 120, 1},
      {"below comes up through", 2, 120, {50, 100, 130}, {0, 0, 3}, 130, 0},
      {"below moving down stays out", 2, 120, {50, 10, 0}, {0, 0, 0}, 120, 2},
      {"below jumps past at once", 2, 0, {255}, {3}, 255, 0},
      {"above jumps to the bottom", 1, 255, {0}, {3}, 0, 0},
      {"damaged state counts as in control", 7, 120, {30}, {2}, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The stored position 77 contradicts several of the states on purpose. In the row that starts
    // above 120, a helper comparing 77 with the new 200 would report a crossing; the expected 0
    // shows that the state byte decides.
    u8 record[kTakeoverRecordSize] = {c.state, 77};
    u8 level = c.level;
    for (size_t i = 0; i < c.positions.size(); ++i) {
      EXPECT_EQ(TrackTakeover(record, c.positions[i], &level), c.results[i]) << "step " << i;
      // The position is recorded even on steps that have no effect, so a later arming starts from
      // where the fader really is.
      EXPECT_EQ(record[kTakeoverPositionOffset], c.positions[i]);
    }
    EXPECT_EQ(level, c.final_level);
    EXPECT_EQ(record[kTakeoverStateOffset], c.final_state);
  }
}

// A fader armed against any level, swept from its end towards the other, picks the level up
// exactly where it meets it and follows from there on.
TEST(LevelTakeover, SweepPicksUpExactlyAtTheLevel) {
  for (u32 target = 0; target <= 255; ++target) {
    for (bool from_top : {true, false}) {
      // The record starts at the end the sweep begins from, because arming judges the side from
      // this position.
      u8 record[kTakeoverRecordSize] = {0, static_cast<u8>(from_top ? 255 : 0)};
      u8 level = static_cast<u8>(target);
      ArmTakeover(record, level);
      int picked_at = -1;
      for (u32 step = 0; step <= 255; ++step) {
        const u8 position = static_cast<u8>(from_top ? 255 - step : step);
        const TakeoverResult r = TrackTakeover(record, position, &level);
        if (picked_at < 0 && r != kTakeoverNoEffect) {
          picked_at = position;
          // Plain following is accepted as the first effect only on the target itself. That
          // happens when the target is the starting end: arming then finds the fader in control at
          // once.
          ASSERT_TRUE(TakeoverPickedUp(r) || (r == kTakeoverFollow && position == target));
        }
        // Until pick-up the level must stay at the target; from that step on it equals the fader.
        ASSERT_EQ(level, picked_at < 0 ? target : position) << "at " << int(position);
      }
      ASSERT_EQ(picked_at, static_cast<int>(target)) << (from_top ? "down" : "up");
    }
  }
}

// The inverted forms are the plain rule on 255 - position, yet store the raw position.
TEST(LevelTakeover, InvertedReadsTheFaderUpsideDown) {
  struct ArmCase {
    u8 raw, level;
    bool inverted;
    u8 state;
  };
  const ArmCase arms[] = {
      {200, 100, true, kTakeoverFaderBelow},   // reads 55
      {200, 100, false, kTakeoverFaderAbove},  //
      {50, 100, true, kTakeoverFaderAbove},    // reads 205
      {50, 100, false, kTakeoverFaderBelow},   //
      {155, 100, true, kTakeoverInControl},    // reads 100
      {0, 255, true, kTakeoverInControl},      //
  };
  for (const ArmCase& c : arms) {
    // Arming inverts the stored position itself, which is why the record must hold the raw value.
    // A flipped one would be inverted twice.
    u8 record[kTakeoverRecordSize] = {9, c.raw};
    ArmTakeoverInv(record, c.level, c.inverted);
    EXPECT_EQ(record[kTakeoverStateOffset], c.state)
        << int(c.raw) << " " << int(c.level) << " " << c.inverted;
    EXPECT_EQ(record[kTakeoverPositionOffset], c.raw);
  }

  // Raw 200 reads as 55, so the fader is armed below level 100.
  u8 record[kTakeoverRecordSize] = {0, 200};
  ArmTakeoverInv(record, 100, true);
  u8 level = 100;
  EXPECT_EQ(TrackTakeoverInv(record, 180, true, &level), kTakeoverNoEffect);  // reads 75
  EXPECT_EQ(TrackTakeoverInv(record, 150, true, &level), kTakeoverCrossed);   // reads 105
  // The level takes the inverted reading, 255 - 150 = 105, while the record keeps 150.
  EXPECT_EQ(level, 105);
  EXPECT_EQ(record[kTakeoverPositionOffset], 150);
  EXPECT_EQ(TrackTakeoverInv(record, 0, true, &level), kTakeoverFollow);
  EXPECT_EQ(level, 255);

  for (u32 state = 0; state <= 2; ++state) {
    for (u32 position = 0; position <= 255; ++position) {
      for (u32 start = 0; start <= 255; start += 5) {
        const u8 s = static_cast<u8>(state), p = static_cast<u8>(position);
        u8 plain[2] = {s, 1}, inv[2] = {s, 1};
        u8 plain_level = static_cast<u8>(start), inv_level = plain_level;
        // With the flag off, the inverted form must match the plain one in result, level and
        // state.
        ASSERT_EQ(TrackTakeoverInv(inv, p, false, &inv_level),
                  TrackTakeover(plain, p, &plain_level));
        ASSERT_EQ(inv_level, plain_level);
        ASSERT_EQ(inv[0], plain[0]);

        u8 flipped[2] = {s, 1}, mirror[2] = {s, 1};
        u8 flipped_level = static_cast<u8>(start), mirror_level = flipped_level;
        // With the flag on, it must match the plain form fed with 255 - p. Only the stored
        // position differs, and that is checked separately as raw p.
        ASSERT_EQ(TrackTakeoverInv(flipped, p, true, &flipped_level),
                  TrackTakeover(mirror, static_cast<u8>(255 - p), &mirror_level));
        ASSERT_EQ(flipped_level, mirror_level);
        ASSERT_EQ(flipped[0], mirror[0]);
        ASSERT_EQ(flipped[1], p);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Rate steppers

struct StepperFields {
  u32 whole, fraction, accumulator;
};

// Unpacks a stepper record: one byte of whole levels per tick, then a 32-bit fraction and a 32-bit
// running sum, both little-endian and read without any need for alignment.
StepperFields ReadStepper(const u8* s) {
  return {s[kRateStepperWholeOffset], LoadLE32(s + kRateStepperFractionOffset),
          LoadLE32(s + kRateStepperAccumulatorOffset)};
}

TEST(LevelRateStepper, OneSecondMovesExactly255InTwentyTicks) {
  // Placed at an odd offset inside a larger record, as in a master.
  u8 record[16];
  std::fill(std::begin(record), std::end(record), 0xAA);
  u8* stepper = record + 3;
  // Time 10 is one second and speed 10 is normal. Over 20 ticks 255 levels make 12.75 per tick: 12
  // whole plus a fraction of 7,500,000 ten-millionths, with one extra unit added.
  InitRateStepper(stepper, 10, 10);
  const StepperFields f = ReadStepper(stepper);
  EXPECT_EQ(f.whole, 12u);
  EXPECT_EQ(f.fraction, 7'500'001u);
  EXPECT_EQ(f.accumulator, 0u);
  EXPECT_EQ(record[2], 0xAA);
  EXPECT_EQ(record[13], 0xAA);

  // The fraction adds up as 0.75, 1.50, 1.25, 1.00, so the first tick of every four moves 12 and
  // the other three carry to 13. Over 20 ticks that is 240 + 15 = 255.
  const u32 want[] = {12, 13, 13, 13, 12, 13, 13, 13};
  u32 total = 0;
  for (u32 tick = 0; tick < 20; ++tick) {
    const u32 step = StepRate(stepper);
    if (tick < 8) {
      EXPECT_EQ(step, want[tick]) << "tick " << tick;
    }
    total += step;
  }
  EXPECT_EQ(total, 255u);
}

// However a time divides, its 2 * time ticks move exactly 255 levels. For times up to
// minutes the last tick is the one that arrives; for very long fades the extra unit per tick
// adds up to an early arrival of a few ticks, never to a shortfall.
TEST(LevelRateStepper, EveryTimeMovesExactly255) {
  std::vector<u16> times;
  for (u16 t = 1; t <= 3000; t = static_cast<u16>(t < 300 ? t + 1 : t + 37)) times.push_back(t);
  // 6553 and 6554 lie on either side of the point where time x 10 outgrows 16 bits (65,530 and
  // 65,540). 65534 is the longest real time, since 0xFFFF stands for no time.
  for (u16 t : {6553, 6554, 30001, 65534}) times.push_back(t);
  for (u16 time : times) {
    u8 stepper[kRateStepperSize];
    InitRateStepper(stepper, time, 10);
    u32 total = 0;
    // Runs all ticks but the last. The extra unit is what makes the last one arrive: time 7 has 14
    // ticks of 18.2142857, and 14 x 2,142,857 = 29,999,998 falls just short of three carries,
    // leaving 254. With 2,142,858 the third carry comes and the total is 255.
    for (u32 tick = 0; tick + 1 < 2u * time; ++tick) total += StepRate(stepper);
    if (time <= 3000) {
      ASSERT_LT(total, 255u) << "time " << time;
    }
    total += StepRate(stepper);
    ASSERT_EQ(total, 255u) << "time " << time;
  }
}

TEST(LevelRateStepper, SpeedAdjustsTheTime) {
  struct Case {
    u16 time;
    i8 speed;
    u32 whole, fraction;
  };
  // A positive speed gives time x 10 / speed and a negative one time x |speed| / 10, in tenths of
  // a second. So 10 at 5 is 20 tenths, or 40 ticks of 6.375. The -128 row needs the negation done
  // in a wider type, as +128 does not fit an i8. The saturated 65,535 still gives a real rate:
  // 0xFFFF means no time only as the time passed in.
  const Case cases[] = {
      {10, 20, 25, 5'000'001},                           // twice as fast: 0.5 s
      {10, 5, 6, 3'750'001},                             // half as fast: 2 s
      {10, -20, 6, 3'750'001},                           // stretched by 2
      {10, 0, 127, 5'000'001},                           // 0 s counts as one tenth
      {0, 10, 127, 5'000'001}, {1, 20, 127, 5'000'001},  // 0.5 tenth truncates to 0, then one tenth
      {1000, -128, 0, 99'610},                           // 12,800 tenths
      {10000, 1, 0, 19'456},                             // 100,000 tenths saturates at 65,535
      {65534, 10, 0, 19'456},
  };
  for (const Case& c : cases) {
    u8 stepper[kRateStepperSize];
    // Filled with junk so that a field left unset, above all the running sum, shows up.
    std::fill(std::begin(stepper), std::end(stepper), 0x55);
    InitRateStepper(stepper, c.time, c.speed);
    const StepperFields f = ReadStepper(stepper);
    EXPECT_EQ(f.whole, c.whole) << c.time << " at " << int(c.speed);
    EXPECT_EQ(f.fraction, c.fraction) << c.time << " at " << int(c.speed);
    EXPECT_EQ(f.accumulator, 0u);
  }
}

// A stored stepper whose fraction adds up to a whole level exactly moves on that tick.
TEST(LevelRateStepper, CarryOnReachingAWholeLevel) {
  u8 stepper[kRateStepperSize] = {};
  stepper[kRateStepperWholeOffset] = 3;
  // Built by hand, because InitRateStepper adds its extra unit and would not give an exact
  // quarter. The fourth tick makes the sum equal to one whole level, so the carry must happen on
  // reaching the unit, not only on passing it, and leaves 0 behind.
  StoreLE32(stepper + kRateStepperFractionOffset, kRateStepperUnit / 4);
  const u32 want[] = {3, 3, 3, 4, 3, 3, 3, 4};
  for (u32 tick = 0; tick < 8; ++tick) EXPECT_EQ(StepRate(stepper), want[tick]) << tick;
  EXPECT_EQ(LoadLE32(stepper + kRateStepperAccumulatorOffset), 0u);
}

TEST(LevelRateStepper, StopSpeedAndNoTime) {
  u8 stepper[kRateStepperSize];
  InitRateStepper(stepper, 10, 10);
  // One tick makes the running sum nonzero, so a reset by the calls below would be noticed.
  StepRate(stepper);
  u8 before[kRateStepperSize];
  std::copy(std::begin(stepper), std::end(stepper), before);

  // No time leaves a running stepper exactly where it was, whatever the speed.
  InitRateStepper(stepper, 0xFFFF, 10);
  InitRateStepper(stepper, 0xFFFF, 3);
  EXPECT_TRUE(std::equal(stepper, stepper + kRateStepperSize, before));

  // The stop speed wins over the no-time rule and leaves a stepper that never moves.
  InitRateStepper(stepper, 0xFFFF, -66);
  EXPECT_TRUE(AllBytesEqual(kRateStepperSize, 0, stepper));
  // Started again first, so the stop is also shown to clear a stepper that has a rate, with an
  // ordinary time.
  InitRateStepper(stepper, 10, 10);
  InitRateStepper(stepper, 10, -66);
  EXPECT_TRUE(AllBytesEqual(kRateStepperSize, 0, stepper));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(StepRate(stepper), 0u);
}

}  // namespace
}  // namespace zn
