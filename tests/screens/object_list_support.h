// Looks for the object list tests: a level image with one channel level in each given part.
#pragma once

#include <initializer_list>
#include <string>

#include "core/arena.h"
#include "core/level_lists.h"
#include "support/console_fixture.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"

namespace zn::test {

// A pool image (the caller releases it) with channel i at full in the i-th given part.
inline u32 LookImage(std::initializer_list<u16> parts) {
  const u32 image = AcquireLevelImage();
  u32 cell = 0;
  for (u16 part : parts) {
    Store16(CellAt(image, cell), 0x8000);
    Store16(CellAt(image, cell) + kCellFlagsField, static_cast<u16>(part << 8 | 1));
    ++cell;
  }
  return image;
}

// A started console whose screens are opened and read as the operator sees them.
class ScreenFixture : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    StartConsole();
    RunUntilIdle();
  }
  // Opens a screen and draws it whole.
  void Show(u8 screen, i16 parameter = 0) {
    SetScreen(screen, parameter);
    RunUntilIdle();
    PostEventOr(RedrawQueue, kRedrawEvent, 0xff);
    RunUntilIdle();
  }
  static std::string Cells(u32 row, u32 column, u32 width) {
    return ScreenRow(1, row).substr(column, width);
  }
};

}  // namespace zn::test
