// The show report's shape lines: the layer heading with the Game columns in use and one
// line per layer, for the shape table and for the shapes kept with cues, parts and groups.
#include "core/arena.h"
#include "core/cues.h"
#include "core/shapes.h"
#include "engine/editor_shapes.h"
#include "storage/report_writer.h"

namespace zn {

namespace {

// Writes shapes as a table with one row per layer and a block of columns per Game.
// PrintShapeHeader finds how many Game blocks the layers need, and its result must be passed to
// PrintShapeLayers so that rows and heading agree. PrintShapeList does this for each shape in a
// stored list, after listing the channels and fixtures that the shape runs on. A stop is passed up
// from any line, and in the list it also ends the walk.
constexpr u32 kGameColumns = 18;
// A Game slot's bytes: mode, parameter, value, count.
constexpr u32 GameField(u32 g, u32 k) { return kLayerGameField + kGameSlotSize * g + k; }

i32 Signed(u32 at) { return static_cast<i8>(Load8(at)); }

// The two combined codes are caught first; other codes are looked up by their index.
const char* AttributeName(u8 code) {
  if (code == kShapeCodePanTilt) return "PanTilt";
  if (code == kShapeCodeColourMix) return "ColMix";
  return ShapeAttributeName(ShapeAttributeIndex(code));
}

// The component a Form Game moves.
const char* ComponentName(u8 code, u8 parameter) {
  static constexpr const char* kPanTilt[2] = {"Pan", "Til"};
  static constexpr const char* kColour[3] = {"CBR", "MMG", "YAB"};
  if (code == kShapeCodePanTilt) return parameter < 2 ? kPanTilt[parameter] : "";
  // Any code other than pan/tilt takes the colour names, and a parameter out of range gives an
  // empty text.
  return parameter < 3 ? kColour[parameter] : "";
}

}  // namespace

// Finds the highest slot in use over the layers, not the number of active slots: a lone Game in
// slot 2 gives 3. No layers give 0.
u32 ShapeGamesInUse(u32 layers, u32 count) {
  u32 games = 0;
  for (u32 l = 0; l < count; ++l) {
    for (u32 g = 0; g < kGameSlots; ++g) {
      if (Load8(layers + l * kShapeLayerSize + GameField(g, 0)) != 0 && g + 1 > games) games = g + 1;
    }
  }
  return games;
}

u32 PrintShapeHeader(u32 layers, u32 count, bool withText) {
  ReportLine line(kPrintShapeWidth);
  if (withText) line.Put(0, "Shp Text");
  line.Put(18, "Palette      Type   Effect Nm Size Rate ");
  const u32 games = ShapeGamesInUse(layers, count);
  // The heading text is 18 characters long, the width of a block: Game1 starts at 58 and Game2 at
  // 76. Its leading blank puts the words at 59, where the rows write the mode.
  for (u32 g = 0; g < games; ++g) line.Printf(58 + kGameColumns * g, " Game%u  Nm Mod/Par", g + 1);
  // 0 to kGameSlots are valid counts, so one more is free to signal the stop.
  return line.Emit() ? kGameSlots + 1 : games;
}

bool PrintShapeLayers(u32 layers, u32 count, u32 games, ReportLine* first) {
  for (u32 l = 0; l < count; ++l) {
    ReportLine own(kPrintShapeWidth);
    // The first row can continue a line the caller has begun; later rows use a fresh one.
    ReportLine& line = l == 0 && first != nullptr ? *first : own;
    const u32 layer = layers + l * kShapeLayerSize;
    line.PutStored(18, layer + kLayerNameField, kShapeLayerNameSize);
    const u8 code = Load8(layer + kShapeLayerCodeField);
    line.Put(31, AttributeName(code));
    line.Put(38, ShapeTypeName(Load8(layer + kLayerTypeField)));
    line.Printf(45, "%u", static_cast<u32>(Load8(layer + kLayerGroupField)));
    const i32 base = Signed(layer + kLayerDirectionField);
    // PutChar adds no blank, so the size at column 49 stands right against the letter.
    line.PutChar(48, base < 0 ? 'u' : (base == 0 ? 'b' : 'd'));
    line.Printf(49, "%u", static_cast<u32>(Load8(layer + kLayerSizeField)));
    line.Printf(53, "%+d", Signed(layer + kLayerRateField));
    // The second test keeps the slot inside the layer even if the header's stop value is passed
    // in.
    for (u32 g = 0; g < games && g < kGameSlots; ++g) {
      const u8 mode = Load8(layer + GameField(g, 0));
      const u32 column = kGameColumns * g;
      line.Put(59 + column, ShapeModeName(mode));
      const u32 stored = Load8(layer + GameField(g, 3));
      if (mode == 1 || mode == 2) line.Printf(66 + column, "%u", stored);
      // The cycle modes store their count less two, so a stored 0 prints as 2.
      if (mode == kGameSizeCycle || mode == kGameRateCycle) line.Printf(66 + column, "%u", stored + 2);
      // An unused slot shows its mode name but no parameter or value.
      if (mode == 0) continue;
      const u8 parameter = Load8(layer + GameField(g, 1));
      line.Put(69 + column,
               mode == kGameForm ? ComponentName(code, parameter) : ShapeFunctionName(parameter));
      line.Printf(72 + column, "%+d", Signed(layer + GameField(g, 2)));
    }
    if (line.Emit()) return true;
  }
  return false;
}

bool PrintShapeList(BlockHandle list) {
  bool stop = false;
  u32 index = 0;
  WalkShapes(ListOfHandle(list), [&](u32 shape, u32 layerCount, u32 layers) {
    const u32 targets = Load16(shape);
    ReportLine line(kPrintShapeWidth);
    line.Printf(0, "Shape Selection:%-2u    Channels+Fixtures:%u", index++, targets);
    u32 cell = 0;
    for (u32 t = 0; t < targets; ++t) {
      // The low 14 bits are a zero-based number and the top bit tells a channel from a fixture:
      // 0x8004 prints as " c5" and 0x4000 as "-f1".
      const u16 word = Load16(shape + 2 + 2 * t);
      line.Printf(22 + 6 * cell, "%c%c%u", (word & 0x4000) != 0 ? '-' : ' ',
                  (word & 0x8000) != 0 ? 'c' : 'f', (word & 0x3FFFu) + 1);
      // Twenty cells of six columns fill a row. Emit clears the line, so further rows carry cells
      // only.
      if (++cell == 20) {
        cell = 0;
        // Sets stop and returns false to the walk in one step.
        if (line.Emit()) return !(stop = true);
      }
    }
    // Prints a part-filled row, or the bare heading of a shape without targets. After exactly 20
    // targets nothing is left to print.
    if ((cell != 0 || targets == 0) && line.Emit()) return !(stop = true);
    // layerCount is the address of the count word and layers is the count itself; the first layer
    // follows two bytes on.
    const u32 first = layerCount + 2;
    const u32 games = PrintShapeHeader(first, layers, false);
    if (games > kGameSlots || PrintShapeLayers(first, layers, games, nullptr)) stop = true;
    return !stop;
  });
  if (stop) return true;
  return PrintDashed();
}

}  // namespace zn
