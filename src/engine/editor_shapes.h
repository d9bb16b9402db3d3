// The Editor's shapes: the EditorShape table of each EditorBuffer (a ShapeList whose shapes
// are EditorShapes), the layer under edit, and the names the shape screens show.
//
// ShapeLayer (42 bytes, in every ShapeList and stored shape):
//   +0  12 characters of name, NUL-padded   +12 u8 attribute code (120 PanTilt, 121 ColMix)
//   +13 u8 waveform 1   +14 u8 waveform 2   +15 u8 waveform 3
//   +16 i8 direction (-1 above the base only, 0 around it, +1 below it only)
//   +17 u8 size 0-100   +18 i8 rate -100..100   +19 u8 double frequency of axis 2
//   +20 i16 offset of axis 2   +22 i16 offset of axis 3
//   +24 u8 type (Free0..Free8, Chase0, Chase1)   +25 u8 group size (0 all targets)
//   +26 four Game slots of 4 bytes: u8 mode, u8 function (the axis for "Form"), i8 amount,
//       u8 count
//
// EditorShape: u16 target count, the target words (channels with bit 15, fixtures without,
// bit 14 switched off), u16 layer count, the ShapeLayers. The live buffer's shapes run in
// shape row 100; the Blind buffer's only mark the BlindShapeMap.
#pragma once

#include "core/heap.h"
#include "engine/shape_lists.h"
#include "engine/shapes_runtime.h"
#include "platform/bytes.h"

namespace zn {

inline constexpr u32 kLayerNameField = 0;
inline constexpr u32 kLayerCodeField = 12;
// The rest of the layer's fields are the shape runtime's (engine/shapes_runtime.h).
inline constexpr u32 kLayerGameField = kLayerSlotsField;
inline constexpr u32 kGameSlotSize = kLayerSlotSize;
inline constexpr u32 kGameSlots = kLayerSlots;
static_assert(kLayerGameField + kGameSlots * kGameSlotSize == 42);

// Game slot modes.
inline constexpr u8 kGameNone = 0;
inline constexpr u8 kGameSizeCycle = 3;
inline constexpr u8 kGameRateCycle = 4;
inline constexpr u8 kGameForm = 5;

// An attribute argument that keeps the shape's own code.
inline constexpr u8 kKeepShapeAttribute = 255;

// The vocabulary.
inline constexpr u32 kShapeAttributeNameCount = 43;
const char* ShapeAttributeName(u32 index);
u8 ShapeAttributeCode(u32 index);
u32 ShapeAttributeIndex(u8 code);
// Names of the values within their tables; "" outside.
const char* ShapeTypeName(u32 type);
const char* ShapeModeName(u32 mode);
const char* ShapeFunctionName(u32 function);

// The current buffer's shapes.
bool EditorHasShapes();
i16 LastEditorLayerIndex();
i16 GetCurrentEditorLayer();
void SetCurrentEditorLayer(i16 index);
// The layer with that index (arena offset, valid until the table changes), 0 none; `first`
// (may be null) tells whether it is its EditorShape's first layer.
u32 GetEditorLayer(i16 index, u8* first);
u32 CurrentShapeLayers();
u32 CurrentShapeItems();
u32 EditorShapePart();
u32 EditorShapeControl();
u16 CountSelectedItems();

void AddShapeToEditor(u16 number, u8 attribute);
void AddShapeLayers(u16 number, u8 attribute);
void CopyShapeLayer(u16 number, u8 attribute);
void DeleteShapeLayer();
void InsertShapeItem(u16 position, u16 target);
void RemoveShapeItem(u16 position);
void SelectShapeItems();
void DropFirstEditorShape();
// Finishes an edit; with keepPhase the rebuilt row continues where it was.
void ApplyShapeEdit(u8 keepPhase);
// Rebuilds and starts row 100 from the live buffer's shapes.
void RunEditorShapes();

// CALL of a group or cue master: its object's shapes join the Editor's when its row has
// been started.
void AddMasterObjectShapes(u8 master);

// The capture of the playbacks' shapes into the current buffer (CALL of the whole output);
// the table before it goes to the save area (200,000 bytes) when one is given.
void CaptureShapes(u32 saveArea);
// The table a capture saved back into the current buffer; the live buffer's row 100 runs
// it again with the element states its layers had before the capture.
void RestoreCapturedShapes(u32 saveArea);

}  // namespace zn
