// Cues' shape lists: the shapes a stored look runs, as cues and groups keep them.
//
// ShapeList: u16 number of shapes; per shape u16 n, n target words, u16 layer count L and
// L ShapeLayers of 42 bytes. At most 30 layers in all; an empty list is the word 0.
#pragma once

#include "core/heap.h"
#include "core/level_lists.h"

namespace zn {

inline constexpr u32 kShapeLayerSize = 42;
inline constexpr u32 kMaxShapeLayers = 30;

// The bytes of a shape list that its own counts describe, as far as its block holds
// them; 0 for none, for a damaged list and for a list of no shapes.
u32 ShapeListBytes(BlockHandle list);
// Layers of the whole list (bounded by the block as above).
u32 ShapeListLayers(BlockHandle list);
// Cuts a list to 30 layers: the shape that crosses 30 keeps the layers that fit, later
// shapes are dropped, the block shrinks and five error beeps sound. True when cut.
bool LimitShapeList(BlockHandle list);
// A stored copy of the image's shapes, cut to 30 layers; 0 with `ok` true when the image
// has none, 0 with `ok` false when memory ran out.
BlockHandle CopyImageShapeList(u32 image, bool& ok);

}  // namespace zn
