// Stored shapes: named sets of shape layers in the shape table, the built-in set among them.
//
// Shape record (20 bytes):
//   +0  u16 number (tenths; the built-in shapes are 10, 20 ... 360)
//   +2  u8 family bits of the layers: 1 DIM, 2 POS, 4 COL, 8 GOB, 16 BEAM, 32 XTRA
//   +3  u8 attribute code of the only layer; 255 with several layers, 122 with none
//   +4  12 characters of text (the shape's name)
//   +16 u32 layer block handle
// Layer block: u16 layer count n, then n ShapeLayers of 42 bytes; its size is n x 42 + 2.
// Byte 12 of a layer (from 0) is its attribute code: a fixture parameter function code, or
// 120 (pan and tilt together) or 121 (three colour attributes mixed).
//
// The built-in shapes are the first records of a fresh table; their number is the u16 at
// kBuiltinShapeCountOffset.
#pragma once

#include "core/heap.h"
#include "platform/bytes.h"

namespace zn {

inline constexpr u32 kShapeFamiliesField = 2;
inline constexpr u32 kShapeSingleCodeField = 3;
inline constexpr u32 kShapeTextField = 4;
inline constexpr u32 kShapeTextSize = 12;
inline constexpr u32 kShapeLayersField = 16;

inline constexpr u32 kShapeLayerSize = 42;
inline constexpr u32 kShapeLayerNameSize = 12;
inline constexpr u32 kShapeLayerCodeField = 12;

inline constexpr u8 kShapeFamilyDim = 1;
inline constexpr u8 kShapeFamilyPos = 2;
inline constexpr u8 kShapeFamilyCol = 4;
inline constexpr u8 kShapeFamilyGob = 8;
inline constexpr u8 kShapeFamilyBeam = 16;
inline constexpr u8 kShapeFamilyXtra = 32;

inline constexpr u8 kShapeCodePanTilt = 120;
inline constexpr u8 kShapeCodeColourMix = 121;
inline constexpr u8 kShapeCodeNoLayer = 122;
inline constexpr u8 kShapeCodeSeveral = 255;

inline constexpr u32 ShapeLayerBlockSize(u32 layers) { return layers * kShapeLayerSize + 2; }

// How many shapes the built-in set holds.
u32 BuiltinShapeCount();

bool ShapeExists(u16 number);
// The shape's record (arena offset, valid until the next heap call), 0 when there is none.
u32 FindShapeRecord(u16 number);
// The live layer block of a shape, 0 when there is none.
BlockHandle ShapeLayerBlock(u16 number);
// The layers of a shape: its count word, but never more than its block holds.
u32 ShapeLayerCount(u16 number);

// Family bits and single-layer code from the record's layers.
void ComputeShapeFamilies(u32 record);
// A new shape with an empty text from a layer block (u16 n, n layers). The block must not
// lie in the heap, which moves on the allocation. False when memory is exhausted, with
// nothing stored; the caller tests ShapeExists first.
bool AddShape(u16 number, const u8* block);
// New layers for an existing shape, which becomes the table's current number. False when
// memory is exhausted; the stored shape is then unchanged.
bool ReplaceShapeLayers(u16 number, const u8* block);
void DeleteShape(u16 number);
// The shape under another number with every other field kept. The new record is made
// before the old one goes, so a full show memory keeps the shape as it was (false).
bool RenumberShape(u16 from, u16 to);

}  // namespace zn
