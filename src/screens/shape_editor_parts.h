// What the shape editor's keys (shape_editor_screen.cpp) and its picture
// (shape_editor_draw.cpp) share: the screen's state, layout and the current shape's layer
// and items.
#pragma once

#include "core/show_memory.h"
#include "core/shapes.h"
#include "engine/editor.h"
#include "engine/editor_shapes.h"
#include "screens/screen_services.h"
#include "screens/shape_editor_screen.h"
#include "screens/shape_rows.h"
#include "ui/text_screen.h"

namespace zn::shape_editor {

inline ShapeEditorStateRecord& S = ShapeEditorState;

inline constexpr u8 kScreen = kMainTextScreen;
inline constexpr u8 kHeaderAttr = 0x7F;
inline constexpr u8 kCursorAttr = 0xE0;
inline constexpr u8 kItemCursorAttr = 0xC0;
inline constexpr u8 kDisabledAttr = 0xC7;
inline constexpr u8 kChosenAttr = 0xCE;
inline constexpr u32 kFirstLayerRow = 4;
inline constexpr u32 kLayerRows = 30;
inline constexpr u32 kItemsPerRow = kShapeTargetsPerRow;
inline constexpr u32 kItemRows = 30;
inline constexpr u16 kFirstUserShape = 1000;
inline constexpr u16 kLastUserShape = 9990;
inline constexpr i32 kCoarseCounts = 16;
inline constexpr i16 kPickPage = 30;
inline constexpr u8 kPartByHand = 0x80;
inline constexpr u8 kFilterAll = 0x3F;
inline constexpr u8 kFilterDimmer = 0x01;
inline constexpr u8 kPendingChannel = 1;
inline constexpr u8 kPendingFixture = 2;
inline constexpr u32 kSecondGame = 18;

// Screen column of each layer field with Games 1 and 3 (Games 2 and 4 sit 18 further).
inline constexpr u8 kFieldAt[15] = {0, 1, 3, 16, 23, 30, 33, 34, 38, 39, 44, 51, 54, 57, 58};

u8 FieldColumn(i16 column);

inline bool PartModeOn() { return (GetPartMode() & kPartByHand) != 0; }
inline i16 LastSettingsRow() { return PartModeOn() ? 3 : 1; }

inline u32 Layer() { return CurrentShapeLayers(); }
inline u8 LayerCode() { return Layer() == 0 ? 0 : Load8(Layer() + kLayerCodeField); }
inline bool IsMultiAttribute() { return LayerCode() >= kShapeCodePanTilt; }
inline u32 Items() { return CurrentShapeItems(); }
inline u32 ItemCount() { return Items() == 0 ? 0 : Load16(Items()); }
inline u32 ItemWord(u32 i) { return Items() + 2 + 2 * i; }
inline bool ShapeHasFixtures() { return IsShapeTargetEmpty(0) == 0; }
inline u8 ShapeFilterOfShape() { return ShapeHasFixtures() ? kFilterAll : kFilterDimmer; }
inline bool AttributeEditable() { return ShapeHasFixtures() && !IsMultiAttribute(); }

u8 Refuse(u16 message);

// ---- fitting shapes ----

u32 FittingRecord(u32 position);
inline u32 FittingCount() { return CountMatchingShapes(ShapeFilterOfShape(), 0); }

// The attribute pick list: the shape attribute names, "S-Xtra" included, in their order.
inline u32 AttributePosition(u8 code) { return ShapeAttributeIndex(code); }

inline bool OnItems() { return S.view == 0 && S.editMode == 1 && S.itemColumn >= 0; }
inline i8 Signed(u32 field) { return static_cast<i8>(Load8(field)); }

// One field of a layer's game slots.
struct GameField {
  u32 slot;
  u32 part;  // 0 mode, 1 count, 2 parameter, 3 value sign, 4 value
  u8 mode;
};
GameField GameOf(i16 column);

// The range and value of a wheel field; no range when the field takes no wheel.
struct WheelField {
  bool takes = false;
  bool coarse = true;
  i32 low = 0;
  i32 high = 0;
  i32 value = 0;
};
WheelField WheelFieldOf(i16 column);
// On the shape editor only its layer rows take the wheel; the shape ListWindow always does.
bool TakesWheel();

}  // namespace zn::shape_editor
