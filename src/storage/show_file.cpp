/*
 * Turns the show held in the arena into one byte image, packs it and writes it to disk.
 * SerializeShow lays down the plain header and then runs the section writers one after another on
 * a single ImageWriter, whose state is looked at once, at the end. The order of those calls is the
 * file format itself: the loader walks the sections in the same order and finds them by position.
 * PackShowFile runs SerializeShow into ShowFileBuffer and packs the body behind the image in the
 * same buffer, and SaveShowFile puts the result on the drive and only then drops the modified
 * mark.
 */
#include "storage/show_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/cues.h"
#include "core/effects.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/groups.h"
#include "core/heap.h"
#include "core/key_leds.h"
#include "core/level_lists.h"
#include "core/macros.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/palettes.h"
#include "core/patch_table.h"
#include "core/settings.h"
#include "engine/crossfaders.h"
#include "engine/engine_init.h"
#include "engine/masters.h"
#include "engine/time_code.h"
#include "library/library_services.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "storage/block_codec.h"
#include "storage/show_sections.h"
#include "storage/show_statistics.h"
#include "storage/storage_services.h"
#include "ui/messages.h"

namespace zn {

// Saving and loading share this one buffer, so the pointer PackShowFile hands out holds good only
// until the next PackShowFile or LoadShowFile call.
u8 ShowFileBuffer[kShowFileBufferSize] = {};

// The setup section in file order (the places of the format's setup table).
const SetupField kSetupFields[kSetupFieldCount] = {
    {kSetupWord, kDefaultOutTimeOffset, 0},           // 1 CueDefaultOutTime
    {kSetupWord, kDefaultInTimeOffset, 0},            // 2 CueDefaultInTime
    {kSetupWord, kDefaultWaitTimeOffset, 0},          // 3 CueDefaultDelay
    {kSetupRaw, kTimingProfilesOffset, kTimingProfileCount * kTimingProfileSize},  // 4
    {kSetupByte, kDefaultTimingOffset, 0},            // 5 DefaultTiming
    {kSetupWord, kGroupSettingOffset, 0},             // 6 ChannelTime
    {kSetupByte, kSettingGmMode, 0},                  // 7
    {kSetupByte, kSettingBlackoutDisabled, 0},        // 8 BlackoutSmSxDisabled
    {kSetupWord, kSettingChannelsUnderGm, 0},         // 9
    {kSetupWord, kSettingBeepFrequency, 0},           // 10
    {kSetupByte, kSettingLanguage, 0},                // 11
    {kSetupByte, kSettingKeyLedTable + kKeyLedLed35Byte, 0},  // 12
    {kSetupConstant, 50, 0},                          // 13
    {kSetupByte, kOptionFlashLevel, 0},               // 14
    {kSetupByte, kOptionSoloOffX, 0},                 // 15
    {kSetupWord, kLevelStepOffset, 0},                // 16
    {kSetupWord, kTouchOrderTailOffset, 0},           // 17 GoBackTime
    {kSetupByte, kInitQlistXOffset, 0},               // 18
    {kSetupByte, kInitQlistMOffset, 0},               // 19
    {kSetupByte, kSettingExtInputsEnabled, 0},        // 20
    {kSetupByte, kSettingSoundInputEnabled, 0},       // 21
    {kSetupWord, kSettingExt1Binding, 0},             // 22-33
    {kSetupWord, kSettingExt2Binding, 0},
    {kSetupWord, kSettingBassBinding, 0},
    {kSetupWord, kSettingMediumBinding, 0},
    {kSetupWord, kSettingTrebleBinding, 0},
    {kSetupWord, kSettingExt1SecondBinding, 0},
    {kSetupWord, kSettingExt2SecondBinding, 0},
    {kSetupWord, kSettingBassSecondBinding, 0},
    {kSetupWord, kSettingMediumSecondBinding, 0},
    {kSetupWord, kSettingTrebleSecondBinding, 0},
    {kSetupWord, kSettingExt3Binding, 0},
    {kSetupWord, kSettingExt3SecondBinding, 0},
    {kSetupByte, kSettingBassSensibility, 0},         // 34-36
    {kSetupByte, kSettingMediumSensibility, 0},
    {kSetupByte, kSettingTrebleSensibility, 0},
    {kSetupByte, kSettingDmxInStatus, 0},             // 37
    {kSetupWord, kSettingDmxInPermitted, 0},          // 38
    {kSetupByte, kSettingDmxInMode, 0},               // 39
    {kSetupByte, kSettingDmxInConvert, 0},            // 40
    {kSetupByte, kSmModeOffset, 0},                   // 41 SmSource
    {kSetupWord, kSettingEditorTime, 0},              // 42
    {kSetupWord, kSettingDmxUpdateModes, 0},          // 43
    {kSetupByte, kSettingDmxBreak, 0},                // 44
    {kSetupByte, kSettingDmxMarkAfterBreak, 0},       // 45
    {kSetupByte, kSettingSavedByte, 0},               // 46
    {kSetupRaw, kSettingChannelRowsOrder, 4},         // 47
    {kSetupByte, kSettingAuxFixtureMonitors, 0},      // 48
    {kSetupByte, kSettingFreeMonitors, 0},            // 49
    {kSetupLong, kSettingSecurityCode, 0},            // 50
    {kSetupByte, kSettingRemoteKind, 0},              // 51 RemoteMode
    {kSetupByte, kSettingRemoteId, 0},                // 52
    {kSetupConstant, 0, 0},                           // 53
    {kSetupByte, kSettingAutoScroll, 0},              // 54
    {kSetupWord, kSettingPowerUpMacro, 0},            // 55
    {kSetupByte, kOptionFaderDownMode, 0},            // 56 ReturnTrack
    {kSetupByte, kSxDisabledOffset, 0},               // 57
    {kSetupByte, kSettingDiplessMode, 0},             // 58
    {kSetupWord, kFirstMasterGroupOffset, 0},         // 59 LoadGroupNumber
    {kSetupByte, kSettingShapeBase, 0},               // 60
    {kSetupByte, kSettingVirtualDimmer, 0},           // 61
    {kSetupByte, kSettingLibraryRecordMode, 0},       // 62
    {kSetupByte, kSettingOnlyStoredChannels, 0},      // 63
    {kSetupWord, kSettingAutosavePeriod, 0},          // 64
};

namespace {

constexpr u32 kNetworkModeOffset = 0x5be;
constexpr u32 kNetNumberOffset = 0x5bf;
constexpr u32 kNetworkSettingOffset = 0x7a2;
constexpr u32 kDevicePortOffset = kDeviceOptionsOffset;
// These flags lie right behind the two port bytes that WriteDevices stores; they stay out of the
// file and SerializeShow clears them once the image is complete.
constexpr u32 kDeviceModifiedOffset = kDeviceOptionsOffset + 2;
constexpr u32 kDeviceModifiedSize = 6;
// The fixture section states its row length in 16-bit words, so kFixtureRowSize has to stay even
// for this division to be exact.
constexpr u16 kFixtureRowWords = kFixtureRowSize / 2;

// The first byte decides the form. A text of size n takes n + 2 bytes, with whatever lies behind
// its zero, and an empty one takes 2. A reader can tell them apart by the first word, which is
// nonzero whenever the first character is.
void WriteText(ImageWriter& w, u32 field, u32 size) {
  if (Load8(field) == 0) {
    w.W16(0);
    return;
  }
  w.Bytes(g_Arena + field, size);
  w.W16(0);
}

// A stored level list through its end mark, read inside its block; a ranged list's runs
// take six bytes, every other entry four. A list that lacks its end mark gets one.
void WriteLevelList(ImageWriter& w, BlockHandle list, bool ranged) {
  // The block's own size bounds the scan, so a list of no bytes falls straight through and is
  // written as a lone end mark.
  const LevelListRef ref = ListOfHandle(list);
  u32 at = 0;
  while (at + 2 <= ref.bytes) {
    const u16 index = Load16(ref.offset + at);
    if (index == kListEnd) break;
    const u32 size = ranged && (index & kListRunBit) != 0 ? 6 : 4;
    // An entry that would cross the block's end is left out whole. In a 10-byte block holding a
    // run at 0 and another at 6, the second would end at 12, so the copy stops at 6.
    if (at + size > ref.bytes) break;
    at += size;
  }
  // `at` stops in front of the end mark, so the mark is written separately whether the block had
  // one or not.
  w.Bytes(g_Arena + ref.offset, at);
  w.W16(kListEnd);
}

// A missing or empty list becomes a zero word, which CopyShapeList in the loader reads as a list
// of no shapes. Otherwise the stored block already has the file's form and goes out unchanged.
void WriteShapeList(ImageWriter& w, BlockHandle list) {
  const u32 bytes = list != 0 ? ShapeListBytes(list) : 0;
  if (bytes == 0) {
    w.W16(0);
    return;
  }
  w.Bytes(g_Arena + BlockAddress(list), bytes);
}

// Fixed-size steps through the step whose leading word is `end`, inside the block.
void WriteStepList(ImageWriter& w, BlockHandle list, u32 stepSize, u16 end) {
  // The size test comes before the read of the leading word, so only a step that fits whole is
  // looked at. With steps of 4 bytes in a 10-byte block without an end mark, `at` runs 0, 4, 8 and
  // stops there.
  const LevelListRef ref = ListOfHandle(list);
  u32 at = 0;
  while (at + stepSize <= ref.bytes && Load16(ref.offset + at) != end) at += stepSize;
  w.Bytes(g_Arena + ref.offset, at);
  w.W16(end);
}

// Calls `record` with the arena offset of each record in table order. The count is read once
// before the loop, so the callback must not add or delete records of this table. A table whose
// handle is 0 is skipped before its count is asked for.
template <typename Record>
void ForEachRecord(u32 table, Record record) {
  if (TableHandle(table) == 0) return;
  const u32 count = TableCount(table);
  for (u32 i = 0; i < count; ++i) record(RecordAt(table, i));
}

void WriteTag(ImageWriter& w, u16 tag) {
  w.W16(tag);
  w.W16(0);
}

// The count must match the records that follow, as nothing else tells a reader where the section
// stops; hence the same handle test here as in ForEachRecord. Only DIM palettes carry a channel
// list, and it goes before the attribute list.
void WritePalettes(ImageWriter& w, u16 tag, u32 table, bool dim) {
  WriteTag(w, tag);
  w.W16(TableHandle(table) != 0 ? TableCount(table) : 0);
  ForEachRecord(table, [&](u32 p) {
    w.W16(RecordKey(p));
    WriteText(w, p + kPaletteTextField, kPaletteTextSize);
    if (dim) WriteLevelList(w, Load32(p + kPaletteChannelListField), true);
    WriteLevelList(w, Load32(p + kPaletteAttributeListField), false);
  });
}

void WriteShapes(ImageWriter& w) {
  WriteTag(w, kSectionShapes);
  const u32 table = kShapeTableOffset;
  const u32 count = TableHandle(table) != 0 ? TableCount(table) : 0;
  const u32 builtins = Load16(kBuiltinShapeCountOffset);
  // The built-in shapes are the first records of the table and are not stored. With 20 built in
  // and 23 records the count is 3 and the loop starts at index 20; the comparison keeps the
  // unsigned difference from wrapping when there are fewer records than built-ins.
  w.W16(static_cast<u16>(count > builtins ? count - builtins : 0));
  for (u32 i = builtins; i < count; ++i) {
    const u32 shape = RecordAt(table, i);
    w.W16(RecordKey(shape));
    WriteText(w, shape + kShapeTextField, kShapeTextSize);
    const LevelListRef layers = ListOfHandle(Load32(shape + kShapeLayersField));
    u32 n = layers.bytes >= 2 ? Load16(layers.offset) : 0;  // never more than the block holds
    // If the block is too small for the count it states, the count drops to the whole layers that
    // fit behind the leading count word.
    if (layers.bytes < ShapeLayerBlockSize(n)) n = layers.bytes >= 2 ? (layers.bytes - 2) / kShapeLayerSize : 0;
    w.W16(static_cast<u16>(n));
    // The 2 steps over the stored count word, since the checked count has just been written in its
    // place.
    w.Bytes(g_Arena + layers.offset + 2, n * kShapeLayerSize);
  }
}

// Writes each cue as its number, text, eleven words, three lists and then its parts.
// ShowWalk::Cues reads the same fields by position, so a field added or moved here needs a version
// test there.
void WriteCues(ImageWriter& w) {
  WriteTag(w, kSectionCues);
  w.W16(TableCount(kCueTableOffset));
  ForEachRecord(kCueTableOffset, [&](u32 cue) {
    w.W16(RecordKey(cue));
    WriteText(w, cue + kCueTextField, kCueTextSize);
    for (u32 field : {kCueOutTimeField, kCueInTimeField, kCueWaitField, kCueOutDelayField,
                      kCueInDelayField}) {
      w.W16(Load16(cue + field));
    }
    // Byte fields are widened to words, so the eleven fields can be read as one run of 16-bit
    // values.
    w.W16(Load8(cue + kCueTimingField));
    w.W16(Load8(cue + kCueShapeBaseField));
    for (u32 field : {kCueJumpField, kCueLoopField, kCueCommandField, kCueCommandNumberField}) {
      w.W16(Load16(cue + field));
    }
    WriteLevelList(w, Load32(cue + kCueChannelListField), true);
    WriteLevelList(w, Load32(cue + kCueAttributeListField), false);
    WriteShapeList(w, Load32(cue + kCueShapeListField));
    // The part table is an array of kCuePartSize records closed by an end word. The loop also
    // stops at the block's end, so a table without its end word is still read only within its
    // block.
    const LevelListRef parts = ListOfHandle(Load32(cue + kCuePartTableField));
    for (u32 at = 0; at + kCuePartSize <= parts.bytes; at += kCuePartSize) {
      const u32 part = parts.offset + at;
      if (Load16(part) == kCuePartEnd) break;
      w.W16(Load16(part));
      w.W16(Load16(part + kCuePartWordField));
      w.W16(Load16(part + kCuePartTimeField));
      w.W16(Load16(part + kCuePartDelayField));
      WriteLevelList(w, Load32(part + kCuePartChannelListField), true);
      WriteLevelList(w, Load32(part + kCuePartAttributeListField), false);
      WriteShapeList(w, Load32(part + kCuePartShapeListField));
    }
    // The end word is what closes the parts in the file, which carries no part count. It is
    // written for a cue without parts too.
    w.W16(kCuePartEnd);
  });
}

// Groups follow the cue layout with fewer fields: three times and two widened bytes, then the
// channel, attribute and shape lists in that order.
void WriteGroups(ImageWriter& w) {
  WriteTag(w, kSectionGroups);
  w.W16(TableCount(kGroupTableOffset));
  ForEachRecord(kGroupTableOffset, [&](u32 g) {
    w.W16(RecordKey(g));
    WriteText(w, g + kGroupTextField, kGroupTextSize);
    w.W16(Load16(g + kGroupOutTimeField));
    w.W16(Load16(g + kGroupInTimeField));
    w.W16(Load16(g + kGroupWaitField));
    w.W16(Load8(g + kGroupTimingField));
    w.W16(Load8(g + kGroupShapeBaseField));
    WriteLevelList(w, Load32(g + kGroupChannelListField), true);
    WriteLevelList(w, Load32(g + kGroupAttributeListField), false);
    WriteShapeList(w, Load32(g + kGroupShapeListField));
  });
}

void WriteEffects(ImageWriter& w) {
  WriteTag(w, kSectionEffects);
  w.W16(TableCount(kEffectTableOffset));
  ForEachRecord(kEffectTableOffset, [&](u32 e) {
    w.W16(RecordKey(e));
    WriteText(w, e + kEffectTextField, kEffectTextSize);
    for (u32 field : {kEffectModeField, kEffectStepTimeField, kEffectTimeField,
                      kEffectInOutTimeField, kEffectCueField, kEffectStepCountField}) {
      w.W16(Load16(e + field));
    }
    // An effect's steps are single words, hence the step size of 2. The step count written just
    // before is not needed to find the end; the loader compares it with the steps it keeps to see
    // whether the effect's time must be worked out again.
    WriteStepList(w, Load32(e + kEffectStepsField), 2, kEffectStepsEnd);
  });
}

// The masks, the present master entries and the two crossfader entries of a page image.
void WritePageEntries(ImageWriter& w, const u8* page) {
  const u32 masters = MasterCount();
  u16 masks[3] = {0, 0, 0};
  for (u32 m = 0; m < masters; ++m) {
    // A master is present when the first word of its entry, the kind, is nonzero. The bits run
    // from the top down: master 0 sets 0x8000 in the first mask and master 17 sets 0x4000 in the
    // second. Three masks have room for 48 masters, so MasterCount() must not exceed that.
    if (LoadLE16(page + PageMasterEntry(m)) != 0) masks[m / 16] |= 1u << (15 - m % 16);
  }
  for (u16 mask : masks) w.W16(mask);
  for (u32 m = 0; m < masters; ++m) {
    // This must use the same test as the mask loop, because a reader takes exactly one entry for
    // each bit set.
    if (LoadLE16(page + PageMasterEntry(m)) != 0) w.Bytes(page + PageMasterEntry(m), kPageEntrySize);
  }
  // The crossfader entries have no mask bits and are written even when empty, so their number in
  // the file is fixed.
  w.Bytes(page + PageCrossfaderEntry(0), kPageCrossfaderEntries * kPageEntrySize);
}

void WritePages(ImageWriter& w) {
  WriteTag(w, kSectionPages);
  w.W16(TableCount(kPageTableOffset));
  ForEachRecord(kPageTableOffset, [&](u32 p) {
    w.W16(RecordKey(p));
    WriteText(w, p + kPageTextField, kPageTextSize);
    WritePageEntries(w, g_Arena + p);
  });
  // The current master assignment follows the stored pages in the same entry form, but without a
  // number or text and outside the page count.
  u8 live[kPageSize];
  CapturePageEntries(live);
  WritePageEntries(w, live);
}

void WriteMacros(ImageWriter& w) {
  WriteTag(w, kSectionMacros);
  w.W16(TableCount(kMacroTableOffset));
  ForEachRecord(kMacroTableOffset, [&](u32 m) {
    w.W16(RecordKey(m));
    WriteText(w, m + kMacroTextField, kMacroTextSize);
    // The flags word goes out as it stands; the loader strips the running flag, so a macro that
    // was running during the save does not come back as running.
    w.W16(Load16(m + kMacroFlagsField));
    WriteStepList(w, Load32(m + kMacroStepsField), kMacroStepSize, kMacroStepsEnd);
  });
}

// Only patched outputs are stored, each with its own output number, so gaps cost nothing. The scan
// ends early at an entry whose target is kPatchEnd, and the same value closes the list in the
// file.
void WritePatch(ImageWriter& w) {
  WriteTag(w, kSectionPatch);
  for (u32 output = 0; output < kPatchEntryCount; ++output) {
    const u32 entry = PatchEntryOffset(output);
    const u16 target = Load16(entry + kPatchTargetField);
    if (target == kPatchEnd) break;
    if (target >= kPatchUnpatched) continue;
    w.W16(static_cast<u16>(output));
    w.W16(target);
    // Proportion goes in the low byte and curve in the high byte: proportion 0xFF with curve 2
    // gives 0x02FF.
    w.W16(static_cast<u16>(Load8(entry + kPatchProportionField) |
                           Load8(entry + kPatchCurveField) << 8));
  }
  w.W16(kPatchEnd);
}

void WriteTimeCode(ImageWriter& w) {
  WriteTag(w, kSectionTimeCode);
  const u32 state = kTimeCodeStateOffset;
  w.W16(Load8(state + kTimeCodeEnabledField));
  w.W16(Load8(state + kTimeCodeSourceField));
  w.W32(Load32(state + kTimeCodeOffsetField));
  w.W32(Load32(state + kTimeCodeStartField));
  w.W32(Load32(state + kTimeCodeEndField));
  // Events are 8 bytes each and are tested by their leading 32-bit word, so the list ends in a
  // 32-bit mark where the other lists have a 16-bit one.
  const LevelListRef list = ListOfHandle(Load32(state + kTimeCodeEventListField));
  u32 at = 0;
  while (at + 8 <= list.bytes && Load32(list.offset + at) != kTimeCodeEventsEnd) at += 8;
  w.Bytes(g_Arena + list.offset, at);
  w.W32(kTimeCodeEventsEnd);
}

// Opens a length-prefixed section; CloseLengthSection pads to even and fills the length.
u32 OpenLengthSection(ImageWriter& w, u16 tag) {
  WriteTag(w, tag);
  // The returned position of the length field has to be handed to CloseLengthSection, which
  // measures the section from it.
  return w.Reserve32();
}
void CloseLengthSection(ImageWriter& w, u32 lengthAt) {
  // The length field itself is 4 bytes, so the parity of this distance is the parity of the data
  // behind it.
  if ((w.Position() - lengthAt) % 2 != 0) {
    const u8 pad = 0;
    w.Bytes(&pad, 1);
  }
  // The field counts words without itself. Nine data bytes are padded to ten, the distance is 14,
  // and (14 - 4) / 2 stores 5.
  w.Patch32(lengthAt, (w.Position() - lengthAt - 4) / 2);
}

// `fixtures` must be the number that went into the header, because the patch entries and rows are
// written without a count of their own. The type records come last, through a vector, since their
// size is known only once they are serialised.
void WriteFixtures(ImageWriter& w, u32 fixtures) {
  const u32 at = OpenLengthSection(w, kSectionFixtures);
  w.Bytes(g_Arena + kFixturePatchOffset, fixtures * kFixturePatchEntrySize);
  w.W16(kFixtureRowWords);
  w.Bytes(g_Arena + kFixtureRowsOffset, fixtures * kFixtureRowSize);
  std::vector<u8> types;
  SerialiseFixtureTypeCache(types);
  w.Bytes(types.data(), static_cast<u32>(types.size()));
  CloseLengthSection(w, at);
}

void WriteDevices(ImageWriter& w) {
  const u32 at = OpenLengthSection(w, kSectionDevices);
  w.W16(1);
  w.Bytes(g_Arena + kDevicePortOffset, 2);
  std::vector<u8> slots;
  WriteDeviceSlotsToShow(slots);
  w.Bytes(slots.data(), static_cast<u32>(slots.size()));
  CloseLengthSection(w, at);
}

void WriteMidi(ImageWriter& w) {
  const u32 at = OpenLengthSection(w, kSectionMidi);
  w.W16(Load8(kSettingMidiOn));
  w.W16(Load8(kSettingMidiDirection));
  w.W16(Load8(kSettingMidiChannel));
  w.Bytes(g_Arena + kMidiPatchOffset, kMidiPatchSize);
  CloseLengthSection(w, at);
}

void WriteCurves(ImageWriter& w) {
  const u32 at = OpenLengthSection(w, kSectionCurves);
  // Each user curve takes 256 bytes, from the curve table or, when there is none, from its arena
  // slot (curve 7 lies 256 bytes into the area). Either way the section is 3 x 256 + 2 = 770
  // bytes, so its length is 385 words.
  for (int curve = 6; curve <= 8; ++curve) {
    const u8* table = GetCurveTable(curve);
    if (table != nullptr) {
      w.Bytes(table, 256);
    } else {
      w.Bytes(g_Arena + kUserCurvesOffset + (curve - 6) * 256, 256);
    }
  }
  w.W16(Load16(kPatchModeOffset));
  CloseLengthSection(w, at);
}

void WriteSession(ImageWriter& w) {
  const u32 at = OpenLengthSection(w, kSectionSession);
  w.W16(Load8(kNetworkModeOffset));
  w.W16(Load8(kNetNumberOffset));
  u16 members = Load8(kNetworkConsoleCountOffset);
  // The limit keeps the copy inside the slot array, and the count is written after it so that
  // count and data agree.
  if (members > kNetworkConsoleSlots) members = kNetworkConsoleSlots;
  w.W16(members);
  w.Bytes(g_Arena + kNetworkConsolesOffset, members * kNetworkConsoleSize);
  w.W32(Load32(kNetworkSettingOffset));
  CloseLengthSection(w, at);
}

// Fields are known only by their place in kSetupFields. Inserting, removing or reordering a row
// shifts the fields behind it for a reader.
void WriteSetup(ImageWriter& w) {
  WriteTag(w, kSectionSetup);
  for (const SetupField& f : kSetupFields) {
    switch (f.kind) {
      case kSetupWord:
        w.W16(Load16(f.offset));
        break;
      case kSetupByte:
        w.W16(Load8(f.offset));
        break;
      case kSetupLong:
        w.W32(Load32(f.offset));
        break;
      case kSetupRaw:
        w.Bytes(g_Arena + f.offset, f.size);
        break;
      case kSetupConstant:
        // For a constant the offset column holds the value itself, not an arena address: the row
        // {kSetupConstant, 50, 0} writes the word 50.
        w.W16(static_cast<u16>(f.offset));
        break;
    }
  }
}

void WriteHeader(u8* image, u32 fixtures) {
  // The strings below are copied without their terminators and rely on this fill for the zeros
  // behind them.
  std::memset(image, 0, kShowHeaderSize);
  std::memcpy(image + kShowSignatureField, kShowSignature, std::strlen(kShowSignature));
  std::memcpy(image + kShowModelField, kShowModel, std::strlen(kShowModel));
  image[kShowVersionField] = 'V';
  std::memcpy(image + kShowVersionTextField, kShowFormatVersion, 4);
  // The revision goes into the last byte of the title in the arena first, because the next line
  // copies all the title bytes into the header at once.
  Store8(kShowTitleOffset + kShowTitleSize - 1, kSoftwareRevision);
  std::memcpy(image + kShowTitleField, g_Arena + kShowTitleOffset, kShowTitleSize);
  StoreLE16(image + kShowChannelCountField, static_cast<u16>(Load32(kChannelCountOffset)));
  StoreLE16(image + kShowOutputCountField, kPatchEntryCount);
  StoreLE16(image + kShowFixtureCountField, static_cast<u16>(fixtures));
  StoreLE16(image + kShowMasterCountField, MasterCount());
  FillShowStatistics(image + kShowStatisticsField);
}

}  // namespace

// Gaps count: with only fixtures 0 and 4 patched the result is 5. A slot of kFixtureTypeSlots or
// above marks an unpatched fixture, and a show without fixtures gives 0.
u32 ShowFixtureCount() {
  u32 count = 0;
  for (u32 f = 0; f < kFixtureCount; ++f) {
    if (FixtureSlotOf(f) < kFixtureTypeSlots) count = f + 1;
  }
  return count;
}

u32 SerializeShow(u8* image, u32 capacity) {
  if (capacity < kShowHeaderSize) return 0;
  // Taken once and passed on, so that the header and the fixture section cannot disagree.
  const u32 fixtures = ShowFixtureCount();
  WriteHeader(image, fixtures);
  ImageWriter w(image, capacity, kShowHeaderSize);
  const struct {
    u16 tag;
    u32 table;
  } palettes[6] = {{kSectionPos, kPosPaletteTableOffset},   {kSectionDim, kDimPaletteTableOffset},
                   {kSectionCol, kColPaletteTableOffset},   {kSectionGob, kGobPaletteTableOffset},
                   {kSectionBeam, kBeamPaletteTableOffset}, {kSectionXtra, kXtraPaletteTableOffset}};
  for (const auto& p : palettes) WritePalettes(w, p.tag, p.table, p.tag == kSectionDim);
  WriteShapes(w);
  WriteCues(w);
  WriteGroups(w);
  WriteEffects(w);
  WritePages(w);
  WriteMacros(w);
  WritePatch(w);
  WriteTimeCode(w);
  WriteFixtures(w, fixtures);
  WriteDevices(w);
  WriteMidi(w);
  WriteCurves(w);
  WriteSession(w);
  WriteSetup(w);
  WriteTag(w, kSectionUserPage);
  w.Bytes(g_Arena + kUserPageOffset, kUserPageSize);
  w.W16(kSectionBodyEnd);
  // The section writers return nothing, so an image that ran out of room shows only here. The
  // modified flags are cleared after this test and therefore survive a failed attempt.
  if (!w.Ok()) return 0;
  std::memset(g_Arena + kFixtureTypeModifiedOffset, 0, kFixtureTypeSlots);
  std::memset(g_Arena + kDeviceModifiedOffset, 0, kDeviceModifiedSize);
  return w.Position();
}

bool PackShowFile(const u8*& file, u32& size) {
  // The image at the buffer's start, a copy of its header behind it (on an even address)
  // and the packed body behind the copy: the file is the copy and the packed body.
  const u32 imageSize = SerializeShow(ShowFileBuffer, kShowFileBufferSize);
  // Rounds up to an even address: an image of 1001 bytes puts the copy at 1002, one of 1000 bytes
  // at 1000.
  const u32 copyAt = (imageSize + 1) & ~1u;
  if (imageSize == 0 || copyAt + kShowHeaderSize > kShowFileBufferSize) return false;
  std::memcpy(ShowFileBuffer + copyAt, ShowFileBuffer, kShowHeaderSize);
  const u32 bodyAt = copyAt + kShowHeaderSize;
  const u32 packed = PackBlock(ShowFileBuffer + kShowHeaderSize, imageSize - kShowHeaderSize,
                               ShowFileBuffer + bodyAt, kShowFileBufferSize - bodyAt);
  // The limit applies to the whole file, so the unpacked header counts along with the packed body.
  if (packed == 0 || kShowHeaderSize + packed > kMaxShowFileSize) return false;
  file = ShowFileBuffer + copyAt;
  size = kShowHeaderSize + packed;
  // The loader reads the file to the buffer's start and unpacks behind it (on an even
  // address): a file without that room would be refused when it is loaded back.
  return ((size + 1) & ~1u) + imageSize <= kShowFileBufferSize;
}

int SaveShowFile(const std::string& dosName) {
  std::string path;
  if (!MapDosPath(dosName, path)) {
    ShowMessage(kMsgCannotWrite);
    return 2;
  }
  const u8* file = nullptr;
  u32 fileSize = 0;
  if (!PackShowFile(file, fileSize)) {
    ShowMessage(kMsgCannotWrite);
    return 2;
  }
  // A file that grows needs room for what it grows by, on the drive the Shows screen
  // measured (an unmeasured drive is not asked).
  std::error_code error;
  std::uintmax_t old = std::filesystem::file_size(path, error);
  if (error) old = 0;  // a new name
  const u32 free = ShowBrowserSelection.freeSpace;
  // Only the growth is weighed against the free space, as the measured figure already excludes the
  // old file. Going from 100000 to 120000 bytes needs more than 20000 free; exactly 20000 is
  // refused.
  if (free != kFreeSpaceNotScanned && fileSize > old && fileSize - old >= free) {
    ShowMessage(kMsgNoRoomForShow);
    return 2;
  }
  const std::size_t slash = dosName.find_last_of('\\');
  // Everything before the last backslash is the folder, so "C:SHOWS\NAME.ZN" asks for "C:SHOWS".
  // It comes after the size checks, so a refused show creates no folder.
  if (slash != std::string::npos && !EnsureDosFolder(dosName.substr(0, slash))) {
    ShowMessage(kMsgCannotWrite);
    return 2;
  }
  if (!WriteFileAtomic(path, file, fileSize)) {
    ShowMessage(kMsgCannotWrite);
    return 2;
  }
  // Reached only when the file is completely written, so a failed save leaves the show marked as
  // modified.
  Store8(kShowModifiedOffset, 0);
  return 1;
}

// Takes the lowest free number, gaps included: with NEW_000 and NEW_002 present the result is
// NEW_001. The folder must end in its backslash because the name is simply appended. An empty
// result can also mean that the folder does not map to a path.
std::string NewShowFileName(const std::string& dosFolder) {
  for (u32 n = 0; n < 1000; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "NEW_%03u.ZN", n);
    std::string path;
    if (!MapDosPath(dosFolder + name, path)) return {};
    if (!FileExists(path)) return dosFolder + name;
  }
  return {};
}

}  // namespace zn
