#include "console/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/window_link.h"
#include "storage/storage_services.h"
#include "ui/beeper.h"
#include "ui/monitor_font.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

constexpr u32 kGlyphLines = 11;
constexpr u32 kMaxShotNumber = 1000;

char HardDiskLetter() { return static_cast<char>(GetDriveNumber(kDriveHardDisk) + 0x40); }

// The 14-byte file header, the 40-byte information header and the palette.
void BuildHeader(u8 (&h)[kShotPixelOffset]) {
  for (u8& b : h) b = 0;
  h[0] = 'B';
  h[1] = 'M';
  StoreLE32(h + 2, kShotFileSize);
  StoreLE32(h + 10, kShotPixelOffset);
  StoreLE32(h + 14, 40);
  StoreLE32(h + 18, kShotWidth);
  StoreLE32(h + 22, kShotHeight);
  StoreLE16(h + 26, 1);
  StoreLE16(h + 28, 4);
  StoreLE32(h + 34, kShotImageSize);
  StoreLE32(h + 46, 16);
  for (u32 i = 0; i < 16; ++i) {
    // Palette entries are blue, green, red, reserved: the little-endian form of 0x00RRGGBB.
    StoreLE32(h + 54 + 4 * i, VgaPalette[i]);
  }
}

// One pixel line: glyph line `line` of text row `row`.
void BuildLine(const u8* chars, const u8* attrs, u32 row, u32 line, u8 (&out)[kShotLineBytes]) {
  for (u32 col = 0; col < kTextColumns; ++col) {
    const u32 cell = TextCell(row, col);
    const u8 bits = MonitorFont[chars[cell]][line];
    const u8 fg = attrs[cell] & 0x0F;
    const u8 bg = attrs[cell] >> 4;
    for (u32 px = 0; px < 8; px += 2) {
      const u8 left = (bits & (0x80 >> px)) ? fg : bg;
      const u8 right = (bits & (0x40 >> px)) ? fg : bg;
      out[col * 4 + px / 2] = static_cast<u8>(left << 4 | right);
    }
  }
}

bool WriteAll(int fd, const u8* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteScreenshot(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  u8 chars[kTextCells];
  u8 attrs[kTextCells];
  CopyTextScreen(kMainTextScreen, chars, attrs);
  u8 header[kShotPixelOffset];
  BuildHeader(header);
  bool ok = WriteAll(fd, header, sizeof header);
  u8 line[kShotLineBytes];
  // Bottom line first: text row 35's last glyph line opens the pixel data.
  for (u32 row = kTextShownRows; ok && row-- > 0;) {
    for (u32 g = kGlyphLines; ok && g-- > 0;) {
      BuildLine(chars, attrs, row, g, line);
      ok = WriteAll(fd, line, sizeof line);
    }
  }
  if (close(fd) != 0) ok = false;
  return ok;
}

}  // namespace

std::string ScreenshotName(u32 n) {
  char name[32];
  std::snprintf(name, sizeof name, "%c:PRINT\\MON%03u_1.BMP", HardDiskLetter(),
                static_cast<unsigned>(n));
  return name;
}

bool SaveScreenshot() {
  char folder[16];
  std::snprintf(folder, sizeof folder, "%c:PRINT", HardDiskLetter());
  std::string path;
  bool ok = EnsureDosFolder(folder);
  if (ok) {
    u32 n = 0;
    while (n < kMaxShotNumber && MapDosPath(ScreenshotName(n), path) && FileExists(path)) ++n;
    // With every number taken there is no 8.3 name left: the shot is refused.
    ok = n < kMaxShotNumber && MapDosPath(ScreenshotName(n), path) && WriteScreenshot(path);
  }
  StartBeeps(ok ? 1 : 3);
  return ok;
}

}  // namespace zn
