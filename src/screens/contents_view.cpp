/*
 * Draws a level image as pages of channel and fixture rows, or as a list of its shape layers, and
 * handles the keys that move through it. Contents.mode picks the branch in drawing, scrolling and
 * the keys, while ListCursor.cursor holds the page in level mode. Most handlers just change this
 * state or the attribute windows and post a redraw. Drawing the shape modes also stores the last
 * layer index in Contents.layers, which ScrollContentsDown uses as its limit, so an object has to
 * be drawn before it is scrolled.
 */
#include "screens/contents_view.h"

#include <algorithm>

#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "engine/shape_lists.h"
#include "screens/channel_display.h"
#include "screens/editor_view.h"
#include "screens/fixture_rows.h"
#include "screens/list_frame.h"
#include "screens/shape_rows.h"
#include "ui/command_calls.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"

namespace zn {

ContentsRecord Contents;

namespace {

constexpr u8 kScreen = kMainTextScreen;
constexpr u32 kWindowStep = 5;
constexpr u8 kLastWindowPosition = 66;
// Index of the last layer row, 33 - 4 = 29; DrawShapeModes clamps it to the layers the object has.
constexpr i16 kLastLayerField = 29;

// The image is shown only while the view draws it.
struct ShownImageScope {
  explicit ShownImageScope(u32 image) { SetShownImage(image); }
  ~ShownImageScope() { SetShownImage(0); }
  // A copy's destructor would set the shown image to 0 while the first scope is still drawing.
  ShownImageScope(const ShownImageScope&) = delete;
  ShownImageScope& operator=(const ShownImageScope&) = delete;
};

// The bounds are tested before the map is read, so callers may ask for cursor + 1 beyond the last
// page. Page 0 does not count as used.
bool PageUsed(i32 page) {
  return page > 0 && page < static_cast<i32>(kChannelRowPages) && ChannelRowMap[page].used == kPageUsed;
}

i16 LastUsedPage() {
  for (i32 page = kChannelRowPages - 1; page > 0; --page) {
    if (PageUsed(page)) return static_cast<i16>(page);
  }
  // With no used page the result is still 1, and DrawContentsView tests that page again before
  // drawing.
  return 1;
}

bool TypeInUse(u8 slot) {
  return FixtureSlotUsed(slot) && TypeByte(FixtureSlotOffset(slot) + kTypeInUse) != 0;
}

// The position is a u32 so that a window start plus a step is tested before it is narrowed to a
// byte.
bool HasPosition(u8 slot, u32 position) {
  if (position >= kOrderPositions || !FixtureSlotUsed(slot)) return false;
  const u8 entry = OrderEntry(slot, static_cast<u8>(position));
  return entry < kOrderEmpty && entry < TypeByte(FixtureSlotOffset(slot) + kTypeParameterCount);
}


void ContentsLeftKey(u8 value) {
  if (!Pressed(value)) return;
  if (Contents.mode == 1) {
    // EDIT+ sets all slots to one start, so slot 0 tells for all of them whether the family view
    // is on; left and right then move no window.
    Contents.field = 0;
  } else if (Contents.mode == 0 && ContentsWindowStart(0) < kFamilyViewStart) {
    u8 largest = kFirstWindowStart;
    for (u8 slot = 0; slot < kFixtureTypeSlotCount; ++slot) {
      if (TypeInUse(slot)) largest = std::max(largest, ContentsWindowStart(slot));
    }
    // Starts differ when types have unequal numbers of attributes, so the step back is taken from
    // the largest. Largest kFirstWindowStart + 10 gives target kFirstWindowStart + 5, and anything
    // up to one step from the first start lands on the first.
    const u8 target = largest <= kFirstWindowStart + kWindowStep
                          ? kFirstWindowStart
                          : static_cast<u8>(largest - kWindowStep);
    for (u8 slot = 0; slot < kFixtureTypeSlotCount; ++slot) {
      // Types that have the target position line up there; the others keep their window.
      if (HasPosition(slot, target)) SetContentsWindowStart(slot, target);
    }
  }
  PostListRedraw();
}

void ContentsRightKey(u8 value) {
  if (!Pressed(value)) return;
  if (Contents.mode == 1) {
    Contents.field = 1;
  } else if (Contents.mode == 0 && ContentsWindowStart(0) < kFamilyViewStart) {
    for (u8 slot = 0; slot < kFixtureTypeSlotCount; ++slot) {
      // Here each type steps from its own start, and one without an attribute at the next position
      // stays where it is while the others go on.
      const u32 next = ContentsWindowStart(slot) + kWindowStep;
      if (HasPosition(slot, next)) SetContentsWindowStart(slot, static_cast<u8>(next));
    }
  }
  PostListRedraw();
}

// A first press shows the family's attributes; a quick second press is the key's own.
void FamilyKey(u8 value, u8 key, u8 family) {
  if (value == 2) {
    // The handler comes from a copy of the default table, because KeyHandlerTable holds this
    // view's handler for the key and calling that would come straight back here.
    KeyHandler defaults[kKeySlotCount] = {};
    CopyDefaultKeyHandlers(defaults);
    if (defaults[key] != nullptr) defaults[key](value);
    return;
  }
  if (!Pressed(value)) return;
  SetContentsWindowsToFamily(family);
  Contents.mode = 0;
  PostListRedraw();
}
void ContentsPosKey(u8 value) { FamilyKey(value, kKeyPos, 0); }
void ContentsDimKey(u8 value) { FamilyKey(value, kKeyDim, 1); }
void ContentsColKey(u8 value) { FamilyKey(value, kKeyCol, 2); }
void ContentsGobKey(u8 value) { FamilyKey(value, kKeyGob, 3); }
void ContentsBeamKey(u8 value) { FamilyKey(value, kKeyBeam, 4); }
void ContentsXtraKey(u8 value) { FamilyKey(value, kKeyXtra, 5); }

void ContentsEditPlusKey(u8 value) {
  if (!Pressed(value)) return;
  const u8 to = ContentsWindowStart(0) == kFamilyViewStart ? kFirstWindowStart : kFamilyViewStart;
  for (u8 slot = 0; slot < kFixtureTypeSlotCount; ++slot) SetContentsWindowStart(slot, to);
  Contents.mode = 0;
  PostListRedraw();
}

void ContentsExitKey(u8 value) {
  if (!Pressed(value)) return;
  // From a shape mode EXIT first returns to the levels; the next press leaves the screen.
  if (Contents.mode != 0) {
    Contents.mode = 0;
    PostListRedraw();
    return;
  }
  BackKey(value);
}

constexpr u32 kFirstLayerRow = 4;
constexpr u32 kLastLayerRow = 33;

// Mode 2's target list of the selected layer, row after row up to the last layer row.
void DrawLayerTargets(LevelListRef shapes, i16 layer) {
  const u32 shape = GetShapeLayerGroup(shapes, layer);
  if (shape == 0) return;
  // The first word is the target count and the target words follow it, 2 bytes apart. The cap is
  // 30 rows of kShapeTargetsPerRow, so a long list cannot run below row 33.
  const u32 count = std::min<u32>(Load16(shape), (kLastLayerRow - kFirstLayerRow + 1) * kShapeTargetsPerRow);
  for (u32 t = 0; t < count; ++t) DrawShapeTargetWord(kFirstLayerRow, t, Load16(shape + 2 + 2 * t));
}

void DrawShapeModes(u32 image) {
  FillRows(kScreen, kAttrPlane, TextCell(3, 0), 1, 0x7F, kTextColumns);
  const LevelListRef shapes = ImageShapeList(image);
  Contents.layers = shapes.bytes == 0 ? i16{-1} : LastShapeLayerIndex(shapes);
  const u8 pair = Contents.field > 0 ? 1 : 0;
  DrawShapeLayerHeader(3, Contents.mode == 2 ? kLayerHeaderItems : pair != 0 ? kLayerHeaderGames34 : kLayerHeaderGames12);
  if (Contents.layers < 0) {
    PutText(kScreen, TextCell(4, 0), "No Shapes");
    return;
  }
  const i16 shown = static_cast<i16>(std::min<i32>(Contents.layers, kLastLayerRow - kFirstLayerRow));
  if (Contents.mode == 2) {
    for (u32 row = kFirstLayerRow; row <= kLastLayerRow; ++row) {
      FillRows(kScreen, kAttrPlane, TextCell(row, 0), 1, 0x7F, 3);
      SetTextAttr(kScreen, TextCell(row, 23), 0x7F);
    }
  }
  // The field may lie past this object's last layer, for example 29 after ScrollContentsUp has
  // left the object before it. Only the local value is clamped.
  const i16 selected = std::clamp<i16>(Contents.field, 0, Contents.layers);
  for (i16 index = 0; index <= shown; ++index) {
    u8 first = 0;
    const u32 layer = GetShapeLayer(shapes, index, &first);
    const u32 row = kFirstLayerRow + static_cast<u32>(index);
    if (Contents.mode == 2 && index == selected) FillRows(kScreen, kAttrPlane, TextCell(row, 3), 1, 0xE0, 20);
    DrawShapeLayerRow(row, 0, layer, first != 0, static_cast<u32>(index), pair,
                      Contents.mode == 2 ? kLayerRowAttribute : kLayerRowFull);
  }
  if (Contents.mode == 2) DrawLayerTargets(shapes, selected);
  const u16 control = Load16(image + kImagePartWordField);
  if (control != 0) {
    const char* name = control == 1 ? "SzShp" : (control == 2 ? "RtShp" : "Shape");
    PrintAt(kScreen, TextCell(2, 25), "Shapes-> Part %u, Control %s",
            static_cast<u32>(Load16(image + kImageShapePartField)), name);
  }
}

}  // namespace

void ResetContentsWindows() {
  for (u8 slot = 0; slot < kFixtureTypeSlotCount; ++slot) SetContentsWindowStart(slot, kFirstWindowStart);
}

void SetContentsWindowsToFamily(u8 family) {
  for (u8 slot = 0; slot < kFixtureTypeSlotCount; ++slot) {
    const u8 start = FamilyOrderStart(slot, family);
    SetContentsWindowStart(slot, start > kLastWindowPosition ? kFirstWindowStart : start);
  }
}

void DrawContentsView(u32 image) {
  if (image == 0) return;
  if (Contents.mode != 0) return DrawShapeModes(image);
  if (!PageUsed(ListCursor.cursor)) ListCursor.cursor = 1;
  // Page 1 can be free as well, and then nothing is drawn.
  if (!PageUsed(ListCursor.cursor)) return;
  const ShownImageScope shown(image);
  const ChannelRowPage& page = ChannelRowMap[ListCursor.cursor];
  for (const ChannelRowSection& section : page.sections) {
    if (section.kind == kRowSectionChannels) {
      DrawChannelSection(kScreen, kRedrawAll, section.firstRow, section.first, section.end);
    } else if (section.kind == kRowSectionFixtures) {
      DrawFixtureSection(kScreen, kRedrawAll, section.firstRow, section.first, section.end);
    }
  }
}

u8 ScrollContentsUp() {
  if (Contents.mode == 1) return 1;
  if (Contents.mode == 2) {
    // A step up from layer 0 leaves the object and preselects row 29, so that the object shown
    // next starts at its last layer.
    if (--Contents.field >= 0) return 0;
    Contents.field = kLastLayerField;
    return 1;
  }
  if (ListCursor.cursor > 1) {
    --ListCursor.cursor;
    return 0;
  }
  ListCursor.cursor = LastUsedPage();
  return 1;
}

u8 ScrollContentsDown() {
  if (Contents.mode == 1) return 1;
  if (Contents.mode == 2) {
    if (++Contents.field <= Contents.layers) return 0;
    Contents.field = 0;
    return 1;
  }
  // The first free page ends the object: with pages 1 to 3 used, a step from 3 returns to 1 and
  // reports 1.
  if (!PageUsed(ListCursor.cursor + 1)) {
    ListCursor.cursor = 1;
    return 1;
  }
  ++ListCursor.cursor;
  return 0;
}

void InstallContentsKeys(void (*up)(u8), void (*down)(u8)) {
  KeyHandlerTable[kKeyUp] = up;
  KeyHandlerTable[kKeyDown] = down;
  KeyHandlerTable[kKeyLeft] = ContentsLeftKey;
  KeyHandlerTable[kKeyRight] = ContentsRightKey;
  KeyHandlerTable[kKeyPos] = ContentsPosKey;
  KeyHandlerTable[kKeyDim] = ContentsDimKey;
  KeyHandlerTable[kKeyCol] = ContentsColKey;
  KeyHandlerTable[kKeyGob] = ContentsGobKey;
  KeyHandlerTable[kKeyBeam] = ContentsBeamKey;
  KeyHandlerTable[kKeyXtra] = ContentsXtraKey;
  KeyHandlerTable[kKeyEditPlus] = ContentsEditPlusKey;
  KeyHandlerTable[kKeyExit] = ContentsExitKey;
}

void ResetContentsView() { Contents = ContentsRecord{}; }

}  // namespace zn
