// The panel window's picture: the console's face drawn from the layout tables, with the
// LCD, the LEDs, the lamps, the fader knobs, the encoders, the trackball and the level
// wheel painted on it as the panel side and the mouse input last left them.
//
// Everything is drawn by our own code into a plain pixel buffer (0x00RRGGBB, top row
// first, PanelWidth(masters) x kPanelHeight), so the SDL layer only shows the buffer and
// tests read pixels without a display.
#pragma once

#include <vector>

#include "console/panel_link.h"
#include "frontend/panel_layout.h"
#include "platform/bytes.h"

namespace zn {

inline constexpr u32 kPanelKeyLeds = 31;   // LEDs 0..30 sit in keys
inline constexpr u32 kPanelLedCount = 35;  // 31..34: red, green, blue, white trackball ring
inline constexpr i32 kLcdLeft24 = 1004 - kPanelWideShift;  // LCD window, 24-master picture
inline constexpr i32 kLcdTop = 183;

// Everything one paint needs, gathered by the window thread.
struct PanelPaintInput {
  u8 masters = 48;                             // the layout: 24 or 48
  u8 lcdText[kLcdChars] = {};                  // 8 rows of 40, row-major
  u8 lcdInverse[kLcdInverseBytes] = {};        // bit 7 of byte 0 is character 0
  u8 ledLit[kPanelLedCount] = {};              // 0 or 1
  u8 masterBrightness[kPanelMaxMasters] = {};  // 0, 128 or 255
  u8 lcdLevel = 0;                             // shown levels, 0..100
  u8 lampLevel = 0;
  bool numericPadC0 = false;  // the keypad's "C0" arrangement
  PanelFaderLevels levels;    // knob positions
  u8 pressedKey = 98;         // 98: none
  u8 secondKey = 98;
  u8 pressedFlash = 48;  // 48: none
  u8 secondFlash = 48;
  u8 draggedSpecial = 5;  // 5: none
  u8 linkedSpecial = 5;
  u8 draggedMaster = 48;  // 48: none
  u8 linkedMaster = 48;
  u8 draggedEncoder = 5;  // 5: none
  PanelPoint encoderDots[kPanelEncoderCount] = {};
  bool trackballDrag = false;
  PanelPoint trackballDot;
  bool wheelDrag = false;
  i32 wheelMark = 0;
  bool inverted = false;  // every pixel's colour complemented
  // Equal inputs paint equal pictures: the window is repainted only when this changes.
  bool operator==(const PanelPaintInput&) const = default;
};

// The input as the panel side, the panel input state and the show memory stand now.
PanelPaintInput GatherPanelPaintInput(bool programActive);

// Paints the whole picture into `pixels`, resized to PanelWidth(input.masters) x
// kPanelHeight. The layout's artwork is drawn once per layout and copied at every paint.
void PaintPanel(const PanelPaintInput& input, std::vector<u32>& pixels);

// The layout's artwork (the console's face without anything the state paints on it), drawn
// once per layout and shared by every paint: PanelWidth(masters) x kPanelHeight pixels.
const std::vector<u32>& PanelArtwork(u8 masters);

// The fader knob icon: 32 x 32 pixels drawn at (knob left - 8, knob top).
inline constexpr i32 kKnobIconSize = 32;
inline constexpr i32 kKnobIconOffset = 8;

// The colour of the LCD text at a shown LCD level (0..100), 0x00RRGGBB.
u32 LcdTextColour(u8 lcdLevel);

}  // namespace zn
