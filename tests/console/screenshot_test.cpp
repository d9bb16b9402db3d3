/*
 * Saves text screen 1 as a picture through SaveScreenshot, then reads the file back and checks its
 * header, palette and pixels against the live text cells. Other tests fill the print folder
 * beforehand to check how a file number is chosen and when a shot is refused. The outcome is also
 * heard: one beep for a saved shot, three for a failure.
 */
#include "console/screenshot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/window_link.h"
#include "support/console_fixture.h"
#include "ui/beeper.h"
#include "ui/monitor_font.h"
#include "ui/text_screen.h"

namespace zn {
namespace {

class ScreenshotTest : public test::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    ResetTextScreens();
  }

  // A file that cannot be opened gives an empty vector, so callers check the size before they
  // index into it.
  std::vector<u8> ReadShot(const std::string& name) {
    std::ifstream in(DataPath("C/PRINT/" + name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Runs the beeper for 64 ticks so that waiting beeps get played, then counts the tone starts.
  // The call log is not cleared, so a second use in one test would count the earlier beeps again.
  int BeepsHeard() {
    for (int i = 0; i < 64; ++i) BeeperTick();
    int starts = 0;
    for (const auto& call : tone_.calls) starts += call.start ? 1 : 0;
    return starts;
  }
};

// The colour index of pixel (x, y) counted from the top-left, as a viewer shows it.
u8 PixelAt(const std::vector<u8>& file, u32 x, u32 y) {
  const u32 fileLine = kShotHeight - 1 - y;
  const u8 b = file[kShotPixelOffset + fileLine * kShotLineBytes + x / 2];
  return x % 2 == 0 ? b >> 4 : b & 0x0F;
}

TEST_F(ScreenshotTest, TheFileIsAFourBitBmpOfTextScreen1) {
  // The top, middle and bottom rows get different text and colours, so a picture stored upside
  // down would not match.
  ClearTextScreen(kMainTextScreen, 0x1E);
  PutTextAttr(kMainTextScreen, TextCell(0, 0), "Top row", 0x4A);
  FillRows(kMainTextScreen, kAttrPlane, TextCell(35, 0), 1, 0xC3, 80);
  PutText(kMainTextScreen, TextCell(35, 0), "Bottom");
  SetTextChar(kMainTextScreen, TextCell(17, 40), 0xDB);
  SetTextAttr(kMainTextScreen, TextCell(17, 40), 0x5F);

  ASSERT_TRUE(SaveScreenshot());
  const auto file = ReadShot("MON000_1.BMP");
  ASSERT_EQ(file.size(), kShotFileSize);

  struct Field {
    u32 offset;
    u32 size;
    u32 value;
  };
  // The sizes follow from each other: 54 header bytes and 16 palette entries of 4 put the pixels
  // at 118; 640 pixels take 320 bytes a line, times 396 lines is 126,720, and both together make
  // 126,838.
  const Field header[] = {
      {2, 4, 126'838}, {6, 4, 0},  {10, 4, 118}, {14, 4, 40}, {18, 4, 640},
      {22, 4, 396},    {26, 2, 1}, {28, 2, 4},   {30, 4, 0},  {34, 4, 126'720},
      {38, 4, 0},      {42, 4, 0}, {46, 4, 16},  {50, 4, 0},
  };
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  for (const auto& f : header) {
    const u32 v = f.size == 2 ? LoadLE16(&file[f.offset]) : LoadLE32(&file[f.offset]);
    EXPECT_EQ(v, f.value) << "offset " << f.offset;
  }

  // The VGA text palette as {blue, green, red, 0}.
  const u8 rgb[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                         {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                         {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                         {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
  // The table lists red first and the file blue first, so the indexes run backwards: colour 4 is
  // stored as 0, 0, 170, 0.
  for (u32 i = 0; i < 16; ++i) {
    const u8* entry = &file[54 + 4 * i];
    EXPECT_EQ(entry[0], rgb[i][2]) << i;
    EXPECT_EQ(entry[1], rgb[i][1]) << i;
    EXPECT_EQ(entry[2], rgb[i][0]) << i;
    EXPECT_EQ(entry[3], 0) << i;
  }

  // Every pixel takes its cell's foreground where the font's glyph line has the bit set,
  // else its background; rows run top to bottom in the picture.
  u32 mismatches = 0;
  for (u32 y = 0; y < kShotHeight; ++y) {
    const u32 row = y / 11;
    const u32 line = y % 11;
    for (u32 x = 0; x < kShotWidth; ++x) {
      const u32 cell = TextCell(row, x / 8);
      const u8 attr = GetTextAttr(kMainTextScreen, cell);
      const bool set = MonitorFont[GetTextChar(kMainTextScreen, cell)][line] & (0x80 >> (x % 8));
      // Attribute 0x4A gives colour 10 for a set bit and 4 for a clear one.
      const u8 expected = set ? attr & 0x0F : attr >> 4;
      // Counts every mismatch but reports only the first four, so a wrong picture does not flood
      // the log.
      if (PixelAt(file, x, y) != expected && ++mismatches < 5) {
        ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(BeepsHeard(), 1);
}

// Numbers 0 and 2 are taken, so the shots become 1 and 3. The lower-case name counts as taken too,
// and the old file keeps its five bytes.
TEST_F(ScreenshotTest, EachShotTakesTheNextFreeNumber) {
  ASSERT_TRUE(MakeFolders(DataPath("C/PRINT")));
  std::ofstream(DataPath("C/PRINT/MON000_1.BMP")) << "taken";
  std::ofstream(DataPath("C/PRINT/mon002_1.bmp")) << "taken";
  ASSERT_TRUE(SaveScreenshot());
  ASSERT_TRUE(SaveScreenshot());
  EXPECT_EQ(ReadShot("MON001_1.BMP").size(), kShotFileSize);
  EXPECT_EQ(ReadShot("MON003_1.BMP").size(), kShotFileSize);
  EXPECT_EQ(ReadShot("MON000_1.BMP").size(), 5u);
}

TEST_F(ScreenshotTest, WithAllThousandNamesTakenTheShotIsRefusedWithTheErrorBeeps) {
  ASSERT_TRUE(MakeFolders(DataPath("C/PRINT")));
  for (u32 n = 0; n < 1000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "C/PRINT/MON%03u_1.BMP", n);
    // The temporary stream creates an empty file and closes it at once, which is why size 0 below
    // means nothing was written to it.
    std::ofstream{DataPath(name)};
  }
  EXPECT_FALSE(SaveScreenshot());
  EXPECT_EQ(BeepsHeard(), 3);
  EXPECT_FALSE(FileExists(DataPath("C/PRINT/MON1000_1.BMP")));
  EXPECT_EQ(ReadShot("MON999_1.BMP").size(), 0u) << "no shot is written over a taken name";
}

TEST_F(ScreenshotTest, AFailureBeepsThreeTimes) {
  // A file where the folder should be: the folder cannot be made.
  ASSERT_TRUE(MakeFolders(DataPath("C")));
  std::ofstream(DataPath("C/PRINT")) << "not a folder";
  // A folder that cannot be made ends in the same refusal and three beeps as running out of names.
  EXPECT_FALSE(SaveScreenshot());
  EXPECT_EQ(BeepsHeard(), 3);
}

}  // namespace
}  // namespace zn
