#include "frontend/window_shots.h"

#include <cstdio>
#include <vector>

#include "platform/files.h"

namespace zn {

WindowShotState g_WindowShots;

void RequestWindowShots() {
  g_WindowShots.number.fetch_add(1, std::memory_order_relaxed);
  g_WindowShots.requests.store(kAllShotBits, std::memory_order_release);
}

void ClearWindowShots() { g_WindowShots.requests.store(0, std::memory_order_release); }

bool TakeWindowShot(u8 bit) {
  return (g_WindowShots.requests.fetch_and(static_cast<u8>(~bit), std::memory_order_acq_rel) &
          bit) != 0;
}

std::string WindowShotName(int monitorSlot, u8 number) {
  char name[32];
  if (monitorSlot < 0) {
    std::snprintf(name, sizeof name, "korvo%03u.bmp", unsigned{number});
  } else {
    std::snprintf(name, sizeof name, "mon%u_%03u.bmp", unsigned(monitorSlot + 1) & 7u,
                  unsigned{number});
  }
  return name;
}

// BMP layout: a 14-byte file header ("BM", u32 file size, two u16 reserved, u32 pixel
// offset), a 40-byte information header (u32 40, i32 width, i32 height, u16 planes 1,
// u16 bits 24, u32 compression 0, u32 image size, two i32 resolutions, u32 colours used,
// u32 important colours), then the rows from the bottom up, each padded to four bytes.
bool SaveWindowBitmap(const u32* pixels, u32 width, u32 height, const std::string& path) {
  if (pixels == nullptr || width == 0 || height == 0 || width > 16384 || height > 16384) {
    return false;
  }
  const u32 rowBytes = (width * 3 + 3) & ~3u;
  const u32 imageSize = rowBytes * height;
  std::vector<u8> file(54 + imageSize, 0);
  u8* h = file.data();
  h[0] = 'B';
  h[1] = 'M';
  StoreLE32(h + 2, static_cast<u32>(file.size()));
  StoreLE32(h + 10, 54);
  StoreLE32(h + 14, 40);
  StoreLE32(h + 18, width);
  StoreLE32(h + 22, height);
  StoreLE16(h + 26, 1);
  StoreLE16(h + 28, 24);
  StoreLE32(h + 34, imageSize);
  for (u32 y = 0; y < height; ++y) {
    u8* row = h + 54 + (height - 1 - y) * rowBytes;
    for (u32 x = 0; x < width; ++x) {
      const u32 p = pixels[y * width + x];
      row[3 * x] = static_cast<u8>(p);
      row[3 * x + 1] = static_cast<u8>(p >> 8);
      row[3 * x + 2] = static_cast<u8>(p >> 16);
    }
  }
  return WriteFileAtomic(path, file.data(), file.size());
}

void ResetWindowShots() {
  g_WindowShots.requests.store(0);
  g_WindowShots.number.store(0);
}

}  // namespace zn
