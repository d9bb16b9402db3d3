#include "frontend/window_shots.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "support/test_files.h"

namespace zn {
namespace {

std::vector<u8> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

TEST(WindowShotsTest, EveryWindowTakesItsRequestOnceUnderTheNextNumber) {
  ResetWindowShots();
  RequestWindowShots();
  EXPECT_EQ(g_WindowShots.number.load(), 1);
  EXPECT_TRUE(TakeWindowShot(kPanelShotBit));
  EXPECT_FALSE(TakeWindowShot(kPanelShotBit));
  EXPECT_TRUE(TakeWindowShot(2 << 1));  // monitor slot 1
  ClearWindowShots();                   // a new monitor window
  EXPECT_FALSE(TakeWindowShot(2 << 0));

  for (int i = 0; i < 255; ++i) RequestWindowShots();
  EXPECT_EQ(g_WindowShots.number.load(), 0);  // wraps
  EXPECT_EQ(WindowShotName(-1, 7), "korvo007.bmp");
  EXPECT_EQ(WindowShotName(0, 12), "mon1_012.bmp");
  EXPECT_EQ(WindowShotName(3, 255), "mon4_255.bmp");
}

TEST(WindowShotsTest, BitmapRowsArePaddedAndStoredBottomUp) {
  test::TempFolder tmp;
  // 3 x 2 pixels: a width whose rows need padding (9 bytes -> 12).
  const u32 pixels[] = {0x00ff0000, 0x0000ff00, 0x000000ff,   // top row
                        0x00123456, 0x00000000, 0x00ffffff};  // bottom row
  const std::string path = tmp / "shot.bmp";
  ASSERT_TRUE(SaveWindowBitmap(pixels, 3, 2, path));
  const std::vector<u8> f = ReadBytes(path);
  ASSERT_EQ(f.size(), 54u + 2 * 12);
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(LoadLE32(&f[2]), f.size());
  EXPECT_EQ(LoadLE32(&f[10]), 54u);
  EXPECT_EQ(LoadLE32(&f[18]), 3u);
  EXPECT_EQ(LoadLE32(&f[22]), 2u);
  EXPECT_EQ(LoadLE16(&f[28]), 24);
  EXPECT_EQ(LoadLE32(&f[34]), 24u);
  // First stored row is the bottom one, blue-green-red order.
  EXPECT_EQ(f[54], 0x56);
  EXPECT_EQ(f[55], 0x34);
  EXPECT_EQ(f[56], 0x12);
  EXPECT_EQ(f[54 + 6], 0xff);
  // Second stored row is the top one: red first.
  EXPECT_EQ(f[66 + 2], 0xff);
  EXPECT_EQ(f[66 + 0], 0x00);

  EXPECT_FALSE(SaveWindowBitmap(pixels, 0, 2, path));
}

}  // namespace
}  // namespace zn
