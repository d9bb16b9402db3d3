// Palette recall: the built-in palettes of each family, computed for every selected fixture
// from its type (colour mixing, wheel and gobo steps, blades, effect and prism, positions,
// levels and shutter steps), the stored palettes handed to the Editor's palette load, and
// the names, counts and shown palette of the palette lists.
#include <cstdio>
#include <cstring>

#include "core/fixture_accessors.h"
#include "core/palettes.h"
#include "engine/editor.h"
#include "engine/editor_buffer.h"
#include "engine/editor_calls.h"

namespace zn {

namespace {

// Per family (POS, DIM, COL, GOB, BEAM, XTRA): the built-in codes, "Home" included, the
// family bits of its stored palettes and the order group its HOME takes.
constexpr u16 kBuiltInCounts[kFamilyCount] = {10, 18, 40, 11, 15, 9};
// Indexed by family, like the two tables around it, so all three must keep the same family order.
constexpr u16 kFamilyBits[kFamilyCount] = {kPaletteFamilyPos,  kPaletteFamilyDim,  kPaletteFamilyCol,
                                           kPaletteFamilyGob,  kPaletteFamilyBeam, kPaletteFamilyXtra};
constexpr u8 kFamilyGroups[kFamilyCount] = {kOrderPos, kOrderDim, kOrderCol, kOrderGob, kOrderBeam, kOrderXtra};

struct PositionRow {
  const char* name;
  u16 x;
  u16 y;
};
// Coordinates on the 16-bit axis: 32768 is the centre and the other values lie 12288 to either
// side of it. Code 1 is the first row, because code 0 is Home.
constexpr PositionRow kPositions[] = {
    {"MIDDLE", 32768, 32768},  {"LEFT", 20480, 32768},    {"RIGHT", 45056, 32768},
    {"TOP", 32768, 20480},     {"BOTTOM", 32768, 45056},  {"T-LEFT", 20480, 20480},
    {"T-RIGHT", 45056, 45056}, {"R-LEFT", 20480, 45056},  {"R-RIGHT", 45056, 20480},
};

constexpr const char* kDimNames[] = {" 10%", " 20%", " 30%",    " 40%",    " 50%",   " 60%",
                                     " 70%", " 80%", " 90%",    " FF%",    "Open",   "Close",
                                     "Strobe", "PulseOp", "PulseCl", "Random", "Sync"};
// Codes 1 to 10 set a level on the intensity wheel; codes from 11 on look for a step in the
// fixture type instead.
constexpr u8 kDimLevelCodes = 10;

// Step palette codes of colour wheels and scrollers.
enum WheelColour : u8 {
  // These numbers are compared with the palette codes in the type's steps and also index
  // kWheelFallbacks, so the order cannot change on its own. kNoColour ends a fallback list.
  kWhite = 0, kYellow, kAmber, kOrange, kRed, kMagenta, kPink, kCyan, kLavender, kBlue,
  kGreen, kCongo, kPurple, kNextColour, kNoColour = 0xFF,
};

// One colour in both mixing systems, listed separately rather than computed from each other, and
// the wheel colour to look for when the type cannot mix.
struct ColourRow {
  const char* name;
  u16 cyan, magenta, yellow;
  u16 red, green, blue;
  u8 wheel;
};
constexpr ColourRow kColours[] = {
    {"White", 0, 0, 0, 65280, 65280, 65280, kWhite},
    {"Yellw--", 0, 0, 19712, 65280, 65280, 48896, kYellow},
    {"Yellow-", 13056, 0, 48896, 52224, 65280, 19712, kYellow},
    {"Yellow", 0, 0, 39168, 65280, 65280, 26112, kYellow},
    {"Yellow+", 0, 0, 65280, 65280, 65280, 0, kYellow},
    {"Amber-", 0, 19712, 19712, 65280, 48896, 48896, kAmber},
    {"Amber", 0, 26112, 39168, 65280, 39168, 26112, kAmber},
    {"Orange", 0, 32768, 65280, 65280, 32768, 0, kOrange},
    {"Red-", 0, 39168, 39168, 65280, 26112, 26112, kRed},
    {"Red", 0, 65280, 39168, 65280, 0, 26112, kRed},
    {"Red+", 0, 65280, 65280, 65280, 0, 0, kRed},
    {"Magent-", 0, 39168, 0, 65280, 26112, 65280, kMagenta},
    {"Magent", 0, 65280, 0, 65280, 0, 65280, kMagenta},
    {"Magent+", 19712, 65280, 0, 48896, 0, 65280, kMagenta},
    {"Pink-", 0, 19712, 0, 65280, 48896, 65280, kPink},
    {"Pink", 0, 39168, 19712, 65280, 26112, 48896, kPink},
    {"Pink+", 0, 65280, 19712, 65280, 0, 48896, kPink},
    {"Cyan-", 39168, 0, 19712, 26112, 65280, 48896, kCyan},
    {"Cyan", 65280, 0, 19712, 0, 65280, 48896, kCyan},
    {"Cyan+", 65280, 0, 39168, 0, 65280, 26112, kCyan},
    {"Cyan++", 65280, 0, 0, 0, 65280, 65280, kCyan},
    {"Lavend-", 19712, 19712, 0, 48896, 48896, 65280, kLavender},
    {"Lavend", 39168, 39168, 0, 26112, 26112, 65280, kLavender},
    {"Lavend+", 48896, 48896, 0, 19712, 19712, 65280, kLavender},
    {"Blue--", 19712, 0, 0, 48896, 65280, 65280, kBlue},
    {"Blue-", 39168, 0, 0, 26112, 65280, 65280, kBlue},
    {"Blue", 39168, 19712, 0, 26112, 48896, 65280, kBlue},
    {"Blue+", 65280, 19712, 0, 0, 48896, 65280, kBlue},
    {"Green--", 19712, 0, 19712, 48896, 65280, 48896, kGreen},
    {"Green-", 39168, 0, 39168, 26112, 65280, 26112, kGreen},
    {"Green", 39168, 0, 65280, 26112, 65280, 0, kGreen},
    {"Green+", 65280, 0, 65280, 0, 65280, 0, kGreen},
    {"Congo-", 65280, 39168, 0, 0, 26112, 65280, kCongo},
    {"Congo", 65280, 48896, 0, 0, 19712, 65280, kCongo},
    {"Congo+", 19712, 39168, 0, 48896, 26112, 65280, kCongo},
    {"Purple-", 48896, 65280, 0, 19712, 0, 65280, kPurple},
    {"Purple", 65280, 65280, 0, 0, 0, 65280, kPurple},
    {"Purple+", 39168, 65280, 0, 26112, 0, 65280, kPurple},
    {"COL>", 0, 0, 0, 0, 0, 0, kNextColour},
};
// The rows above "COL>" mix; "COL>" only steps a wheel.
constexpr u32 kMixedColours = 38;
// The extra 1 is Home, which has no row: 39 rows make 40 codes. kMixedColours is not covered by
// this check and must be adjusted by hand when a mixing row is added.
static_assert(sizeof kColours / sizeof kColours[0] + 1 == kBuiltInCounts[kFamilyCol]);

// The wheel colour and the colours tried after it, in order, when a wheel lacks it.
constexpr u8 kWheelFallbacks[][3] = {
    {kNoColour, kNoColour, kNoColour},  // WHITE
    {kAmber, kOrange, kNoColour},       // YELLOW
    {kYellow, kOrange, kNoColour},      // AMBER
    {kAmber, kYellow, kNoColour},       // ORANGE
    {kNoColour, kNoColour, kNoColour},  // RED
    {kPink, kNoColour, kNoColour},      // MAGENT
    {kMagenta, kNoColour, kNoColour},   // PINK
    {kBlue, kCongo, kNoColour},         // CYAN
    {kPurple, kNoColour, kNoColour},    // LAVEND
    {kCyan, kCongo, kNoColour},         // BLUE
    {kNoColour, kNoColour, kNoColour},  // GREEN
    {kBlue, kCyan, kNoColour},          // CONGO
    {kLavender, kNoColour, kNoColour},  // PURPLE
    {kNoColour, kNoColour, kNoColour},  // COL>
};

// The position in this list is also the palette code searched for in the gobo steps, so "GOBO 1"
// looks for step code 0 and "GOB>" for 9.
constexpr const char* kGoboNames[] = {"GOBO 1", "GOBO 2", "GOBO 3", "GOBO 4", "GOBO 5",
                                      "GOBO 6", "GOBO 7", "GOBO 8", "GOBO 9", "GOB>"};

// The four values go, in order, to the blade functions numbered from kFunctionBladeA.
struct BladeRow {
  const char* name;
  u16 blades[4];
};
constexpr BladeRow kBlades[] = {
    {"Bld 1", {16384, 16384, 16384, 16384}},  {"Bld 2", {32768, 32768, 32768, 32768}},
    {"Bld 3", {48896, 48896, 48896, 48896}},  {"Bld 4", {65280, 65280, 65280, 65280}},
    {"Bld s1", {0, 32768, 0, 32768}},         {"Bld S1", {0, 65280, 0, 65280}},
    {"Bld s2", {32768, 0, 32768, 0}},         {"Bld S2", {65280, 0, 65280, 0}},
    {"Bld t1", {0, 32768, 32768, 0}},         {"Bld T1", {0, 65280, 65280, 0}},
    {"Bld t2", {32768, 0, 0, 32768}},         {"Bld T2", {65280, 0, 0, 65280}},
    {"Bld u1", {32768, 32768, 32768, 0}},     {"Bld U1", {65280, 65280, 65280, 0}},
};

constexpr const char* kExtraNames[] = {"Effct 1", "Effct 2", "Effct 3", "Effct 4",
                                       "Prism 1", "Prism 2", "Prism 3", "Prism 4"};
// Shared by the effect and prism codes: code 6 is "Prism 2", index 5, and 5 % 4 picks 32768.
constexpr u16 kExtraValues[] = {16384, 32768, 48896, 65280};
constexpr u32 kEffectCodes = 4;

// Function codes of the mixing and blade parameters.
constexpr u8 kFunctionCyan = 40, kFunctionMagenta = 41, kFunctionYellow = 42;
constexpr u8 kFunctionRed = 43, kFunctionGreen = 44, kFunctionBlue = 45, kFunctionAmber = 46;
constexpr u8 kFunctionShutter = 21, kFunctionStrobe = 22;
// The blades use four consecutive function codes, 85 to 88.
constexpr u8 kFunctionBladeA = 85;
// Subtracted from a DIM code to get the step's palette code: "Open", code 11, looks for 0 and
// "Sync", code 17, for 6.
constexpr u8 kShutterCodes = 11;

// Colour capability bits of a type.
constexpr u8 kCapsCmy = 0x01, kCapsBma = 0x02, kCapsRgb = 0x04, kCapsWheel = 0x08;

// The code is not checked here: the caller must pass one below kBuiltInCounts of the family, or
// the table is read past its end.
const char* BuiltInName(u8 family, u16 code) {
  if (code == 0) return "Home";
  const u32 i = code - 1u;
  switch (family) {
    case kFamilyPos:
      return kPositions[i].name;
    case kFamilyDim:
      return kDimNames[i];
    case kFamilyCol:
      return kColours[i].name;
    case kFamilyGob:
      return kGoboNames[i];
    case kFamilyBeam:
      return kBlades[i].name;
    default:
      return kExtraNames[i];
  }
}

// The record number 0 is a filler, as the family bits are what select the table. Callers treat a
// result of 0 as a family without a table.
u32 FamilyTable(u8 family) { return PaletteFamilyTable(MakePaletteId(kFamilyBits[family], 0)); }

u16 StoredCount(u8 family) {
  const u32 table = FamilyTable(family);
  return table != 0 ? TableCount(table) : 0;
}

// Entries lie fixture by fixture, kFixtureAttributes to each, after the base.
u32 FixtureEntry(u32 fixture, u32 attribute) {
  return FixtureEntryBase() + fixture * kFixtureAttributes + attribute;
}

// The middle of a step's range keeps the value away from the neighbouring steps: 1000 to 2000
// gives 1500. A range whose maximum is not above its minimum gives the minimum, since the unsigned
// difference would otherwise wrap.
u16 StepMiddle(u32 step) {
  const u32 low = TypeWord(step + kStepMinimum);
  const u32 high = TypeWord(step + kStepMaximum);
  return static_cast<u16>(low + (high > low ? (high - low) / 2 : 0));
}

// An attribute of kAttributeNone means nothing was found, and the step must then not be read.
struct FoundStep {
  u8 attribute = kAttributeNone;
  u32 step = 0;
};

// The first parameter of the type, in parameter order, whose function is one of `functions`
// and that has a step of the palette code, with that step.
FoundStep FindStep(u8 slot, std::initializer_list<u8> functions, u8 paletteCode) {
  // A parameter of a wanted function that lacks the palette code does not end the search; a later
  // one, such as a second wheel, can still supply it. The order of `functions` gives no priority.
  const u8 count = TypeByte(FixtureSlotOffset(slot) + kTypeParameterCount);
  for (u8 i = 0; i < count && i < kMaxParameters; ++i) {
    const u32 parameter = FixtureParameterAt(slot, i);
    // The dummy parameter marks a place with nothing behind it, so the search stops there.
    if (parameter == kDummyParameter) break;
    const u8 function = TypeByte(parameter + kParamFunction);
    bool wanted = false;
    for (u8 f : functions) wanted = wanted || f == function;
    if (!wanted) continue;
    const u8 attribute = TypeByte(parameter + kParamAttribute);
    // Skipped because the attribute is later used to index the fixture's entries, where a larger
    // number would reach into another fixture.
    if (attribute >= kFixtureAttributes) continue;
    const u16 steps = TypeWord(parameter + kParamStepCount);
    for (u16 s = 0; s < steps && s < kMaxSteps; ++s) {
      const u32 step = FixtureStepAt(parameter, s);
      if (TypeByte(step + kStepPaletteCode) == paletteCode) return {attribute, step};
    }
  }
  return {};
}

// Folds attribute numbers out of range into kAttributeNone, so callers have one value to test.
u8 AttributeOfFunction(u8 slot, u8 function) {
  const ParameterByCode p = FindParameterByCode(slot, function);
  return p.attribute < kFixtureAttributes ? p.attribute : kAttributeNone;
}

// Sets the attributes of the functions, those the type has.
void SetFunctions(u32 fixture, u8 slot, const u8* functions, const u16* values, u32 count) {
  // functions[k] pairs with values[k]; a function the type lacks is passed over and the rest are
  // still set.
  for (u32 k = 0; k < count; ++k) {
    const u8 attribute = AttributeOfFunction(slot, functions[k]);
    if (attribute != kAttributeNone) SetFixtureAttributeValue(FixtureAttributeIndex(fixture, attribute), values[k]);
  }
}

// Mixing is preferred to the wheel, and a wheel is tried with the wanted colour before its
// substitutes. Returns false when the type offers neither, leaving the fixture and its shown
// palette as they were.
bool MixColour(u32 fixture, u8 slot, u16 code) {
  const u8 caps = TypeByte(FixtureSlotOffset(slot) + kTypeColourCaps);
  const u32 i = code - 1u;
  const ColourRow& row = kColours[i];
  if (i < kMixedColours && (caps & (kCapsCmy | kCapsBma | kCapsRgb)) != 0) {
    // Homing the whole colour group first takes out whatever an earlier colour left on attributes
    // the mix does not set, for example a wheel beside the mixing flags.
    HomeFixtureGroup(fixture, kOrderCol);
    if ((caps & kCapsCmy) != 0) {
      const u8 functions[] = {kFunctionCyan, kFunctionMagenta, kFunctionYellow};
      const u16 values[] = {row.cyan, row.magenta, row.yellow};
      SetFunctions(fixture, slot, functions, values, 3);
    } else if ((caps & kCapsBma) != 0) {
      // This system takes the subtractive columns: the cyan value drives blue and the yellow value
      // drives amber.
      const u8 functions[] = {kFunctionBlue, kFunctionMagenta, kFunctionAmber};
      const u16 values[] = {row.cyan, row.magenta, row.yellow};
      SetFunctions(fixture, slot, functions, values, 3);
    } else {
      const u8 functions[] = {kFunctionRed, kFunctionGreen, kFunctionBlue};
      const u16 values[] = {row.red, row.green, row.blue};
      SetFunctions(fixture, slot, functions, values, 3);
    }
    SetFamilyPaletteShown(static_cast<u16>(fixture), kFamilyCol, code);
    return true;
  }
  // "COL>" comes here even on a type that mixes, because its index 38 equals kMixedColours.
  if ((caps & kCapsWheel) == 0) return false;
  if (ApplyWheelColour(slot, code, static_cast<u16>(fixture), row.wheel)) return true;
  // Yellow, for example, tries amber and then orange. The code passed on stays the one asked for,
  // so the lists show "Yellow" even when the wheel stands on amber.
  for (u8 fallback : kWheelFallbacks[row.wheel]) {
    if (fallback == kNoColour) break;
    if (ApplyWheelColour(slot, code, static_cast<u16>(fixture), fallback)) return true;
  }
  return false;
}

// The built-ins that are computed per fixture from its type.
void RecallTypePalette(u8 family, u16 code) {
  // The lists are unpacked before any entry is written and packed again after the loop, so an
  // early return in between would skip the packing and the change notice.
  UnpackEditorLists();
  const u32 fixtures = FixturePatchInfo.fixtureCount;
  for (u32 f = 0; f < fixtures && f < kFixtureCount; ++f) {
    // Unselected and unpatched fixtures keep both their values and their shown palette.
    if (FixtureSelectionOf(f) != kFixtureSelected || !FixturePatched(f)) continue;
    const u8 slot = FixtureSlotOf(f);
    const u32 type = FixtureSlotOffset(slot);
    const u32 i = code - 1u;
    const u16 fixture = static_cast<u16>(f);
    switch (family) {
      case kFamilyDim: {
        const FoundStep found =
            FindStep(slot, {kFunctionDimmer, kFunctionShutter, kFunctionStrobe}, static_cast<u8>(code - kShutterCodes));
        // This break leaves the switch, not the loop: a fixture without a matching step is passed
        // over and the next one is still handled.
        if (found.attribute == kAttributeNone) break;
        SetFixtureAttributeValue(FixtureAttributeIndex(f, found.attribute), StepMiddle(found.step));
        SetFamilyPaletteShown(fixture, kFamilyDim, code);
        break;
      }
      case kFamilyCol:
        MixColour(f, slot, code);
        break;
      case kFamilyGob: {
        if (TypeByte(type + kTypeHasGobos) == 0) break;
        const FoundStep found = FindStep(slot, {kFunctionGobo}, static_cast<u8>(i));
        if (found.attribute == kAttributeNone) break;
        const u32 entry = FixtureEntry(f, found.attribute);
        // Written directly rather than through SetFixtureAttributeValue: the entry's palette
        // reference is cleared here, while that function keeps the reference and reports the
        // change against it.
        EditorValue v = LoadEntry(CurrentBuffer(), entry);
        v.state = kStateSelected;
        v.palette = 0;
        v.value = StepMiddle(found.step);
        v.target = 0;
        v.start = 0;
        StoreEntry(CurrentBuffer(), entry, v);
        SetChangeFlag(entry);
        SetFamilyPaletteShown(fixture, kFamilyGob, code);
        break;
      }
      case kFamilyBeam: {
        if (TypeByte(type + kTypeHasBlades) == 0) break;
        const u8 functions[] = {kFunctionBladeA, kFunctionBladeA + 1, kFunctionBladeA + 2, kFunctionBladeA + 3};
        SetFunctions(f, slot, functions, kBlades[i].blades, 4);
        SetFamilyPaletteShown(fixture, kFamilyBeam, code);
        break;
      }
      case kFamilyXtra: {
        if (TypeByte(type + kTypeHasEffects) == 0) break;
        // Indexes 0 to 3 are effects and 4 to 7 prisms; both use the type's one effects flag
        // checked above.
        const u8 function = i < kEffectCodes ? kFunctionEffect : kFunctionPrism;
        const u8 attribute = AttributeOfFunction(slot, function);
        if (attribute == kAttributeNone) break;
        SetFixtureAttributeValue(FixtureAttributeIndex(f, attribute), kExtraValues[i % kEffectCodes]);
        SetFamilyPaletteShown(fixture, kFamilyXtra, code);
        break;
      }
      default:
        break;
    }
  }
  PackEditorLists();
  InvalidateWheels();
  SaveLastFixtureSelection();
  PostEditorChange();
}

// `has` keeps the mark off fixtures that lack the attribute, which would otherwise show a palette
// that did nothing to them.
void MarkSelectedFixtures(u8 family, u16 code, bool (*has)(u32 fixture)) {
  const u32 fixtures = FixturePatchInfo.fixtureCount;
  for (u32 f = 0; f < fixtures && f < kFixtureCount; ++f) {
    if (FixtureSelectionOf(f) == kFixtureSelected && FixturePatched(f) && has(f))
      SetFamilyPaletteShown(static_cast<u16>(f), family, code);
  }
}

// Pan alone decides whether a position palette is marked; tilt is not looked at.
bool HasPan(u32 fixture) { return AttributeOfFunction(FixtureSlotOf(fixture), kFunctionX) != kAttributeNone; }

// Copies at most `most` characters of `text` (ending at its first NUL) into the destination.
u32 CopyName(char* destination, u32 room, const char* text, u32 most, bool terminate) {
  u32 n = 0;
  while (n < most && n < room && text[n] != '\0') {
    destination[n] = text[n];
    ++n;
  }
  // When the text fills the room, the terminator takes the last character's place rather than
  // going past the end.
  if (terminate && room > 0) destination[n < room ? n : room - 1] = '\0';
  return n;
}

}  // namespace

void SetFixtureAttributeValue(u32 attributeIndex, u16 value) {
  // The index holds the attribute in its low six bits and the fixture above them: 197 is fixture
  // 3, attribute 5.
  const u32 fixture = attributeIndex >> 6;
  if (fixture >= kFixtureCount) return;
  const u32 entry = FixtureEntryBase() + attributeIndex;
  EditorValue v = LoadEntry(CurrentBuffer(), entry);
  const u16 palette = v.palette;
  v.state = kStateSelected;
  v.value = value;
  v.target = 0;
  v.start = 0;
  StoreEntry(CurrentBuffer(), entry, v);
  SetChangeFlag(entry);
  // The reference was saved before the write; a value that came from a palette has its fixture
  // marked as departing from that palette.
  if (palette != 0) MarkFixtureValuesPaletteChanged(fixture, palette);
}

// Sets the attributes of one order group to the home values of their parameters, through the same
// path as any other edit, so the homed values become selected and flagged as changed.
void HomeFixtureGroup(u32 fixture, u8 group) {
  if (!FixturePatched(fixture)) return;
  const u8 slot = FixtureSlotOf(fixture);
  WalkKind(slot, group, [&](u8 position) {
    const u8 attribute = OrderAttribute(slot, position);
    // Inside the lambda this skips one position; the walk goes on.
    if (attribute >= kFixtureAttributes) return;
    const u16 home = TypeWord(AttributeParameter(fixture, attribute) + kParamHome);
    SetFixtureAttributeValue(FixtureAttributeIndex(fixture, attribute), home);
  });
}

// The step is looked up before anything is homed, so a failed try leaves the fixture untouched and
// MixColour can go on to the next colour. Homing must come before the set, or it would undo the
// new wheel value.
bool ApplyWheelColour(u8 slot, u16 code, u16 fixture, u8 colour) {
  const FoundStep found = FindStep(slot, {kFunctionColor, kFunctionScroll}, colour);
  if (found.attribute == kAttributeNone) return false;
  HomeFixtureGroup(fixture, kOrderCol);
  SetFixtureAttributeValue(FixtureAttributeIndex(fixture, found.attribute), StepMiddle(found.step));
  SetFamilyPaletteShown(fixture, kFamilyCol, code);
  return true;
}

// Codes run on from one list to the next: 0 is Home, then the built-ins, then the stored palettes
// by place. In COL, with 40 built-in codes, 42 is the stored palette at place 2. `time` is used
// for stored palettes alone; codes out of range do nothing.
void RecallPalette(u16 code, u8 family, i16 time) {
  if (family >= kFamilyCount) return;
  const u16 builtIns = kBuiltInCounts[family];
  if (code >= builtIns) {
    const u32 table = FamilyTable(family);
    if (table == 0 || code - builtIns >= TableCount(table)) return;
    // The code gives a place in the table, but the palette load wants the record's own number,
    // which differs once numbers have gaps.
    const u16 number = RecordKey(RecordAt(table, code - builtIns));
    ApplyStoredPalette(MakePaletteId(kFamilyBits[family], number), time);
    return;
  }
  if (code == 0) {
    HomeFamily(kFamilyGroups[family], 0);
    return;
  }
  if (family == kFamilyPos) {
    const PositionRow& row = kPositions[code - 1];
    // The edited attribute is switched before each value is set, first for X (1), then for Y (2),
    // so Y is left as the edited one.
    SetEditedAttribute(1);
    SetSelectedAttribute(1, row.x);
    SetEditedAttribute(2);
    SetSelectedAttribute(2, row.y);
    MarkSelectedFixtures(kFamilyPos, code, HasPan);
    return;
  }
  if (family == kFamilyDim && code <= kDimLevelCodes) {
    SetEditedAttribute(kIntensityWheel);
    // The code is tens of percent: code 5 asks for 50 percent. The level is then moved to the high
    // byte of the 16-bit value.
    SetSelectionLevel(static_cast<i32>(PercentToLevel(code * 10u)) * 256);
    MarkSelectedFixtures(kFamilyDim, code, FixtureHasDimmer);
    return;
  }
  // What is left depends on each fixture's type: the DIM codes from 11 on and the COL, GOB, BEAM
  // and XTRA built-ins.
  RecallTypePalette(family, code);
}

// `form` sets the layout: 0 gives nothing for Home, 1 ends the text with a NUL, 2 blanks the first
// six characters beforehand, and 3 cuts at 7 characters where 0 and 2 cut at 10. Without form 1
// there is no terminator, so the caller must use the returned length.
u32 GetBuiltinPaletteName(char* destination, u32 room, u16 code, u8 family, u8 form) {
  if (destination == nullptr || family >= kFamilyCount) return 0;
  if (form == 0 && code == 0) return 0;
  // Done before the lookup, so a code out of range leaves blanks rather than old text.
  if (form == 2) std::memset(destination, ' ', room < 6 ? room : 6);
  const u32 most = form == 3 ? 7 : 10;
  const u16 builtIns = kBuiltInCounts[family];
  if (code < builtIns) {
    const char* name = BuiltInName(family, code);
    return form == 1 ? CopyName(destination, room, name, 0xFFFF, true) : CopyName(destination, room, name, most, false);
  }
  const u32 table = FamilyTable(family);
  if (table == 0 || code - builtIns >= TableCount(table)) return 0;
  const u32 record = RecordAt(table, code - builtIns);
  // One character more than the stored field, so a name that fills it still ends in a NUL.
  char text[kPaletteTextSize + 1] = {};
  for (u32 k = 0; k < kPaletteTextSize; ++k) text[k] = static_cast<char>(Load8(record + kPaletteTextField + k));
  if (text[0] == '\0') {
    // An unnamed palette is shown by its number, which is kept in tenths: 30 gives "3" and 25
    // gives "2.5".
    const u16 number = RecordKey(record);
    if (number % 10 == 0) {
      std::snprintf(text, sizeof text, "%u", number / 10u);
    } else {
      std::snprintf(text, sizeof text, "%u.%u", number / 10u, number % 10u);
    }
  }
  return form == 1 ? CopyName(destination, room, text, kPaletteTextSize, true)
                   : CopyName(destination, room, text, most, false);
}

u16 CountFamilyPalettes(u8 family, bool builtInOnly) {
  if (family >= kFamilyCount) return 0;
  // Home is left out of the count, so COL gives 39 built-ins, and 43 with four stored palettes.
  const u16 builtIns = static_cast<u16>(kBuiltInCounts[family] - 1);
  return builtInOnly ? builtIns : static_cast<u16>(builtIns + StoredCount(family));
}

// Returns a code as RecallPalette takes it. In COL a mark of 65 means stored number 25 (65 - 40);
// if that record is at place 2, the result is 42. Mode 2 returns -1 when the third byte of the
// mark is set.
i32 GetFixturePaletteIndex(u16 fixture, u8 family, u8 mode) {
  if (fixture >= kFixtureCount || family >= kFamilyCount) return 0;
  const u32 mark = FamilyMarkOffset(CurrentBuffer(), fixture, family);
  if (mode == 2 && Load8(mark + 2) != 0) return -1;
  const u16 shown = Load16(mark);
  const u16 builtIns = kBuiltInCounts[family];
  if (shown < builtIns) return shown;
  // A stored palette is marked by its number; the lists show it by its place.
  const u16 number = static_cast<u16>(shown - builtIns);
  const u32 table = FamilyTable(family);
  const u16 count = table != 0 ? TableCount(table) : 0;
  for (u16 i = 0; i < count; ++i) {
    if (RecordKey(RecordAt(table, i)) == number) return builtIns + i;
  }
  // The marked number is no longer in the table, so the result falls back to 0, the code of Home.
  return 0;
}

}  // namespace zn
