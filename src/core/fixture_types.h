// The fixture type cache: the 24 type slots the fixture patch refers to, and their working
// files in TEMP.
//
// The slots live one after the other in a 300,000-byte pool beside the show memory (they
// are not part of the snapshot); slot n occupies offsets[n] .. offsets[n + 1] of the pool,
// offsets[24] is the total in use, an empty slot has length 0. Each slot holds one type
// record in the memory form below, which adds the derived channel order and capabilities
// to what a fixture type file carries.
//
// FixtureType, memory form (280 bytes of header, then the parameters, the controls and the
// steps of each parameter in parameter order):
//   +0   char[6]  Name (5 characters, NUL)
//   +6   char[14] FileName (an 8.3 name padded with '-', 12 characters, 2 NULs)
//   +20  char[25] Comment, NUL-padded
//   +45  u8       spare
//   +46  u16      PanDegrees           +48 u16 TiltDegrees
//   +50  u8       Manufacturer         +51 u8  Model
//   +52  u8       Footprint (DMX channels)
//   +53  u8       Mount (0 none, 1 mirror, 2 head)
//   +54  u8       ControlOffset (98 every channel, 99 none)
//   +55  u8       ControlHome
//   +56  u8       ControlCount (<= 26)  +57 u8 ParameterCount (<= 64)
//   +58  u8       ControlSlot: PatchSource byte of the control channel, 0x80 none
//   +59  u8       TypeFlags: bit 0 an inverted parameter, bit 1 scroller
//   +60  u32      ControlsOffset, from the start of the type
//   +64  u8[74]   OrderTable: parameter index per order position, 64 empty (67 used)
//   +138 u8[6]    GroupStarts: first order position of other POS, DIM, COL, GOB, BEAM,
//                 XTRA; 67 none
//   +144 u8       ColourCaps  +145 HasGobos  +146 HasBlades  +147 HasEffects
//   +148 u16[64]  FrameTable: centre of each step of the scroller's "Scroll" parameter
//   +276 u8       TypeWheelMode (3 after loading)
//   +277 u8       kept for the fixture screens
//   +278 u8       InUse: some fixture is patched to this slot
//   +279 u8       spare
// FixtureParameter, 26 bytes:
//   +0 char[8] Name  +8 u16 Home  +10 Function  +11 SubIndex  +12 CoarseOffset (99 none;
//   98 on the intensity parameter: an external dimmer)  +13 FineOffset (99 none)
//   +14 Invert  +15 Group (0 none, 1 POS, 2 COL, 3 GOB, 4 BEAM, 5 XTRA)  +16 Fade
//   +17 Attribute (0..63)  +18 u16 StepCount  +20 u32 StepsOffset (from the parameter)
//   +24 2 spare bytes
// FixtureStep, 14 bytes: +0 char[8] Name (6 characters)  +8 u16 Minimum  +10 u16 Maximum
//   +12 Stop  +13 PaletteCode (99 none)
// FixtureControl, 12 bytes: +0 char[8] Name  +8 Value  +9 Time  +10 Code (0 ON, 1 OFF,
//   2 RST, 99 none)  +11 spare
//
// Working files: "TEMP\88888888.000" (the 312 bytes of slot file names), one file per
// slot named by its FileName (the record in file form), and "TEMP\wQteKorvoZel.fix"
// (names, pool, the 100 bytes of slot offsets), which the exit writes and which replaces
// the others.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace zn {

inline constexpr u32 kFixtureTypeSlotCount = 24;
inline constexpr u32 kFixturePoolSize = 300'000;
inline constexpr u32 kSlotFileNameSize = 13;
inline constexpr u32 kSlotNamesSize = kFixtureTypeSlotCount * kSlotFileNameSize;
inline constexpr u32 kSlotOffsetsSize = (kFixtureTypeSlotCount + 1) * 4;
inline constexpr u32 kFixtureCacheFileSize = kSlotNamesSize + kFixturePoolSize + kSlotOffsetsSize;
static_assert(kSlotNamesSize == 312 && kFixtureCacheFileSize == 300'412);
inline constexpr const char* kFixtureCacheFile = "TEMP\\wQteKorvoZel.fix";
inline constexpr const char* kSlotNamesFile = "TEMP\\88888888.000";

// Memory form header fields.
inline constexpr u32 kTypeName = 0;
inline constexpr u32 kTypeNameSize = 6;
inline constexpr u32 kTypeFileName = 6;
inline constexpr u32 kTypeFileNameSize = 14;
inline constexpr u32 kTypeFileNameLength = 12;
inline constexpr u32 kTypeComment = 20;
inline constexpr u32 kTypeCommentSize = 25;
inline constexpr u32 kTypePanDegrees = 46;
inline constexpr u32 kTypeTiltDegrees = 48;
inline constexpr u32 kTypeManufacturer = 50;
inline constexpr u32 kTypeModel = 51;
inline constexpr u32 kTypeFootprint = 52;
inline constexpr u32 kTypeMount = 53;
inline constexpr u32 kTypeControlOffset = 54;
inline constexpr u32 kTypeControlHome = 55;
inline constexpr u32 kTypeControlCount = 56;
inline constexpr u32 kTypeParameterCount = 57;
inline constexpr u32 kTypeControlSlot = 58;
inline constexpr u32 kTypeFlags = 59;
inline constexpr u32 kTypeControlsOffset = 60;
inline constexpr u32 kTypeOrderTable = 64;
inline constexpr u32 kTypeOrderTableSize = 74;
inline constexpr u32 kTypeGroupStarts = 138;
inline constexpr u32 kTypeColourCaps = 144;
inline constexpr u32 kTypeHasGobos = 145;
inline constexpr u32 kTypeHasBlades = 146;
inline constexpr u32 kTypeHasEffects = 147;
inline constexpr u32 kTypeFrameTable = 148;
inline constexpr u32 kTypeWheelMode = 276;
inline constexpr u32 kTypeScreenByte = 277;
inline constexpr u32 kTypeInUse = 278;
inline constexpr u32 kTypeHeaderSize = 280;
// A bit of ColourCaps: the type allows a virtual dimmer.
inline constexpr u8 kCapsVirtualDimmer = 0x10;
static_assert(kTypeFrameTable + 64 * 2 == kTypeWheelMode);
static_assert(kTypeOrderTable + kTypeOrderTableSize == kTypeGroupStarts);

inline constexpr u32 kParamName = 0;
inline constexpr u32 kParamNameSize = 8;
inline constexpr u32 kParamHome = 8;
inline constexpr u32 kParamFunction = 10;
inline constexpr u32 kParamSubIndex = 11;
inline constexpr u32 kParamCoarseOffset = 12;
inline constexpr u32 kParamFineOffset = 13;
inline constexpr u32 kParamInvert = 14;
inline constexpr u32 kParamGroup = 15;
inline constexpr u32 kParamFade = 16;
inline constexpr u32 kParamAttribute = 17;
inline constexpr u32 kParamStepCount = 18;
inline constexpr u32 kParamStepsOffset = 20;
inline constexpr u32 kParamSize = 26;

inline constexpr u32 kStepName = 0;
inline constexpr u32 kStepNameSize = 8;
inline constexpr u32 kStepMinimum = 8;
inline constexpr u32 kStepMaximum = 10;
inline constexpr u32 kStepStop = 12;
inline constexpr u32 kStepPaletteCode = 13;
inline constexpr u32 kStepSize = 14;

inline constexpr u32 kControlName = 0;
inline constexpr u32 kControlValue = 8;
inline constexpr u32 kControlTime = 9;
inline constexpr u32 kControlCode = 10;
inline constexpr u32 kControlSize = 12;

inline constexpr u8 kMaxControls = 26;
inline constexpr u8 kMaxParameters = 64;
inline constexpr u16 kMaxSteps = 256;
inline constexpr u16 kMaxScrollFrames = 64;
inline constexpr u8 kOrderEmpty = 64;
inline constexpr u8 kOrderPositions = 67;
inline constexpr u8 kNoGroupStart = 67;
inline constexpr u8 kNoControlSlot = 0x80;
inline constexpr u8 kOffsetAllChannels = 98;  // ControlOffset; on the intensity: external
inline constexpr u8 kOffsetNone = 99;
inline constexpr u8 kAttributeNone = 64;
inline constexpr u8 kNoPaletteCode = 99;
inline constexpr u8 kDimmerPaletteCode = 7;
inline constexpr u8 kTypeFlagInverted = 0x01;
inline constexpr u8 kTypeFlagScroller = 0x02;

// Function codes the console looks for.
inline constexpr u8 kFunctionX = 0;
inline constexpr u8 kFunctionY = 1;
inline constexpr u8 kFunctionDimmer = 20;
inline constexpr u8 kFunctionColor = 47;
inline constexpr u8 kFunctionScroll = 50;
inline constexpr u8 kFunctionGobo = 60;
inline constexpr u8 kFunctionEffect = 100;
inline constexpr u8 kFunctionPrism = 101;

// Fixture type file (also the record form inside show files and the built-in library),
// little-endian:
//   0 char[5] Name  5 char[12] FileName  17 char[25] Comment  42 u16 PanDegrees
//   44 u16 TiltDegrees  46 Manufacturer  47 Model  48 Footprint  49 Mount
//   50 u16 checksum: sum of bytes 0..49 plus 1 (equal to the plain sum: the older form)
//   52 ControlOffset  53 ControlHome  54 ControlCount  55 ParameterCount
//   56 controls, 9 bytes each: Name 6, Value, Time, Code
// then per parameter a head, 20 bytes: Name 8, u16 Home, Function, SubIndex, CoarseOffset,
// FineOffset, Invert, Group, Fade, a zero byte, u16 StepCount (older form: 18 bytes, a u8
// StepCount and no zero byte); directly followed by its steps, 12 bytes each: Name 6,
// u16 Minimum, u16 Maximum, Stop, PaletteCode. The length is exactly the sum of the parts.
inline constexpr u32 kFileName = 0;
inline constexpr u32 kFileNameSize = 5;
inline constexpr u32 kFileFileName = 5;
inline constexpr u32 kFileComment = 17;
inline constexpr u32 kFilePanDegrees = 42;
inline constexpr u32 kFileTiltDegrees = 44;
inline constexpr u32 kFileManufacturer = 46;
inline constexpr u32 kFileModel = 47;
inline constexpr u32 kFileFootprint = 48;
inline constexpr u32 kFileMount = 49;
inline constexpr u32 kFileChecksum = 50;
inline constexpr u32 kFileControlOffset = 52;
inline constexpr u32 kFileControlHome = 53;
inline constexpr u32 kFileControlCount = 54;
inline constexpr u32 kFileParameterCount = 55;
inline constexpr u32 kFileHeaderSize = 56;
inline constexpr u32 kFileControlSize = 9;
inline constexpr u32 kFileControlNameSize = 6;
inline constexpr u32 kFileParamHeadSize = 20;
inline constexpr u32 kFileOldParamHeadSize = 18;
inline constexpr u32 kFileStepSize = 12;
inline constexpr u32 kFileStepNameSize = 6;
// The largest valid record: 26 controls, 64 parameters of 256 steps.
inline constexpr u32 kMaxFixtureFileSize =
    kFileHeaderSize + kMaxControls * kFileControlSize +
    kMaxParameters * (kFileParamHeadSize + kMaxSteps * kFileStepSize);
inline constexpr u32 kMaxFixtureMemorySize = kTypeHeaderSize + kMaxControls * kControlSize +
                                             kMaxParameters * (kParamSize + kMaxSteps * kStepSize);
static_assert(kMaxFixtureMemorySize <= kFixturePoolSize);

// The dummy parameter and its one step sit right after the pool, so that a query that
// finds nothing still hands back a parameter to read.
inline constexpr u32 kDummyParameter = kFixturePoolSize;
inline constexpr u32 kDummyStep = kDummyParameter + kParamSize;
inline constexpr u32 kFixtureStoreSize = kDummyStep + kStepSize;

struct FixtureTypeCacheState {
  u8 names[kSlotNamesSize] = {};     // slot file names, 12 characters and a NUL each
  u8 store[kFixtureStoreSize] = {};  // the pool, then the dummy parameter and step
  u32 offsets[kFixtureTypeSlotCount + 1] = {};
  u8 screenTable[kFixtureTypeSlotCount] = {};  // the fixture screens' per-slot bytes
  bool loaded = false;
};
extern FixtureTypeCacheState FixtureTypeCache;

enum FixtureCacheResult : int {
  kFixtureCacheOk = 0,
  kFixtureCacheRefused = 1,  // a show record was refused
  kFixtureCacheOpenFailed = 2,
  kFixtureCacheReadFailed = 3,
  kFixtureCacheWriteFailed = 4,
};

enum FixtureLoadResult : int {
  kFixtureLoadDone = 0,
  kFixtureLoadBad = 1,
  kFixtureLoadNoRoom = 2,
};

// Reads of the type store (pool offsets; the store is never handed out as pointers to
// fields).
inline u8 TypeByte(u32 at) { return at < kFixtureStoreSize ? FixtureTypeCache.store[at] : 0; }
inline u16 TypeWord(u32 at) {
  return at + 1 < kFixtureStoreSize ? LoadLE16(FixtureTypeCache.store + at) : 0;
}
inline u32 TypeLong(u32 at) {
  return at + 3 < kFixtureStoreSize ? LoadLE32(FixtureTypeCache.store + at) : 0;
}

// Pool offset of a slot's record, and its length (0 for an empty or invalid slot).
u32 FixtureSlotOffset(u32 slot);
u32 FixtureSlotLength(u32 slot);
bool FixtureSlotUsed(u32 slot);
// Pool offset of parameter `index` of a used slot, and of step `step` of a parameter.
u32 FixtureParameterAt(u32 slot, u32 index);
u32 FixtureStepAt(u32 parameter, u32 step);

// Mode 0 the built-in library, 1 clear the fixture patch, 2 reload the working files,
// 3 the show's fixture type section (`showData` of `showSize` bytes: 24 x {u32 length,
// record}, ended by a length 0), 4 after a show's fixture patch was loaded. Modes 0, 2 and
// 3 write the working files; open, read and write failures are returned for the caller's
// FatalExit. Mode 3 gives kFixtureCacheRefused for a refused show record and then leaves
// the cache as it was.
int InitFixtureTypeCache(int mode, const u8* showData = nullptr, std::size_t showSize = 0);

// Loads one record in file form into a slot: checked and derived in a scratch area first,
// so a refused record leaves the slot as it was.
int LoadFixtureTypeRecord(u32 slot, const u8* record, std::size_t length);
// The slot's record in file form (current form); appended to `out`. Length, 0 when empty.
u32 SerialiseFixtureType(u32 slot, std::vector<u8>& out);
// The show form of the cache: per slot {u32 length, record}, u32 0, a pad byte to even.
void SerialiseFixtureTypeCache(std::vector<u8>& out);

// Slot working files. Results as InitFixtureTypeCache.
int LoadFixtureTypeSlotFile(u32 slot);
int SaveFixtureTypeSlotFile(u32 slot, bool alsoNames);
// Writes "TEMP\wQteKorvoZel.fix", then deletes the slot files and the names file; false
// when the write failed (the old file is kept).
bool SaveFixtureTypeCacheFile();
void DeleteTempFile(const char* name);

// A library file (a DOS name such as "C:FIXTURES\MAC500M4.---") into a slot, as the
// library screen loads it: message 132 when it cannot be read or is refused, 115 when it
// does not fit, 142 when another slot holds that file name. The slot keeps its former
// content on every refusal.
int LoadFixtureTypeFile(u32 slot, const char* dosName);

// The derived fields of a record in memory form (attributes, order table, group starts,
// control slot, flags, capabilities, frame table) from its parameters. False when an
// attribute number would pass 63 (a fixture has 64 attribute words).
bool DeriveChannelOrder(u8* type);
// The slot's entry in the working file names from its record (empty for an empty slot).
void SetSlotFileName(u32 slot);

// Record size in memory form of `controls`, `parameters` and `steps`.
constexpr u32 FixtureTypeMemorySize(u32 controls, u32 parameters, u32 steps) {
  return kTypeHeaderSize + controls * kControlSize + parameters * kParamSize + steps * kStepSize;
}
// Makes a slot `size` bytes, moving the later slots; false when the pool lacks room.
bool ResizeFixtureTypeSlot(u32 slot, u32 size);
// Byte sum of record[0 .. end).
u16 FixtureTypeChecksum(const u8* record, std::size_t end);
// The sort key of a parameter in the channel order (class << 16 | sub << 8 | function).
u32 ClassifyFunctionCode(u8 function, u8 subIndex, u8 group);
// True for a FileName a working file may be named by: 8 characters, '.', 3 characters,
// each a letter, a digit, '-' or '_'.
bool IsValidTypeFileName(const char* name, std::size_t length);

// True once the cache was set up in this run, so that an exit before then never replaces
// good working files with an empty cache.
bool FixtureCacheLoaded();
// The entry (a path or a refused name) and the reason of the last working file step that
// failed; empty when none did.
const std::string& FixtureCacheProblem();

// Program-start state of the cache and of the fixture patch state (fixture_patch.h).
void ResetFixtureTypeCache();

}  // namespace zn
