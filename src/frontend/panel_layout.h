// Where every control lies on the panel picture, for the 24- and the 48-master panel, and
// the hit tests of a mouse click. The painter draws from the same tables.
//
// The tables are written for the 24-master picture; the 48-master picture has a second bank
// of 12 masters per row inserted at the left, so every control right of the master banks
// lies kPanelWideShift pixels further right. Rectangles are {left, top, right, bottom} in
// picture pixels, right and bottom exclusive.
#pragma once

#include "platform/bytes.h"

namespace zn {

inline constexpr i32 kPanelHeight = 538;
inline constexpr i32 kPanelWidth24 = 1094;
inline constexpr i32 kPanelWidth48 = 1490;
inline constexpr i32 kPanelWideShift = 395;

inline constexpr u32 kPanelKeyCount = 98;     // console keys 0..97
inline constexpr u32 kSpecialFaderCount = 5;  // X1, X2, SX, SM, GM: analog inputs 0..4
inline constexpr u32 kPanelEncoderCount = 5;  // R1, R2, R3, RmON, RbAN
inline constexpr u32 kPanelMaxMasters = 48;

struct PanelRect {
  i32 left = 0;
  i32 top = 0;
  i32 right = 0;
  i32 bottom = 0;
};
bool RectContains(const PanelRect& rect, i32 x, i32 y);

// Only 48 selects the wide panel: a damaged master count falls back to 24 rather than
// flipping the window between layouts.
u8 PanelMastersFor(u8 masterCount);
i32 PanelWidth(u8 masters);

// All of these return an empty rectangle (or slot) for an index out of range.
PanelRect KeyRect(u8 masters, u32 key);
PanelRect FlashKeyRect(u8 masters, u32 master);
PanelRect CloseBoxRect(u8 masters);
PanelRect TrackballRingRect(u8 masters);
PanelRect LevelWheelRect(u8 masters);

// The key LEDs 0..30 (6 x 6 in their keys; 10 and 11 are 11 x 11 beside GO and PSbACK) and
// 31, the trackball ring (LEDs 31..34 colour it together).
inline constexpr u32 kPanelKeyLedRects = 32;
PanelRect KeyLedRect(u8 masters, u32 led);
// The key an LED 0..30 sits in (for LEDs 10 and 11, the key it belongs to); 98 for none.
u8 KeyLedKey(u32 led);
// A master's 6 x 6 LED in its flash key.
PanelRect MasterLedRect(u8 masters, u32 master);
// The two 25 x 25 lamps, 0 left and 1 right, lit alike.
inline constexpr u32 kPanelLampCount = 2;
PanelRect LampRect(u8 masters, u32 lamp);
// The LCD: 8 rows of 40 cells of 6 x 8 pixels.
inline constexpr i32 kLcdLeft48 = 1004;
inline constexpr i32 kLcdCellWidth = 6;
inline constexpr i32 kLcdCellHeight = 8;
inline constexpr i32 kLcdColumns = 40;
inline constexpr i32 kLcdRows = 8;
PanelRect LcdRect(u8 masters);

struct PanelPoint {
  i32 x = 0;
  i32 y = 0;
  bool operator==(const PanelPoint&) const = default;
};
PanelPoint TrackballCentre(u8 masters);
PanelPoint EncoderCentre(u8 masters, u32 encoder);
// Counts of one full turn: 64 for R1 to R3, 32 for RmON and RbAN.
i32 EncoderCountsPerTurn(u32 encoder);
// The click square of an encoder's rim: 24 pixels each way from its centre.
PanelRect EncoderRect(u8 masters, u32 encoder);
inline constexpr i32 kEncoderDotRadius = 14;

// A fader slot: the knob's left edge and the base its travel is measured from.
struct FaderSlot {
  i32 left = 0;
  i32 baseY = 0;
};
FaderSlot SpecialFaderSlot(u8 masters, u32 fader);
// The caption the picture prints above a special fader ("X1", "X2", "SX", "SM", "GM");
// "" out of range.
const char* SpecialFaderName(u32 fader);
FaderSlot MasterFaderSlot(u8 masters, u32 master);
// The 16 x 32 knob of a fader standing at `level` (0..255).
PanelRect FaderKnobRect(const FaderSlot& slot, u8 level);
// The level of a fader dragged to mouse y: one percent per pixel above the base.
u8 FaderLevelAt(const FaderSlot& slot, i32 mouseY);

enum PanelHitKind : u8 {
  kHitNone,
  kHitKey,           // index: KeyCode 0..97
  kHitFlashKey,      // index: master 0..47
  kHitSpecialFader,  // index: 0..4
  kHitMasterFader,   // index: master 0..47
  kHitEncoder,       // index: 0..4
  kHitTrackball,
  kHitLevelWheel,
  kHitCloseBox,
};
struct PanelHit {
  PanelHitKind kind = kHitNone;
  u8 index = 0;
};

// The fader levels the knobs are drawn at: analog inputs 0..4 and masters 0..47.
struct PanelFaderLevels {
  u8 special[kSpecialFaderCount] = {};
  u8 masters[kPanelMaxMasters] = {};
  bool operator==(const PanelFaderLevels&) const = default;
};

// Keys, flash keys, special fader knobs, then master fader knobs, the first hit wins.
PanelHit HitTestButtons(u8 masters, const PanelFaderLevels& levels, i32 x, i32 y);
// Encoder rims, trackball ring, level wheel, close box: tried when no button was hit.
PanelHit HitTestDrags(u8 masters, i32 x, i32 y);

}  // namespace zn
