/*
 * Holds the fixture types of the 24 slots as memory-form records packed into one pool, and moves
 * them between that pool, the working files, show data and the built-in library. Records enter
 * through LoadFixtureTypeRecord: ParseFixtureRecord checks and expands the file form in a scratch
 * buffer, DeriveChannelOrder fills in the derived fields, and ResizeFixtureTypeSlot makes room for
 * the copy. SerialiseMemoryRecord goes the other way. InitFixtureTypeCache chooses the source by
 * mode and then brings the fixture patch up to date. Types are addressed by pool offsets, which
 * shift when an earlier slot changes size, so an offset must not be kept across a load. The
 * scratch buffer and the problem text are shared, so loads must not overlap.
 */
#include "core/fixture_types.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/fixture_library.h"
#include "core/fixture_patch.h"
#include "core/message_numbers.h"
#include "core/ui_calls.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zn {

// Slot s occupies offsets[s] up to offsets[s + 1]. The offsets do not descend, equal neighbours
// mean an empty slot, and the entry after the last slot is the end of the used pool.
FixtureTypeCacheState FixtureTypeCache;

namespace {

// Records are built here and copied into their slot only once they are whole and valid.
u8 g_ScratchType[kMaxFixtureMemorySize];
// The cache as it was before a show's section began to load, put back when a record of
// the show is refused.
FixtureTypeCacheState g_CacheBackup;

u8* Pool() { return FixtureTypeCache.store; }

// Stands in for a parameter or step that does not exist, so lookups can return a readable offset
// instead of an error. Its single step spans 0 to 0xFFFF, so a level falls inside it whatever its
// value.
void InstallDummyParameter() {
  u8* p = Pool() + kDummyParameter;
  std::memset(p, 0, kParamSize + kStepSize);
  std::memcpy(p + kParamName, "????", 4);
  p[kParamCoarseOffset] = kOffsetNone;
  p[kParamFineOffset] = kOffsetNone;
  p[kParamAttribute] = kAttributeNone;
  StoreLE16(p + kParamStepCount, 1);
  // A steps offset counts from the parameter's own start, so kParamSize places the step directly
  // behind it.
  StoreLE32(p + kParamStepsOffset, kParamSize);
  u8* s = Pool() + kDummyStep;
  std::memcpy(s + kStepName, "????", 4);
  StoreLE16(s + kStepMinimum, 0);
  StoreLE16(s + kStepMaximum, 0xFFFF);
  s[kStepPaletteCode] = kDimmerPaletteCode;
}

// Codes come in blocks of 20 per family: 45 / 20 gives family 2, and codes from 100 up share
// family 5.
u8 FamilyOf(u8 function) { return function >= 100 ? 5 : static_cast<u8>(function / 20); }

}  // namespace

// Recomputes the fields that follow from the parameters: attribute numbers, display order, group
// starts, control slot, scroller frames and capabilities. It returns false when the 64 attributes
// run out, with the record partly filled, which is why it works on the scratch copy.
bool DeriveChannelOrder(u8* t) {
  const u8 parameters = t[kTypeParameterCount];
  const u8 controlOffset = t[kTypeControlOffset];
  // An offset at or above the "all channels" mark names no footprint byte, so there is nothing to
  // look for and the slot stays kNoControlSlot.
  bool controlDecided = controlOffset >= kOffsetAllChannels;
  t[kTypeControlSlot] = kNoControlSlot;
  t[kTypeFlags] = 0;
  std::memset(t + kTypeOrderTable, kOrderEmpty, kTypeOrderTableSize);
  std::memset(t + kTypeGroupStarts, kNoGroupStart, 6);
  std::memset(t + kTypeFrameTable, 0, 128);
  u32 keys[kTypeOrderTableSize] = {};
  // Attributes 0, 1 and 2 are reserved for dimmer, X and Y even when the type lacks them. Other
  // parameters are numbered from 3 in record order.
  u32 next = 3;
  u8 used = 3;  // positions filled from 3 on: next insertion point is `used`
  bool hasDimmer = false;
  bool codes[256] = {};
  for (u8 k = 0; k < parameters; ++k) {
    u8* p = t + kTypeHeaderSize + k * kParamSize;
    const u8 function = p[kParamFunction];
    const u8 sub = p[kParamSubIndex];
    const u16 steps = LoadLE16(p + kParamStepCount);
    codes[function] = true;
    if (function == kFunctionDimmer) hasDimmer = true;
    // Just sub-index 0 gets a reserved attribute; a second X or Y with another sub-index is
    // numbered like an ordinary parameter.
    if ((function == kFunctionX || function == kFunctionY) && sub == 0) {
      const u8 attribute = function == kFunctionX ? 1 : 2;
      p[kParamAttribute] = attribute;
      // A parameter without steps still gets its attribute, so its channel can be driven, but it
      // takes no place in the order table.
      t[kTypeOrderTable + attribute] = steps > 0 ? k : kOrderEmpty;
    } else if (function == kFunctionDimmer && sub == 0) {
      p[kParamAttribute] = 0;
      t[kTypeOrderTable] = steps > 0 ? k : kOrderEmpty;
    } else {
      if (next > 63) return false;
      p[kParamAttribute] = static_cast<u8>(next++);
      if (steps > 0) {
        const u32 key = ClassifyFunctionCode(function, sub, p[kParamGroup]);
        // Insertion sort from position 3 on. Moving past equal keys keeps parameters with the same
        // key in record order.
        u8 at = 3;
        while (at < used && keys[at] <= key) ++at;
        for (u8 i = used; i > at; --i) {
          t[kTypeOrderTable + i] = t[kTypeOrderTable + i - 1];
          keys[i] = keys[i - 1];
        }
        t[kTypeOrderTable + at] = k;
        keys[at] = key;
        ++used;
      }
    }
    // The control channel takes over the byte of the first parameter on the same offset, coarse
    // before fine. This has to follow the attribute assignment above, since the slot is computed
    // from it: attribute 4 gives 9 for coarse or 8 for fine.
    if (!controlDecided) {
      if (p[kParamCoarseOffset] == controlOffset) {
        t[kTypeControlSlot] = static_cast<u8>(p[kParamAttribute] * 2 + 1);
        controlDecided = true;
      } else if (p[kParamFineOffset] == controlOffset) {
        t[kTypeControlSlot] = static_cast<u8>(p[kParamAttribute] * 2);
        controlDecided = true;
      }
    }
    if (p[kParamInvert] != 0) t[kTypeFlags] |= kTypeFlagInverted;
    if (function == kFunctionScroll && sub == 0) {
      t[kTypeFlags] |= kTypeFlagScroller;
      const u32 first = kTypeHeaderSize + k * kParamSize + LoadLE32(p + kParamStepsOffset);
      for (u16 i = 0; i < steps && i < kMaxScrollFrames; ++i) {
        const u8* s = t + first + i * kStepSize;
        // The sum is taken at 32 bits because two 16-bit limits can exceed 0xFFFF. A frame from 0
        // to 0x0FFF gets the centre 0x07FF.
        const u32 centre = (u32{LoadLE16(s + kStepMinimum)} + LoadLE16(s + kStepMaximum)) / 2;
        StoreLE16(t + kTypeFrameTable + i * 2, static_cast<u16>(centre));
      }
    }
  }
  // No parameter shares the control channel, so it gets the next free attribute for itself, as a
  // coarse byte: with 9 free the slot is 19. If 63 is already taken the type is refused.
  if (!controlDecided) {
    if (next > 63) return false;
    t[kTypeControlSlot] = static_cast<u8>(next * 2 + 1);
  }
  for (u8 pos = 3; pos < used; ++pos) {
    // The top digit of the class picks the group: class 0x30 gives 3 and so entry 2 of the group
    // starts. The order is sorted, so the first position found with a digit is where that group
    // begins. Positions 0 to 2 have no keys and are left out.
    const u8 digit = static_cast<u8>(keys[pos] >> 20);
    if (digit >= 1 && digit <= 6 && t[kTypeGroupStarts + digit - 1] == kNoGroupStart) {
      t[kTypeGroupStarts + digit - 1] = pos;
    }
  }
  // Capabilities, from the parameters' codes and steps.
  u8 caps = 0;
  t[kTypeHasGobos] = 0;
  for (u8 k = 0; k < parameters; ++k) {
    const u8* p = t + kTypeHeaderSize + k * kParamSize;
    const u8 function = p[kParamFunction];
    const u32 first = kTypeHeaderSize + k * kParamSize + LoadLE32(p + kParamStepsOffset);
    for (u16 i = 0; i < LoadLE16(p + kParamStepCount); ++i) {
      const u8 code = t[first + i * kStepSize + kStepPaletteCode];
      if (function == kFunctionGobo && code < 10) t[kTypeHasGobos] = 1;
      if ((function == kFunctionColor || function == kFunctionScroll) && code < 14) caps |= 0x08;
    }
  }
  // The lowest three bits stand for complete colour triples. BuildFixtureShapeMap looks up the
  // same codes by bit number, so a change here must be made there too.
  if (codes[40] && codes[41] && codes[42]) caps |= 0x01;
  if (codes[45] && codes[41] && codes[46]) caps |= 0x02;
  if (codes[43] && codes[44] && codes[45]) caps |= 0x04;
  // Marks a type that has a complete colour triple but no dimmer parameter.
  if ((caps & 0x07) != 0 && !hasDimmer) caps |= 0x10;
  t[kTypeColourCaps] = caps;
  t[kTypeHasEffects] = codes[kFunctionEffect] || codes[kFunctionPrism] ? 1 : 0;
  t[kTypeHasBlades] = codes[85] && codes[86] && codes[87] && codes[88] ? 1 : 0;
  t[kTypeWheelMode] = 3;
  return true;
}

namespace {

bool SameFileName(const u8* a, const u8* b) {
  for (u32 i = 0; i < kTypeFileNameLength; ++i) {
    // Letter case is ignored, so two names that differ just in case count as the same file.
    const auto lower = [](u8 c) { return c >= 'A' && c <= 'Z' ? static_cast<u8>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The slot other than `except` whose type has this file name, or -1.
int SlotWithFileName(const u8* name, u32 except) {
  for (u32 s = 0; s < kFixtureTypeSlotCount; ++s) {
    // The excepted slot is the one being loaded, so a type can be loaded again over itself under
    // its own name.
    if (s == except || !FixtureSlotUsed(s)) continue;
    if (SameFileName(Pool() + FixtureSlotOffset(s) + kTypeFileName, name)) {
      return static_cast<int>(s);
    }
  }
  return -1;
}

bool ValidOffset(u8 offset, u8 footprint) { return offset < footprint || offset == kOffsetNone; }

// Parses a file-form record into g_ScratchType; the layout is described in the header.
// Every read is checked against the remaining length; anything the console could not
// work with safely refuses the whole record.
int ParseFixtureRecord(const u8* record, std::size_t length, u32 slot, u32& size) {
  ByteReader r(record, length);
  if (!r.Has(kFileHeaderSize)) return kFixtureLoadBad;
  // The checksum also tells the two record forms apart: the plain sum marks the older form and the
  // sum plus 1 the current one. For a sum of 0x1234, a stored 0x1234 is older, 0x1235 is current,
  // and other values are refused.
  const u16 sum = FixtureTypeChecksum(record, kFileChecksum);
  const u16 stored = LoadLE16(record + kFileChecksum);
  const bool older = stored == sum;
  if (!older && stored != static_cast<u16>(sum + 1)) return kFixtureLoadBad;
  const u8 footprint = record[kFileFootprint];
  const u8 controlOffset = record[kFileControlOffset];
  const u8 controls = record[kFileControlCount];
  const u8 parameters = record[kFileParameterCount];
  // A footprint of 0 is refused here because the patch code computes a last output as output +
  // footprint - 1.
  if (controls > kMaxControls || parameters > kMaxParameters || footprint == 0) {
    return kFixtureLoadBad;
  }
  if (controlOffset >= footprint && controlOffset != kOffsetAllChannels &&
      controlOffset != kOffsetNone) {
    return kFixtureLoadBad;
  }
  const char* fileName = reinterpret_cast<const char*>(record + kFileFileName);
  // The name later becomes a path under TEMP, so its form is checked before the type can reach a
  // slot.
  if (!IsValidTypeFileName(fileName, kTypeFileNameLength)) return kFixtureLoadBad;
  // Two slots with one file name would write to the same working file.
  if (SlotWithFileName(record + kFileFileName, slot) >= 0) return kFixtureLoadBad;

  u8* t = g_ScratchType;
  // Clearing the buffer removes leftovers of the previous record. The in-use byte stays 0 and is
  // set by CountPatchedFixtures after the copy.
  std::memset(t, 0, kMaxFixtureMemorySize);
  r.ReadBytes(t + kTypeName, kFileNameSize);
  r.ReadBytes(t + kTypeFileName, kTypeFileNameLength);
  r.ReadBytes(t + kTypeComment, kTypeCommentSize);
  StoreLE16(t + kTypePanDegrees, r.Read16());
  StoreLE16(t + kTypeTiltDegrees, r.Read16());
  t[kTypeManufacturer] = r.Read8();
  t[kTypeModel] = r.Read8();
  t[kTypeFootprint] = r.Read8();
  t[kTypeMount] = r.Read8();
  r.Skip(2);  // checksum
  t[kTypeControlOffset] = r.Read8();
  t[kTypeControlHome] = r.Read8();
  t[kTypeControlCount] = r.Read8();
  t[kTypeParameterCount] = r.Read8();

  // In memory the record is laid out as header, parameters, controls, then the steps of the
  // parameters in turn. The file has the controls first and puts each parameter's steps straight
  // after it, so the write positions are computed apart from the reader.
  const u32 controlsAt = kTypeHeaderSize + parameters * kParamSize;
  StoreLE32(t + kTypeControlsOffset, controlsAt);
  for (u32 i = 0; i < controls; ++i) {
    u8* c = t + controlsAt + i * kControlSize;
    r.ReadBytes(c + kControlName, kFileControlNameSize);
    c[kControlValue] = r.Read8();
    c[kControlTime] = r.Read8();
    c[kControlCode] = r.Read8();
  }
  u32 stepsAt = controlsAt + controls * kControlSize;
  for (u32 k = 0; k < parameters; ++k) {
    const u32 at = kTypeHeaderSize + k * kParamSize;
    u8* p = t + at;
    r.ReadBytes(p + kParamName, kParamNameSize);
    u16 home = r.Read16();
    const u8 function = r.Read8();
    const u8 sub = r.Read8();
    const u8 coarse = r.Read8();
    const u8 fine = r.Read8();
    p[kParamInvert] = r.Read8() != 0 ? 1 : 0;
    const u8 group = r.Read8();
    p[kParamFade] = r.Read8();
    u16 steps = 0;
    // The older form has a one-byte step count here; the current form has a filler byte and a
    // 16-bit count.
    if (older) {
      steps = r.Read8();
    } else {
      r.Skip(1);
      steps = r.Read16();
    }
    // Checked before the values are used, so a record that ends early does not supply a step count
    // or offsets.
    if (!r.Ok()) return kFixtureLoadBad;
    const bool dimmer = function == kFunctionDimmer;
    // The "all channels" mark is accepted for the main dimmer alone. HasExternalDimmer later
    // recognises the type by it.
    const bool externalDimmer = dimmer && sub == 0 && coarse == kOffsetAllChannels;
    if (!ValidOffset(coarse, footprint) && !externalDimmer) return kFixtureLoadBad;
    if (!ValidOffset(fine, footprint)) return kFixtureLoadBad;
    // The limits bound how far stepsAt can move through the scratch buffer. A scroller has the
    // tighter one because a fixture row has room for that many frame centres.
    if (steps > kMaxSteps || (function == kFunctionScroll && steps > kMaxScrollFrames)) {
      return kFixtureLoadBad;
    }
    // The palette code repair below writes to the first step, so a dimmer needs at least one.
    if (dimmer && steps == 0) return kFixtureLoadBad;
    const bool widen = older && dimmer;
    // Dimmer levels of the older form are 8-bit and are widened to 16. Values above 0xFF would
    // lose bits in the shift, so they refuse the record.
    if (widen) {
      if (home > 0xFF) return kFixtureLoadBad;
      home = static_cast<u16>(home << 8);
    }
    StoreLE16(p + kParamHome, home);
    p[kParamFunction] = function;
    p[kParamSubIndex] = sub;
    p[kParamCoarseOffset] = coarse;
    p[kParamFineOffset] = fine;
    // ClassifyFunctionCode knows groups 1 to 5, and other numbers become "no group".
    p[kParamGroup] = group > 5 ? 0 : group;
    StoreLE16(p + kParamStepCount, steps);
    // The offset is relative to the parameter, so the record can be copied or moved in the pool
    // without changing it.
    StoreLE32(p + kParamStepsOffset, stepsAt - at);
    for (u32 i = 0; i < steps; ++i) {
      u8* s = t + stepsAt + i * kStepSize;
      r.ReadBytes(s + kStepName, kFileStepNameSize);
      u16 minimum = r.Read16();
      u16 maximum = r.Read16();
      s[kStepStop] = r.Read8();
      s[kStepPaletteCode] = r.Read8();
      if (widen) {
        if (minimum > 0xFF || maximum > 0xFF) return kFixtureLoadBad;
        minimum = static_cast<u16>(minimum << 8);
        // The low byte is filled so that neighbouring ranges still meet: 0 to 127 becomes 0 to
        // 0x7FFF, and a range starting at 128 starts at 0x8000.
        maximum = static_cast<u16>((maximum << 8) + 0xFF);
      }
      StoreLE16(s + kStepMinimum, minimum);
      StoreLE16(s + kStepMaximum, maximum);
    }
    if (!r.Ok()) return kFixtureLoadBad;
    if (dimmer) {
      u8* first = t + stepsAt;
      if (widen && steps == 1) first[kStepPaletteCode] = kDimmerPaletteCode;
      bool found = false;
      u8* candidate = nullptr;
      for (u32 i = 0; i < steps; ++i) {
        u8* s = first + i * kStepSize;
        if (s[kStepPaletteCode] == kDimmerPaletteCode) found = true;
        if (candidate == nullptr && s[kStepPaletteCode] > kDimmerPaletteCode) candidate = s;
      }
      // Makes sure that a dimmer has a step with the dimmer palette code. If none carries it, the
      // first step with a higher code gets it, or else the very first step.
      if (!found) (candidate != nullptr ? candidate : first)[kStepPaletteCode] = kDimmerPaletteCode;
    }
    stepsAt += steps * kStepSize;
  }
  // Bytes left over mean that the counts do not match the data, so the record is refused as well.
  if (!r.Ok() || r.Remaining() != 0) return kFixtureLoadBad;
  if (!DeriveChannelOrder(t)) return kFixtureLoadBad;
  size = stepsAt;
  return kFixtureLoadDone;
}

}  // namespace

void SetSlotFileName(u32 slot) {
  // The entry is zeroed first, so an empty slot's name starts with 0, which is what other code
  // tests.
  u8* name = FixtureTypeCache.names + slot * kSlotFileNameSize;
  std::memset(name, 0, kSlotFileNameSize);
  if (FixtureSlotUsed(slot)) {
    std::memcpy(name, Pool() + FixtureSlotOffset(slot) + kTypeFileName, kTypeFileNameLength);
  }
}

namespace {

// With the offsets at 0 the slots have length 0 and count as empty. The fixture patch and the
// loaded flag are not touched.
void ClearSlots() {
  std::memset(Pool(), 0, kFixturePoolSize);
  std::memset(FixtureTypeCache.offsets, 0, sizeof FixtureTypeCache.offsets);
  std::memset(FixtureTypeCache.names, 0, kSlotNamesSize);
}

// The entry and the reason of the last working file step that failed, for the message that
// ends the program: a stray folder or link under a working file's name must be named.
std::string g_FileProblem;

bool MapWorkingFile(const std::string& dosName, std::string& path) {
  if (MapDosPath(dosName, path)) return true;
  g_FileProblem = dosName + ": refused, a link there leads out of the working folder";
  return false;
}

bool WorkingFilePresent(const std::string& path) {
  if (FileExists(path)) return true;
  g_FileProblem = path + ": missing or not a plain file";
  return false;
}

bool WriteWorkingFile(const std::string& path, std::span<const ByteChunk> chunks) {
  std::string error;
  if (WritePrivateFileAtomic(path, chunks, &error)) return true;
  g_FileProblem = error;
  return false;
}

bool WriteWorkingFile(const std::string& path, const u8* data, std::size_t size) {
  const ByteChunk chunk{data, size};
  return WriteWorkingFile(path, std::span<const ByteChunk>(&chunk, 1));
}

// The working file of a slot: "TEMP\" and the slot's file name. Names reached the slot
// only through IsValidTypeFileName, so they never leave TEMP.
bool SlotFilePath(u32 slot, std::string& path) {
  if (!FixtureSlotUsed(slot)) return false;
  const char* name =
      reinterpret_cast<const char*>(Pool() + FixtureSlotOffset(slot) + kTypeFileName);
  // The name is checked again at the point of use, just before it becomes part of a path.
  if (!IsValidTypeFileName(name, kTypeFileNameLength)) return false;
  return MapWorkingFile("TEMP\\" + std::string(name, kTypeFileNameLength), path);
}

bool WriteNamesFile() {
  std::string path;
  return EnsureDosFolder("TEMP") && MapWorkingFile(kSlotNamesFile, path) &&
         WriteWorkingFile(path, FixtureTypeCache.names, kSlotNamesSize);
}

bool WriteCacheFile() {
  std::string path;
  if (!EnsureDosFolder("TEMP") || !MapWorkingFile(kFixtureCacheFile, path)) return false;
  u8 offsets[kSlotOffsetsSize];
  for (u32 i = 0; i <= kFixtureTypeSlotCount; ++i) {
    StoreLE32(offsets + i * 4, FixtureTypeCache.offsets[i]);
  }
  // ReadCacheFileIntoSlots finds the parts by this order: names, pool, offsets. The offsets are
  // stored little-endian instead of as raw memory.
  const ByteChunk chunks[] = {{FixtureTypeCache.names, kSlotNamesSize},
                              {Pool(), kFixturePoolSize},
                              {offsets, kSlotOffsetsSize}};
  return WriteWorkingFile(path, chunks);
}

// The cache file, every slot file and the names file.
int WriteWorkingFiles() {
  if (!WriteCacheFile()) return kFixtureCacheOpenFailed;
  for (u32 s = 0; s < kFixtureTypeSlotCount; ++s) {
    if (!FixtureSlotUsed(s)) continue;
    // The names file is left out here because it is written once, after the last slot.
    const int result = SaveFixtureTypeSlotFile(s, false);
    if (result != kFixtureCacheOk) return result;
  }
  return WriteNamesFile() ? kFixtureCacheOk : kFixtureCacheOpenFailed;
}

// A memory-form record, from the live pool or from a working cache file, in file form.
// The record is read through a bounds-checked reader; false when any part of it lies
// outside its `length` bytes.
bool SerialiseMemoryRecord(const u8* t, u32 length, std::vector<u8>& out) {
  if (length < kTypeHeaderSize) return false;
  const u8 controls = t[kTypeControlCount];
  const u8 parameters = t[kTypeParameterCount];
  if (controls > kMaxControls || parameters > kMaxParameters) return false;
  // A record from a cache file may hold arbitrary offsets, so the variable parts are read through
  // the reader and not by pointer.
  ByteReader r(t, length);
  const std::size_t start = out.size();
  out.resize(start + kFileHeaderSize);
  // This pointer stays good until `out` next grows, so the header has to be complete before the
  // first insert below.
  u8* h = out.data() + start;
  std::memcpy(h + kFileName, t + kTypeName, kFileNameSize);
  std::memcpy(h + kFileFileName, t + kTypeFileName, kTypeFileNameLength);
  std::memcpy(h + kFileComment, t + kTypeComment, kTypeCommentSize);
  StoreLE16(h + kFilePanDegrees, LoadLE16(t + kTypePanDegrees));
  StoreLE16(h + kFileTiltDegrees, LoadLE16(t + kTypeTiltDegrees));
  h[kFileManufacturer] = t[kTypeManufacturer];
  h[kFileModel] = t[kTypeModel];
  h[kFileFootprint] = t[kTypeFootprint];
  h[kFileMount] = t[kTypeMount];
  // Comes after the fields it covers are copied. The added 1 marks the current form, with its
  // 16-bit step counts, for ParseFixtureRecord.
  StoreLE16(h + kFileChecksum, static_cast<u16>(FixtureTypeChecksum(h, kFileChecksum) + 1));
  h[kFileControlOffset] = t[kTypeControlOffset];
  h[kFileControlHome] = t[kTypeControlHome];
  h[kFileControlCount] = controls;
  h[kFileParameterCount] = parameters;
  u8 buffer[kParamSize];
  if (!r.Seek(LoadLE32(t + kTypeControlsOffset))) return false;
  for (u32 i = 0; i < controls; ++i) {
    if (!r.ReadBytes(buffer, kControlSize)) return false;
    out.insert(out.end(), buffer, buffer + kFileControlNameSize);
    out.push_back(buffer[kControlValue]);
    out.push_back(buffer[kControlTime]);
    out.push_back(buffer[kControlCode]);
  }
  for (u32 k = 0; k < parameters; ++k) {
    const u32 at = kTypeHeaderSize + k * kParamSize;
    if (!r.Seek(at) || !r.ReadBytes(buffer, kParamSize)) return false;
    const u16 steps = LoadLE16(buffer + kParamStepCount);
    if (steps > kMaxSteps) return false;
    out.insert(out.end(), buffer, buffer + kParamNameSize);
    out.push_back(buffer[kParamHome]);
    out.push_back(buffer[kParamHome + 1]);
    // The seven bytes from function to fade have the same order in memory and in the file. The
    // attribute is not written, since loading derives it again.
    for (u32 f = kParamFunction; f <= kParamFade; ++f) out.push_back(buffer[f]);
    out.push_back(0);
    out.push_back(static_cast<u8>(steps));
    out.push_back(static_cast<u8>(steps >> 8));
    // Added at 64 bits, so a huge stored offset cannot wrap round to a position inside the record.
    const u64 first = u64{at} + LoadLE32(buffer + kParamStepsOffset);
    if (first > length || !r.Seek(static_cast<std::size_t>(first))) return false;
    for (u32 i = 0; i < steps; ++i) {
      u8 step[kStepSize];
      if (!r.ReadBytes(step, kStepSize)) return false;
      out.insert(out.end(), step, step + kFileStepNameSize);
      for (u32 b = kStepMinimum; b < kStepSize; ++b) out.push_back(step[b]);
    }
  }
  return true;
}

int ReadCacheFileIntoSlots() {
  std::string path;
  if (!MapWorkingFile(kFixtureCacheFile, path) || !WorkingFilePresent(path)) {
    return kFixtureCacheOpenFailed;
  }
  std::vector<u8> bytes;
  if (!ReadWholeFile(path, bytes, kFixtureCacheFileSize) || bytes.size() != kFixtureCacheFileSize) {
    return kFixtureCacheReadFailed;
  }
  const u8* pool = bytes.data() + kSlotNamesSize;
  u32 offsets[kFixtureTypeSlotCount + 1];
  for (u32 i = 0; i <= kFixtureTypeSlotCount; ++i) {
    offsets[i] = LoadLE32(pool + kFixturePoolSize + i * 4);
    // Ascending offsets within the pool keep the length subtraction below from wrapping and the
    // records inside the bytes read.
    if (offsets[i] > kFixturePoolSize || (i > 0 && offsets[i] < offsets[i - 1])) {
      return kFixtureCacheReadFailed;
    }
  }
  if (offsets[0] != 0) return kFixtureCacheReadFailed;
  // Until here a failure leaves the cache as it was; from here on the old types are gone, even
  // when a later record fails.
  ClearSlots();
  std::vector<u8> record;
  for (u32 s = 0; s < kFixtureTypeSlotCount; ++s) {
    const u32 length = offsets[s + 1] - offsets[s];
    if (length == 0) continue;
    record.clear();
    // The record goes through file form instead of straight into the pool, so it passes the same
    // checks as a file and its derived fields are computed anew.
    if (!SerialiseMemoryRecord(pool + offsets[s], length, record) ||
        LoadFixtureTypeRecord(s, record.data(), record.size()) != kFixtureLoadDone) {
      return kFixtureCacheReadFailed;
    }
  }
  return kFixtureCacheOk;
}

void DeleteStaleSlotFiles(const u8 (&oldNames)[kSlotNamesSize]) {
  for (u32 s = 0; s < kFixtureTypeSlotCount; ++s) {
    const u8* name = oldNames + s * kSlotFileNameSize;
    if (name[0] == 0) continue;
    bool kept = false;
    for (u32 n = 0; n < kFixtureTypeSlotCount; ++n) {
      // Names are compared across the slots, so a type that merely moved to another slot keeps its
      // file.
      kept = kept || SameFileName(FixtureTypeCache.names + n * kSlotFileNameSize, name);
    }
    if (!kept) DeleteTempFile(reinterpret_cast<const char*>(name));
  }
}

int LoadShowSection(const u8* data, std::size_t size) {
  g_CacheBackup = FixtureTypeCache;
  ClearSlots();
  // Null data is read as an empty section: the loop stops at once and the slots are filled from
  // the built-in library.
  ByteReader r(data, data != nullptr ? size : 0);
  u32 slot = 0;
  for (; slot < kFixtureTypeSlotCount; ++slot) {
    const u32 length = r.Read32();
    if (!r.Ok()) break;  // a section without its end word ends where its bytes end
    // Length 0 is an empty slot while more entries follow, and the end word only where
    // the section ends: an empty slot must not end the section.
    if (length == 0) {
      // Fewer than 4 bytes cannot hold another entry. The single byte that
      // SerialiseFixtureTypeCache may add for even length also ends here.
      if (r.Remaining() < 4) break;
      continue;
    }
    if (!r.Has(length) || LoadFixtureTypeRecord(slot, r.Cursor(), length) != kFixtureLoadDone) {
      // Restores the pool, offsets and names together, so a refused show leaves the previous types
      // in place.
      FixtureTypeCache = g_CacheBackup;
      return kFixtureCacheRefused;
    }
    r.Skip(length);
  }
  // A built-in type whose file name the show already uses leaves its slot empty.
  for (; slot < kFixtureTypeSlotCount; ++slot) {
    const BuiltinRecord builtin = BuiltinFixtureRecord(slot);
    LoadFixtureTypeRecord(slot, builtin.data, builtin.size);
  }
  return kFixtureCacheOk;
}

}  // namespace

u32 FixtureSlotOffset(u32 slot) {
  return slot < kFixtureTypeSlotCount ? FixtureTypeCache.offsets[slot] : 0;
}
// The offset table has one entry more than there are slots, so slot + 1 is valid for the last slot
// too.
u32 FixtureSlotLength(u32 slot) {
  if (slot >= kFixtureTypeSlotCount) return 0;
  return FixtureTypeCache.offsets[slot + 1] - FixtureTypeCache.offsets[slot];
}
bool FixtureSlotUsed(u32 slot) { return FixtureSlotLength(slot) != 0; }

u32 FixtureParameterAt(u32 slot, u32 index) {
  if (!FixtureSlotUsed(slot) || index >= TypeByte(FixtureSlotOffset(slot) + kTypeParameterCount)) {
    return kDummyParameter;
  }
  return FixtureSlotOffset(slot) + kTypeHeaderSize + index * kParamSize;
}

u32 FixtureStepAt(u32 parameter, u32 step) {
  if (step >= TypeWord(parameter + kParamStepCount)) return kDummyStep;
  // The steps offset is added to the parameter's own offset, and this holds for the dummy
  // parameter as well.
  return parameter + TypeLong(parameter + kParamStepsOffset) + step * kStepSize;
}

// Adds the bytes before `end` and keeps the low 16 bits. Callers pass the checksum's own position,
// so the header before it is covered and the rest of the record is not.
u16 FixtureTypeChecksum(const u8* record, std::size_t end) {
  u32 sum = 0;
  for (std::size_t i = 0; i < end; ++i) sum += record[i];
  return static_cast<u16>(sum);
}

u32 ClassifyFunctionCode(u8 function, u8 subIndex, u8 group) {
  const u8 family = FamilyOf(function);  // 0 POS, 1 DIM, 2 COL, 3 GOB, 4 BEAM, 5 XTRA
  u32 cls = 0;
  if (group >= 1 && group <= 5) {
    static constexpr u8 kGroupFamily[6] = {0, 0, 2, 3, 4, 5};
    static constexpr u32 kGroupClass[6] = {0, 0x10, 0x30, 0x40, 0x50, 0x60};
    // Within a group, parameters of the matching family come first, then the strays. Function 45
    // is family 2: group 2 gives class 0x30, group 3 gives 0x41, and no group gives 0x32 from the
    // branch below, after both kinds in its own group.
    cls = kGroupClass[group] + (family != kGroupFamily[group] ? 1 : 0);
  } else {
    cls = 0x12 + family * 0x10u;
  }
  // Class weighs most, then sub-index, then function, so within a class the parameters with
  // sub-index 0 come before those with 1. Function 45 in group 2 with sub-index 0 gives 0x30002D.
  return cls << 16 | u32{subIndex} << 8 | function;
}

bool IsValidTypeFileName(const char* name, std::size_t length) {
  if (length < kTypeFileNameLength) return false;
  for (u32 i = 0; i < kTypeFileNameLength; ++i) {
    const char c = name[i];
    // The dot is allowed at index 8 and nowhere else, and the other characters are letters,
    // digits, '-' or '_'. So the name has no path separator or drive colon.
    if (i == 8) {
      if (c != '.') return false;
      continue;
    }
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool ResizeFixtureTypeSlot(u32 slot, u32 size) {
  if (slot >= kFixtureTypeSlotCount) return false;
  u32* offsets = FixtureTypeCache.offsets;
  const u32 old = FixtureSlotLength(slot);
  // The room is computed as if the slot's old bytes were already free, and at 64 bits so that a
  // large size cannot wrap.
  if (offsets[kFixtureTypeSlotCount] - old + u64{size} > kFixturePoolSize) return false;
  const u32 tail = offsets[slot + 1];
  const u32 moved = offsets[kFixtureTypeSlotCount] - tail;
  // The later slots move before the offsets change, because both positions are taken from the old
  // table. Source and target can overlap, hence memmove.
  std::memmove(Pool() + offsets[slot] + size, Pool() + tail, moved);
  // If slot 2 grows from 300 to 500 bytes, the offsets from 3 on rise by 200. For a shrinking slot
  // the unsigned subtraction comes first and the result is still exact.
  for (u32 i = slot + 1; i <= kFixtureTypeSlotCount; ++i) offsets[i] = offsets[i] - old + size;
  std::memset(Pool() + offsets[kFixtureTypeSlotCount], 0,
              kFixturePoolSize - offsets[kFixtureTypeSlotCount]);
  return true;
}

int LoadFixtureTypeRecord(u32 slot, const u8* record, std::size_t length) {
  if (slot >= kFixtureTypeSlotCount || record == nullptr) return kFixtureLoadBad;
  u32 size = 0;
  // Parsing and the room check come before the copy, so a refused record leaves the slot's old
  // type untouched.
  const int parsed = ParseFixtureRecord(record, length, slot, size);
  if (parsed != kFixtureLoadDone) return parsed;
  if (!ResizeFixtureTypeSlot(slot, size)) return kFixtureLoadNoRoom;
  std::memcpy(Pool() + FixtureSlotOffset(slot), g_ScratchType, size);
  SetSlotFileName(slot);
  // Sets the in-use byte, which the copy has just cleared. The channel display is not laid out
  // again here; that is left to the caller.
  CountPatchedFixtures(false);
  return kFixtureLoadDone;
}

u32 SerialiseFixtureType(u32 slot, std::vector<u8>& out) {
  if (!FixtureSlotUsed(slot)) return 0;
  const std::size_t start = out.size();
  if (!SerialiseMemoryRecord(Pool() + FixtureSlotOffset(slot), FixtureSlotLength(slot), out)) {
    // Cuts off what was appended before the failure, so the caller's buffer is as it was.
    out.resize(start);
    return 0;
  }
  return static_cast<u32>(out.size() - start);
}

void SerialiseFixtureTypeCache(std::vector<u8>& out) {
  const std::size_t start = out.size();
  for (u32 s = 0; s < kFixtureTypeSlotCount; ++s) {
    const std::size_t at = out.size();
    out.resize(at + 4);
    // The length is known after the record is written, so its place is reserved first. It is then
    // filled in by index, because `out` may have been reallocated meanwhile.
    const u32 length = SerialiseFixtureType(s, out);
    StoreLE32(out.data() + at, length);
  }
  out.resize(out.size() + 4);  // the end word, 0
  // Brings the section to an even length: 24 empty slots and the end word make 100 bytes and need
  // no filler.
  if ((out.size() - start) % 2 != 0) out.push_back(0);
}

int LoadFixtureTypeSlotFile(u32 slot) {
  std::string path;
  // The path comes from the name of the type already in the slot, so an empty slot cannot be
  // loaded this way.
  if (!SlotFilePath(slot, path) || !WorkingFilePresent(path)) return kFixtureCacheOpenFailed;
  std::vector<u8> bytes;
  if (!ReadWholeFile(path, bytes, kMaxFixtureFileSize) || bytes.empty()) {
    return kFixtureCacheReadFailed;
  }
  return LoadFixtureTypeRecord(slot, bytes.data(), bytes.size()) == kFixtureLoadDone
             ? kFixtureCacheOk
             : kFixtureCacheReadFailed;
}

int SaveFixtureTypeSlotFile(u32 slot, bool alsoNames) {
  std::string path;
  std::vector<u8> bytes;
  if (!EnsureDosFolder("TEMP") || !SlotFilePath(slot, path) ||
      SerialiseFixtureType(slot, bytes) == 0) {
    return kFixtureCacheOpenFailed;
  }
  if (!WriteWorkingFile(path, bytes.data(), bytes.size())) return kFixtureCacheWriteFailed;
  if (alsoNames && !WriteNamesFile()) return kFixtureCacheWriteFailed;
  return kFixtureCacheOk;
}

void DeleteTempFile(const char* name) {
  std::string path;
  if (name == nullptr || !IsSafeFileName(name)) return;
  if (MapDosPath(std::string("TEMP\\") + name, path) && FileExists(path)) {
    std::remove(path.c_str());
  }
}

bool SaveFixtureTypeCacheFile() {
  // The cache file is written first: the slot files are deleted once the same types are stored in
  // it, and stay if that fails.
  if (!WriteCacheFile()) return false;
  for (u32 s = 0; s < kFixtureTypeSlotCount; ++s) {
    const u8* name = FixtureTypeCache.names + s * kSlotFileNameSize;
    if (name[0] != 0) DeleteTempFile(reinterpret_cast<const char*>(name));
  }
  DeleteTempFile("88888888.000");
  return true;
}

int LoadFixtureTypeFile(u32 slot, const char* dosName) {
  std::string path;
  std::vector<u8> bytes;
  if (slot >= kFixtureTypeSlotCount || dosName == nullptr || !MapDosPath(dosName, path) ||
      !ReadWholeFile(path, bytes, kMaxFixtureFileSize) || bytes.empty()) {
    ShowMessage(kMsgFileOperationFailed);
    return kFixtureLoadBad;
  }
  // The parser would refuse a taken name as well, but with the general result; testing here allows
  // a message of its own.
  if (bytes.size() >= kFileHeaderSize &&
      SlotWithFileName(bytes.data() + kFileFileName, slot) >= 0) {
    ShowMessage(kMsgFixtureNameTaken);
    return kFixtureLoadBad;
  }
  u8 oldName[kSlotFileNameSize];
  // Loading overwrites the names entry, so the old name is kept to find the file that may have to
  // go.
  std::memcpy(oldName, FixtureTypeCache.names + slot * kSlotFileNameSize, kSlotFileNameSize);
  const int result = LoadFixtureTypeRecord(slot, bytes.data(), bytes.size());
  if (result != kFixtureLoadDone) {
    ShowMessage(result == kFixtureLoadNoRoom ? kMsgFixtureNoRoom : kMsgFileOperationFailed);
    return result;
  }
  if (oldName[0] != 0 &&
      !SameFileName(oldName, FixtureTypeCache.names + slot * kSlotFileNameSize)) {
    DeleteTempFile(reinterpret_cast<const char*>(oldName));
  }
  // A failure to save is reported but the load still counts as done, since the type is already in
  // its slot.
  if (FixtureCacheLoaded() && SaveFixtureTypeSlotFile(slot, true) != kFixtureCacheOk) {
    ShowMessage(kMsgFileOperationFailed);
  }
  return kFixtureLoadDone;
}

// Mode 0 starts afresh from the built-in types, 1 clears the fixture patch and keeps the types, 2
// restores from the working cache file, 3 loads a show's section and 4 recomputes the derived
// state and home levels for the present types and patch. Other modes just install the dummy
// parameter.
int InitFixtureTypeCache(int mode, const u8* showData, std::size_t showSize) {
  InstallDummyParameter();
  int result = kFixtureCacheOk;
  switch (mode) {
    case 0:
      ClearSlots();
      for (u32 s = 0; s < kFixtureTypeSlotCount; ++s) {
        const BuiltinRecord builtin = BuiltinFixtureRecord(s);
        if (LoadFixtureTypeRecord(s, builtin.data, builtin.size) != kFixtureLoadDone) {
          return kFixtureCacheReadFailed;
        }
      }
      FixtureTypeCache.loaded = true;
      // The result is kept until the end, so the patch is set up in full even when the working
      // files could not be written.
      result = WriteWorkingFiles();
      ClearFixturePatch();
      CountPatchedFixtures(true);
      BuildFixtureShapeMap();
      for (u32 f = 0; f < kFixtureCount; ++f) SetFixtureHomeLevels(f);
      std::memset(FixtureTypeCache.screenTable, 0, kFixtureTypeSlotCount);
      return result;
    case 1:
      ClearFixturePatch();
      CountPatchedFixtures(true);
      BuildFixtureShapeMap();
      return kFixtureCacheOk;
    case 2: {
      result = ReadCacheFileIntoSlots();
      if (result != kFixtureCacheOk) return result;
      FixtureTypeCache.loaded = true;
      // The slot files are written out and then read back through the full checks below, so the
      // mode succeeds when the written files load again.
      result = WriteWorkingFiles();
      if (result != kFixtureCacheOk) return result;
      std::string path;
      std::vector<u8> names;
      if (!MapWorkingFile(kSlotNamesFile, path) || !WorkingFilePresent(path)) {
        return kFixtureCacheOpenFailed;
      }
      if (!ReadWholeFile(path, names, kSlotNamesSize) || names.size() < kSlotNamesSize) {
        return kFixtureCacheReadFailed;
      }
      for (u32 s = 0; s < kFixtureTypeSlotCount; ++s) {
        if (!FixtureSlotUsed(s)) continue;
        result = LoadFixtureTypeSlotFile(s);
        if (result != kFixtureCacheOk) return result;
      }
      CountPatchedFixtures(true);
      BuildFixtureShapeMap();
      return kFixtureCacheOk;
    }
    case 3: {
      // Taken before the load replaces the names, so that files of types no longer present can be
      // found and deleted.
      u8 oldNames[kSlotNamesSize];
      std::memcpy(oldNames, FixtureTypeCache.names, kSlotNamesSize);
      if (LoadShowSection(showData, showSize) != kFixtureCacheOk) return kFixtureCacheRefused;
      FixtureTypeCache.loaded = true;
      DeleteStaleSlotFiles(oldNames);
      result = WriteWorkingFiles();
      // The show's types can have other footprints than the old ones, so fixtures that no longer
      // fit are dropped before the count and the shape map are made.
      UnpatchFixturesBeyondOutputs();
      CountPatchedFixtures(true);
      BuildFixtureShapeMap();
      return result;
    }
    case 4:
      CountPatchedFixtures(true);
      BuildFixtureShapeMap();
      for (u32 f = 0; f < kFixtureCount; ++f) {
        if (FixtureSlotOf(f) < kFixtureTypeSlotCount) SetFixtureHomeLevels(f);
      }
      std::memset(FixtureTypeCache.screenTable, 0, kFixtureTypeSlotCount);
      return kFixtureCacheOk;
    default:
      return kFixtureCacheOk;
  }
}

bool FixtureCacheLoaded() { return FixtureTypeCache.loaded; }

// Holds the last recorded failure. A later success does not clear it, so it is meaningful right
// after a failed step.
const std::string& FixtureCacheProblem() { return g_FileProblem; }

void ResetFixtureTypeCache() {
  g_FileProblem.clear();
  ClearSlots();
  std::memset(FixtureTypeCache.store, 0, kFixtureStoreSize);
  std::memset(FixtureTypeCache.screenTable, 0, kFixtureTypeSlotCount);
  FixtureTypeCache.loaded = false;
  // The whole store was wiped above, including the dummy parameter, so it has to be installed
  // again.
  InstallDummyParameter();
  ResetFixturePatchState();
}

}  // namespace zn
