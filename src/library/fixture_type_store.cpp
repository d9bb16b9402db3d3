// The fixture type editor's commit checks and the store of its buffer into a cache slot,
// with the re-patch of every fixture of the type (fixture_type_editor.h).
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/engine_calls.h"
#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/message_numbers.h"
#include "core/patch_table.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/patch.h"
#include "library/fixture_type_editor.h"
#include "ui/messages.h"

namespace zn {

namespace {

FixtureEditBufferState& B() { return FixtureEditBuffer; }

constexpr i16 kDefinitionView = 2;
constexpr i16 kStepsView = 3;

FixtureEditError Error(u16 message, i16 view, i16 parameter, i16 row, i16 column) {
  return FixtureEditError{message, view, parameter, row, column};
}
FixtureEditError DefinitionError(u16 message, i16 row, i16 column) {
  return Error(message, kDefinitionView, 0, row, column);
}

bool Named(const char* name) { return name[0] != 0; }

// Moves the named entries of list[0..limit) together in their order, clears the rest of
// list[0..size) and gives the count.
template <typename T>
u32 Compact(T* list, u32 limit, u32 size) {
  u32 count = 0;
  for (u32 i = 0; i < limit; ++i) {
    if (Named(list[i].name)) list[count++] = list[i];
  }
  for (u32 i = count; i < size; ++i) list[i] = T{};
  return count;
}

bool SameFileName(const char* a, const char* b) {
  for (u32 i = 0; i < kTypeFileNameLength; ++i) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

bool FileNameOfOtherSlot(u8 slot, const char* name) {
  for (u8 s = 0; s < kFixtureTypeSlotCount; ++s) {
    if (s == slot || !FixtureSlotUsed(s)) continue;
    char other[kTypeFileNameLength];
    for (u32 i = 0; i < kTypeFileNameLength; ++i) {
      other[i] = static_cast<char>(TypeByte(FixtureSlotOffset(s) + kTypeFileName + i));
    }
    if (SameFileName(other, name)) return true;
  }
  return false;
}

// The shared palette lists: 1 the shutter entries (20, 21, 22), 2 the colours (47, 50), 3
// the gobos (60); 0 for a code without palettes.
u8 PaletteList(u8 function) {
  switch (function) {
    case 20:
    case 21:
    case 22:
      return 1;
    case 47:
    case 50:
      return 2;
    case 60:
      return 3;
    default:
      return 0;
  }
}

// Step 3 of the commit: the named controls together, sorted by level, each kind once.
FixtureEditError CheckControls() {
  FixtureEditBufferState& b = B();
  if (b.controlChannel == kOffsetNone) return {};
  b.controlCount = static_cast<u8>(Compact(b.controls, kMaxControls, kMaxControls));
  std::stable_sort(
      b.controls, b.controls + b.controlCount,
      [](const FixtureEditControl& x, const FixtureEditControl& y) { return x.level < y.level; });
  for (u8 i = 0; i < b.controlCount; ++i) {
    if (b.controls[i].kind == kControlKindNone) continue;
    for (u8 j = 0; j < i; ++j) {
      if (b.controls[j].kind == b.controls[i].kind) {
        return Error(kMsgBadStepDefinition, kStepsView, kEditControlsRow, i, kStepColumnFlag);
      }
    }
  }
  return {};
}

// The channel checks of a named parameter against itself and the named ones before it.
FixtureEditError CheckChannels(i16 k) {
  const FixtureEditParameter& p = B().parameters[k];
  if (p.coarse == kOffsetNone) return DefinitionError(kMsgNameOrChannelMissing, k, kEditColumnCh);
  const bool external = p.function == kFunctionDimmer && p.coarse == kOffsetAllChannels;
  const auto taken = [](u8 offset, const FixtureEditParameter& q) {
    const bool qExternal = q.function == kFunctionDimmer && q.coarse == kOffsetAllChannels;
    return (!qExternal && q.coarse == offset) || (offset != kOffsetNone && q.fine == offset);
  };
  for (i16 j = 0; j < k; ++j) {
    const FixtureEditParameter& q = B().parameters[j];
    if (Named(q.name) && !external && taken(p.coarse, q)) {
      return DefinitionError(kMsgChannelUsedTwice, k, kEditColumnCh);
    }
  }
  if (p.fine != kOffsetNone) {
    bool used = !external && p.fine == p.coarse;
    for (i16 j = 0; j < k && !used; ++j) {
      const FixtureEditParameter& q = B().parameters[j];
      used = Named(q.name) && taken(p.fine, q);
    }
    if (used) return DefinitionError(kMsgChannelUsedTwice, k, kEditColumnFn);
  }
  if (p.function == kFunctionDimmer) {
    for (i16 j = 0; j < k; ++j) {
      const FixtureEditParameter& q = B().parameters[j];
      if (Named(q.name) && q.function == kFunctionDimmer) {
        return DefinitionError(kMsgNameOrChannelMissing, k, kEditColumnNum);
      }
    }
  }
  return {};
}

// The steps of a named parameter: together, counted, sorted, in order; in mode 0 also each
// palette entry within the list and used once in the whole type (`used` per list).
FixtureEditError CheckSteps(i16 k, u8 mode, bool (&used)[4][16]) {
  FixtureEditParameter& p = B().parameters[k];
  p.stepCount = static_cast<u16>(Compact(p.steps, FixtureStepLimit(p), kMaxSteps));
  const u16 count = p.stepCount;
  std::stable_sort(
      p.steps, p.steps + count,
      [](const FixtureEditStep& x, const FixtureEditStep& y) { return x.minimum < y.minimum; });
  if (count > 0) p.steps[count - 1].flag = 0;
  for (u16 i = 0; i < count; ++i) {
    const FixtureEditStep& s = p.steps[i];
    if (s.minimum > s.maximum || (i + 1 < count && s.maximum >= p.steps[i + 1].minimum)) {
      return Error(kMsgBadStepDefinition, kStepsView, k, static_cast<i16>(i), kStepColumnMaximum);
    }
  }
  if (mode != 0) return {};
  // A Dimmer needs a step: a type file without one is never loaded again.
  if (p.function == kFunctionDimmer && count == 0) {
    return Error(kMsgBadStepDefinition, kStepsView, k, 0, kStepColumnName);
  }
  const u8 list = PaletteList(p.function);
  const u8 limit = FixturePaletteLimit(p.function);
  for (u16 i = 0; i < count; ++i) {
    FixtureEditStep& s = p.steps[i];
    if (list == 0) {
      s.palette = kNoPaletteCode;
      continue;
    }
    if (s.palette == kNoPaletteCode) continue;
    if (s.palette >= limit || used[list][s.palette]) {
      return Error(kMsgBadStepDefinition, kStepsView, k, static_cast<i16>(i), kStepColumnPalette);
    }
    used[list][s.palette] = true;
  }
  return {};
}

// Step 5 of the commit: the named parameters together, sorted by coarse channel, derived
// data; X and Y with steps only together.
FixtureEditError CheckParameterSet() {
  FixtureEditBufferState& b = B();
  b.parameterCount = static_cast<u8>(Compact(b.parameters, kMaxParameters, kMaxParameters + 1));
  std::stable_sort(b.parameters, b.parameters + b.parameterCount,
                   [](const FixtureEditParameter& x, const FixtureEditParameter& y) {
                     return x.coarse < y.coarse;
                   });
  RecomputeFixtureEditDerived(b);
  const u8 x = b.derived[1];
  const u8 y = b.derived[2];
  if ((x == kMaxParameters) != (y == kMaxParameters)) {
    return DefinitionError(kMsgXYTogether, x != kMaxParameters ? x : y, kEditColumnNum);
  }
  // A type needs a channel, and room for its parameters among a fixture's 64 attributes
  // (the Dimmer and the first X and Y have theirs, 0..2): the cache refuses the record else.
  if (b.footprint == 0) return DefinitionError(kMsgNameOrChannelMissing, 0, kEditColumnCh);
  u32 attributes = 3;
  bool controlShared = b.controlChannel >= kOffsetAllChannels;
  for (u8 k = 0; k < b.parameterCount; ++k) {
    const FixtureEditParameter& p = b.parameters[k];
    const bool fixed = p.subIndex == 0 && (p.function == kFunctionX || p.function == kFunctionY ||
                                           p.function == kFunctionDimmer);
    if (!fixed && ++attributes > kFixtureAttributes) {
      return DefinitionError(kMsgValueNotAllowed, k, kEditColumnNum);
    }
    controlShared = controlShared || p.coarse == b.controlChannel || p.fine == b.controlChannel;
  }
  // A control channel of its own takes one more.
  if (!controlShared && attributes + 1 > kFixtureAttributes) {
    return DefinitionError(kMsgValueNotAllowed, kEditControlRow, kEditColumnCh);
  }
  return {};
}

void PutText(u8* to, const char* text, u32 size) {
  std::memset(to, 0, size);
  for (u32 i = 0; i < size && text[i] != 0; ++i) to[i] = static_cast<u8>(text[i]);
}

// The buffer as a record in memory form: header, parameter heads, controls, then the steps
// of each parameter in order (the layout the cache loads records into).
void WriteRecord(std::vector<u8>& record) {
  const FixtureEditBufferState& b = B();
  u8* t = record.data();
  PutText(t + kTypeName, b.name, kTypeNameSize - 1);
  PutText(t + kTypeFileName, b.fileName, kTypeFileNameLength);
  PutText(t + kTypeComment, b.comment, kTypeCommentSize);
  StoreLE16(t + kTypePanDegrees, b.pan);
  StoreLE16(t + kTypeTiltDegrees, b.tilt);
  t[kTypeManufacturer] = b.manufacturer;
  t[kTypeModel] = b.model;
  t[kTypeFootprint] = b.footprint;
  t[kTypeMount] = b.kind;
  t[kTypeControlOffset] = b.controlChannel;
  t[kTypeControlHome] = b.controlHome;
  t[kTypeControlCount] = b.controlCount;
  t[kTypeParameterCount] = b.parameterCount;
  const u32 controlsAt = kTypeHeaderSize + b.parameterCount * kParamSize;
  StoreLE32(t + kTypeControlsOffset, controlsAt);
  for (u32 i = 0; i < b.controlCount; ++i) {
    u8* c = t + controlsAt + i * kControlSize;
    const FixtureEditControl& e = b.controls[i];
    PutText(c + kControlName, e.name, kFileControlNameSize);
    c[kControlValue] = e.level;
    c[kControlTime] = e.time;
    c[kControlCode] = e.kind;
  }
  u32 stepsAt = controlsAt + b.controlCount * kControlSize;
  for (u32 k = 0; k < b.parameterCount; ++k) {
    const u32 at = kTypeHeaderSize + k * kParamSize;
    u8* p = t + at;
    const FixtureEditParameter& e = b.parameters[k];
    PutText(p + kParamName, e.name, kParamNameSize);
    StoreLE16(p + kParamHome, e.home);
    p[kParamFunction] = e.function;
    p[kParamSubIndex] = e.subIndex;
    p[kParamCoarseOffset] = e.coarse;
    p[kParamFineOffset] = e.fine;
    p[kParamInvert] = e.invert;
    p[kParamGroup] = e.family;
    p[kParamFade] = e.fade;
    StoreLE16(p + kParamStepCount, e.stepCount);
    StoreLE32(p + kParamStepsOffset, stepsAt - at);
    for (u32 i = 0; i < e.stepCount; ++i) {
      u8* s = t + stepsAt + i * kStepSize;
      const FixtureEditStep& step = e.steps[i];
      PutText(s + kStepName, step.name, kFileStepNameSize);
      StoreLE16(s + kStepMinimum, step.minimum);
      StoreLE16(s + kStepMaximum, step.maximum);
      s[kStepStop] = step.flag;
      s[kStepPaletteCode] = step.palette;
    }
    stepsAt += e.stepCount * kStepSize;
  }
}

u16 OutputFeeding(u32 fixture, u32 byte) {
  u16 target = 0;
  return FixtureByteTarget(fixture, byte, target) ? FindPatchedOutput(target, 0) : kPatchUnpatched;
}

bool IsScroller(u8 slot) {
  return FixtureSlotUsed(slot) &&
         (TypeByte(FixtureSlotOffset(slot) + kTypeFlags) & kTypeFlagScroller) != 0;
}

// The colour wheel's step count of a scroller type; -1 for another type.
i32 WheelSteps(u8 slot) {
  return IsScroller(slot) ? TypeWord(FindScrollParameter(slot) + kParamStepCount) : -1;
}

}  // namespace

FixtureEditError CheckFixtureEdit(u8 slot, u8 mode) {
  FixtureEditBufferState& b = B();
  if (mode == 0) {
    if (!Named(b.name))
      return DefinitionError(kMsgNameOrChannelMissing, kEditNameRow, kEditColumnName);
    if (FileNameOfOtherSlot(slot, b.fileName)) {
      return DefinitionError(kMsgNameUsedBySlot, kEditFileRow, kEditColumnFile);
    }
    if (b.controlChannel == kOffsetNone) {
      b.controlCount = 0;
      b.controlHome = 0;
      for (FixtureEditControl& c : b.controls) c = FixtureEditControl{};
    }
  }
  if (const FixtureEditError e = CheckControls(); e.message != 0) return e;
  bool used[4][16] = {};
  for (i16 k = 0; k < kMaxParameters; ++k) {
    if (!Named(b.parameters[k].name)) continue;
    if (mode == 0) {
      if (const FixtureEditError e = CheckChannels(k); e.message != 0) return e;
    }
    if (const FixtureEditError e = CheckSteps(k, mode, used); e.message != 0) return e;
  }
  if (mode == 0) return CheckParameterSet();
  return {};
}

int RebuildFixtureEditData(u8 slot) {
  if (slot >= kFixtureTypeSlotCount) return kMsgFixtureNoRoom;
  const u32 size = FixtureEditRecordSize();
  const u32 others = FixtureTypeCache.offsets[kFixtureTypeSlotCount] - FixtureSlotLength(slot);
  if (size > kFixturePoolSize - others) return kMsgFixtureNoRoom;
  std::vector<u8> record(size, 0);
  WriteRecord(record);
  if (!DeriveChannelOrder(record.data())) return kMsgFixtureNoRoom;
  if (FixtureSlotUsed(slot))
    record[kTypeScreenByte] = TypeByte(FixtureSlotOffset(slot) + kTypeScreenByte);
  if (!ResizeFixtureTypeSlot(slot, size)) return kMsgFixtureNoRoom;
  std::memcpy(FixtureTypeCache.store + FixtureSlotOffset(slot), record.data(), size);
  CountPatchedFixtures(true);
  return 0;
}

u16 StoreFixtureEdit(u8 slot) {
  if (slot >= kFixtureTypeSlotCount) return kMsgFixtureNoRoom;
  // 1. What the fixtures of the type were patched by.
  const u8 oldFootprint =
      FixtureSlotUsed(slot) ? TypeByte(FixtureSlotOffset(slot) + kTypeFootprint) : 0;
  const u8 oldLast = LastChannelSlot(slot);
  const bool oldExternal = HasExternalDimmer(slot);
  const i32 oldWheel = WheelSteps(slot);
  char oldName[kSlotFileNameSize] = {};
  std::memcpy(oldName, FixtureTypeCache.names + slot * kSlotFileNameSize, kSlotFileNameSize - 1);
  // 2. The record.
  if (RebuildFixtureEditData(slot) != 0) return kMsgFixtureNoRoom;
  // 3. Its working file.
  if (oldName[0] != 0) DeleteTempFile(oldName);
  SetSlotFileName(slot);
  if (SaveFixtureTypeSlotFile(slot, true) != kFixtureCacheOk) ShowMessage(kMsgCannotWrite);
  Store8(kFixtureTypeModifiedOffset + slot, 1);
  // 4. Every fixture of the type patched again where its footprint still fits.
  const u8 newFootprint = TypeByte(FixtureSlotOffset(slot) + kTypeFootprint);
  const bool newExternal = HasExternalDimmer(slot);
  for (u32 f = 0; f < kFixtureCount; ++f) {
    if (FixtureSlotOf(f) != slot) continue;
    const u16 last = OutputFeeding(f, oldLast);
    const u16 dimmer = oldExternal ? OutputFeeding(f, 1) : kPatchUnpatched;
    UnpatchFixtureOutputs(f, 0);
    if (newFootprint <= oldFootprint) {
      if (last != kPatchUnpatched && last + 1u >= oldFootprint) {
        PatchFixtureOutputs(f, last + 1u - oldFootprint, 2);
      }
      if (oldExternal && newExternal && dimmer != kPatchUnpatched)
        PatchFixtureOutputs(f, dimmer, 1);
    }
    SetFixtureHomeLevels(f);
  }
  // 5. A scroller whose wheel has other steps: each fixture takes the type's frame table.
  if (IsScroller(slot) && WheelSteps(slot) != oldWheel) {
    for (u32 f = 0; f < kFixtureCount; ++f) {
      if (FixtureSlotOf(f) == slot) ResetFixtureFrames(f);
    }
  }
  // 6. The shape map and the playbacks that hold cues or groups.
  BuildFixtureShapeMap();
  RefreshMastersForCue(0, true);
  RefreshCrossfadersForCue(0, true);
  RefreshMastersForGroup(0, true);
  return 0;
}

}  // namespace zn
