// One paint of the panel and of a monitor, which the window thread does every 50 ms.
#include <benchmark/benchmark.h>

#include <vector>

#include "frontend/monitor_paint.h"
#include "frontend/panel_paint.h"
#include "ui/text_screen.h"

namespace zn {
namespace {

// The wide panel with every LCD cell lit, half of them inverse, and everything held.
PanelPaintInput BusyPanel() {
  PanelPaintInput in;
  in.masters = 48;
  for (u32 i = 0; i < kLcdChars; ++i) in.lcdText[i] = static_cast<u8>('A' + i % 26);
  for (u32 i = 0; i < kLcdInverseBytes; i += 2) in.lcdInverse[i] = 0xFF;
  for (u32 i = 0; i < kPanelLedCount; ++i) in.ledLit[i] = 1;
  for (u32 i = 0; i < kPanelMaxMasters; ++i) {
    in.masterBrightness[i] = 255;
    in.levels.masters[i] = static_cast<u8>(i * 5);
  }
  in.lcdLevel = 100;
  in.lampLevel = 100;
  in.numericPadC0 = true;
  in.pressedKey = 65;
  in.draggedMaster = 3;
  in.trackballDrag = true;
  in.trackballDot = TrackballCentre(48);
  in.wheelDrag = true;
  in.wheelMark = 460;
  in.inverted = true;
  return in;
}

void BM_PaintPanel48(benchmark::State& state) {
  const PanelPaintInput in = BusyPanel();
  std::vector<u32> pixels;
  PaintPanel(in, pixels);  // the artwork is drawn once, before the timing
  for (auto _ : state) {
    PaintPanel(in, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_PaintPanel48)->Unit(benchmark::kMicrosecond);

void BM_PaintMonitor(benchmark::State& state) {
  for (u32 cell = 0; cell < kTextCells; ++cell) {
    SetTextChar(kMainTextScreen, cell, static_cast<u8>(cell * 7));
    SetTextAttr(kMainTextScreen, cell, static_cast<u8>(cell * 13));
  }
  std::vector<u32> pixels;
  for (auto _ : state) {
    PaintMonitor(kMainTextScreen, 40, 20, true, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_PaintMonitor)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zn
