// The show walk's patch, time code, fixture, device, MIDI, curve, session, setup and user
// page sections (show_walk.h).

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/cues.h"
#include "core/effects.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/groups.h"
#include "core/heap.h"
#include "core/key_leds.h"
#include "core/keys.h"
#include "core/level_lists.h"
#include "core/macros.h"
#include "core/message_numbers.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/palettes.h"
#include "core/patch_table.h"
#include "core/settings.h"
#include "core/stores.h"
#include "engine/crossfaders.h"
#include "engine/engine_init.h"
#include "engine/masters.h"
#include "engine/patch.h"
#include "engine/time_code.h"
#include "engine/used_channels.h"
#include "library/library_services.h"
#include "network/console_net.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "setup/midi_patch.h"
#include "setup/setup_services.h"
#include "storage/block_codec.h"
#include "storage/show_file.h"
#include "storage/show_sections.h"
#include "storage/show_versions.h"
#include "storage/storage_services.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"
#include "storage/show_walk.h"

namespace zn::show_walk {

bool ShowWalk::Patch() {
  if (!Tag(kSectionPatch)) return false;
  const bool channels = Takes(kLoadChannelsPatch);
  const bool fixtures = Takes(kLoadFixtures);
  if (apply_ && mode_ == kLoadAll) UnpatchRange(-1);
  if (mode_ == kLoadSelected) Progress(kLoadChannelsPatch, "Channels Patch");
  if (mode_ == kLoadSelected) Progress(kLoadFixtures, "Fixtures Patch");
  const u32 consoleChannels = ChannelCount();
  // Load Selected takes a fixture's entries together: all of them or none.
  struct Entry {
    u16 output, target, bytes;
  };
  std::vector<Entry> fixture;
  const auto set = [](const Entry& e) {
    const u32 entry = PatchEntryOffset(e.output);
    Store16(entry + kPatchTargetField, e.target);
    Store8(entry + kPatchProportionField, static_cast<u8>(e.bytes & 0xFF));
    Store8(entry + kPatchCurveField, static_cast<u8>(e.bytes >> 8));
  };
  const auto takeFixture = [&] {
    bool free = true;
    for (const Entry& e : fixture) free = free && Load16(PatchEntryOffset(e.output) + kPatchTargetField) == kPatchUnpatched;
    if (free || LoadSelectedTable[kLoadFixtures].overwrite != 0) {
      for (const Entry& e : fixture) {
        const u16 old = Load16(PatchEntryOffset(e.output) + kPatchTargetField);
        if (old >= consoleChannels && old < kPatchUnpatched) UnpatchFixtureAt(old);
      }
      for (const Entry& e : fixture) set(e);
    }
    fixture.clear();
  };
  for (;;) {
    const u16 output = r_.Read16();
    if (!r_.Ok()) return Fail();
    if (output == kPatchEnd) break;
    const u16 target = r_.Read16();
    const u16 bytes = r_.Read16();
    if (!r_.Ok()) return Fail();
    if ((bytes >> 8) > 7) return Fail();  // a curve the console does not have
    if (!apply_ || output >= kPatchEntryCount) continue;
    u16 mapped = kPatchUnpatched;
    bool isChannel = false;
    if (target < fileChannels_) {
      if (!channels || target >= consoleChannels) continue;
      mapped = target;
      isChannel = true;
    } else if (target >= fixtureBase_ && target < kPatchUnpatched) {
      u32 offset = target - fixtureBase_;
      // Files before 2.80 fed a fixture's first attribute from offset 0 of its 128 bytes.
      if (version_.Before("2.80") && offset % kFixtureRowSize == 0) ++offset;
      if (!fixtures || offset >= fileFixtures_ * kFixtureRowSize) continue;
      if (consoleChannels + offset >= kPatchUnpatched) continue;
      mapped = static_cast<u16>(consoleChannels + offset);
    } else {
      continue;
    }
    const Entry e{output, mapped, bytes};
    if (mode_ != kLoadSelected) {
      set(e);
      continue;
    }
    const auto fixtureOf = [&](u16 t) { return (t - consoleChannels) / kFixtureRowSize; };
    if (!fixture.empty() && (isChannel || fixtureOf(fixture.back().target) != fixtureOf(mapped))) takeFixture();
    if (!isChannel) {
      fixture.push_back(e);
      continue;
    }
    const u16 old = Load16(PatchEntryOffset(output) + kPatchTargetField);
    if (LoadSelectedTable[kLoadChannelsPatch].overwrite == 0 && old != kPatchUnpatched) continue;
    if (old >= consoleChannels && old < kPatchUnpatched) UnpatchFixtureAt(old);
    set(e);
  }
  if (!fixture.empty()) takeFixture();
  if (apply_) PostEventSet(InputQueue, kRebuildMixEvent, 0);
  return true;
}

bool ShowWalk::TimeCode() {
  if (!Tag(kSectionTimeCode)) return false;
  const u16 enabled = r_.Read16();
  const u16 source = r_.Read16();
  const u32 offset = r_.Read32();
  const u32 start = r_.Read32();
  const u32 end = r_.Read32();
  const u32 at = static_cast<u32>(r_.Position());
  while (r_.Ok() && r_.Read32() != kTimeCodeEventsEnd) r_.Skip(4);
  if (!r_.Ok() || source > kTimeCodeInternal) return Fail();
  // Files before 2.00 follow the time code with a section that nothing takes.
  if (version_.Before("2.00")) {
    Span old;
    if (!LengthSection(kSectionOldTimeCode, old)) return false;
  }
  if (!Takes(kLoadTimeCode)) return true;
  Progress(kLoadTimeCode, "Time Code");
  const u32 size = static_cast<u32>(r_.Position()) - at;
  const bool oldEvents = version_.Before("3.30");
  std::vector<u8> events;
  for (u32 e = at; e + 8 <= at + size; e += 8) {
    u8 event[8];
    std::memcpy(event, img_ + e, 8);
    // Events of files before 3.30 hold the target where the weekday mask is now, and
    // fire every day.
    if (oldEvents) {
      event[kEventTargetByte] = event[kEventWeekdaysByte];
      event[kEventWeekdaysByte] = kEveryWeekday;
    }
    const u8 target = event[kEventTargetByte];
    bool keep = true;
    if (mode_ == kLoadSelected) {
      if (target <= 1) keep = CueExists(LoadLE16(event + 6));
      if (target == 2) keep = MacroExists(LoadLE16(event + 6));
    }
    if (keep) events.insert(events.end(), event, event + 8);
  }
  for (int k = 0; k < 4; ++k) events.push_back(0xFF);
  const BlockHandle list = HeapAlloc(kHeap, static_cast<u32>(events.size()));
  if (list == 0) {
    failed_ = true;
    return false;
  }
  std::memcpy(g_Arena + BlockAddress(list), events.data(), events.size());
  const u32 state = kTimeCodeStateOffset;
  FreeField(state + kTimeCodeEventListField);
  Store32(state + kTimeCodeEventListField, list);
  // The source follows the enabled flag, and the internal player switches time code off.
  Store8(state + kTimeCodeEnabledField, static_cast<u8>(enabled != 0 ? 1 : 0));
  Store8(state + kTimeCodeSourceField, static_cast<u8>(source));
  Store32(state + kTimeCodeOffsetField, offset);
  Store32(state + kTimeCodeStartField, start);
  Store32(state + kTimeCodeEndField, end);
  // Stopping the player switches time code off and puts the internal time at the start.
  if (source == kTimeCodeInternal) SetPlayerState(kTimeCodeStop);
  return true;
}

bool ShowWalk::Fixtures() {
  Span data;
  if (!LengthSection(kSectionFixtures, data)) return false;
  if (fileFixtures_ > kFixtureCount) return Fail();
  ByteReader f(img_ + data.at, data.size);
  const u32 patchAt = data.at;
  f.Skip(fileFixtures_ * kFixturePatchEntrySize);
  // Files before 2.50 carry no fixture rows.
  const u32 words = version_.Before("2.50") ? 0 : f.Read16();
  const u32 rowsAt = data.at + static_cast<u32>(f.Position());
  f.Skip(static_cast<std::size_t>(fileFixtures_) * words * 2);
  if (!f.Ok()) return Fail();
  for (u32 i = 0; i < fileFixtures_; ++i) {
    const u8 slot = img_[patchAt + i * kFixturePatchEntrySize];
    if (slot >= kFixtureTypeSlots && slot != kNoFixtureSlot) return Fail();
  }
  const u32 typesAt = data.at + static_cast<u32>(f.Position());
  const u32 typesSize = data.size - static_cast<u32>(f.Position());
  if (!apply_ || mode_ != kLoadFixturesPass) return true;
  // A type section the cache refuses leaves the fixtures as they were.
  std::vector<u8> saved(g_Arena + kFixturePatchOffset, g_Arena + kFixtureRowsOffset + kFixtureCount * kFixtureRowSize);
  ClearFixturePatch();
  std::memcpy(g_Arena + kFixturePatchOffset, img_ + patchAt, fileFixtures_ * kFixturePatchEntrySize);
  const u32 copied = words < 64 ? words : 64;
  for (u32 i = 0; i < fileFixtures_; ++i) {
    const u32 row = kFixtureRowsOffset + i * kFixtureRowSize;
    std::memset(g_Arena + row, 0, kFixtureRowSize);
    std::memcpy(g_Arena + row, img_ + rowsAt + i * words * 2, copied * 2);
  }
  if (InitFixtureTypeCache(3, img_ + typesAt, typesSize) != kFixtureCacheOk) {
    std::memcpy(g_Arena + kFixturePatchOffset, saved.data(), saved.size());
    CountPatchedFixtures(false);
    return Fail();
  }
  return true;
}

bool ShowWalk::Devices() {
  Span data;
  if (!LengthSection(kSectionDevices, data)) return false;
  ByteReader d(img_ + data.at, data.size);
  // Files before 2.00 hold three words and no count.
  const bool counted = !version_.Before("2.00");
  const u32 words = counted ? d.Read16() : 3;
  const u32 wordsAt = data.at + (counted ? 2 : 0);
  d.Skip(words * 2u);
  if (!d.Ok()) return Fail();
  const u32 slotsAt = data.at + static_cast<u32>(d.Position());
  if (!DeviceSlotsValid(img_ + slotsAt, data.size - (slotsAt - data.at))) return Fail();
  if (!Takes(kLoadSetup)) return true;
  // Only the words the file holds, and never beyond the device options.
  const u32 copied = words < kDeviceOptionsWords ? words : kDeviceOptionsWords;
  std::memcpy(g_Arena + kDeviceOptionsOffset, img_ + wordsAt, copied * 2);
  if (!InitDeviceSlots(3, img_ + slotsAt, data.size - (slotsAt - data.at))) return Fail();
  return true;
}

bool ShowWalk::Midi() {
  Span data;
  if (!LengthSection(kSectionMidi, data)) return false;
  if (data.size < 6) return Fail();
  if (!Takes(kLoadMidi)) return true;
  if (mode_ == kLoadSelected) ScreenPrintf("Loading Midi...\n");
  Store8(kSettingMidiOn, img_[data.at]);
  Store8(kSettingMidiDirection, img_[data.at + 2]);
  Store8(kSettingMidiChannel, img_[data.at + 4]);
  if (modelMatch_ && data.size >= 6 + kMidiPatchSize) {
    std::memcpy(g_Arena + kMidiPatchOffset, img_ + data.at + 6, kMidiPatchSize);
  }
  // The patch is outside input: a file whose two views do not name each other is repaired.
  RepairMidiPatch();
  return true;
}

bool ShowWalk::Curves() {
  Span data;
  if (!LengthSection(kSectionCurves, data)) return false;
  if (data.size < kUserCurvesSize + 2) return Fail();
  if (!Takes(kLoadCurves)) return true;
  if (mode_ == kLoadSelected) ScreenPrintf("Loading Curves...\n");
  for (int curve = 6; curve <= 8; ++curve) {
    u8* table = GetCurveTable(curve);
    if (table != nullptr) std::memcpy(table, img_ + data.at + (curve - 6) * 256, 256);
  }
  std::memcpy(g_Arena + kUserCurvesOffset, img_ + data.at, kUserCurvesSize);
  Store16(kPatchModeOffset, LoadLE16(img_ + data.at + kUserCurvesSize));
  return true;
}

bool ShowWalk::Session() {
  Span data;
  if (!LengthSection(kSectionSession, data)) return false;
  if (data.size == 0) return true;
  ByteReader s(img_ + data.at, data.size);
  const u8 netMode = static_cast<u8>(s.Read16());
  const u8 netNumber = static_cast<u8>(s.Read16());
  const u32 members = s.Read16();
  const u32 membersAt = data.at + 6;
  s.Skip(members * kNetworkConsoleSize);
  const u32 setting = s.Read32();
  if (!s.Ok() || members > kMaxSessionMembers) return Fail();
  if (!Takes(kLoadSetup) || members == 0) return true;
  // Taken only when this console is one of the session's members.
  u8 saved[kNetworkConsoleSlots * kNetworkConsoleSize + 2];
  std::memcpy(saved, g_Arena + kNetworkConsoleCountOffset, sizeof saved);
  const auto put = [&] {
    Store8(kNetworkConsoleCountOffset, static_cast<u8>(members));
    std::memcpy(g_Arena + kNetworkConsolesOffset, img_ + membersAt, members * kNetworkConsoleSize);
  };
  put();
  const bool member = OwnMember() != kNoIndex;
  std::memcpy(g_Arena + kNetworkConsoleCountOffset, saved, sizeof saved);
  if (!member) return true;
  ReopenNetwork(kNetworkFreshStart);
  Store8(kNetModeOffset, netMode);
  Store8(kNetModeOffset + 1, netNumber);
  put();
  Store32(kNetworkSettingOffset, setting);
  ReopenNetwork(kNetworkShowContinues);
  return true;
}

// The version that added a setup field (by its place, 1-64); nullptr for the fields every
// file has. Older files are shorter by exactly these fields.
const char* SetupFieldSince(u32 place) {
  switch (place) {
    case 18: case 19: return "3.30";
    case 27: case 28: case 29: case 30: case 31: return "1.21";
    case 32: case 33: return "1.40";
    case 40: return "1.29";
    case 44: case 45: return "3.02";
    case 48: case 49: return "2.11";
    case 56: return "1.20";
    case 57: return "1.44";
    case 58: return "2.20";
    case 59: return "2.50";
    case 60: case 61: return "2.60";
    case 62: return "3.03";
    case 63: case 64: return "2.72";
    default: return nullptr;
  }
}
constexpr u32 kSetupTimingPlace = 4;
constexpr u32 kSetupMonitorBytesPlace = 47;
constexpr u32 kSetupRemoteIdPlace = 52;
constexpr u32 kOldMonitorBytes = 6;
constexpr u8 kMaxRemoteId = 12;
constexpr u8 kFirstTimingTypeAfterPos = 7;

bool ShowWalk::Setup() {
  if (!Tag(kSectionSetup)) return false;
  const bool take = Takes(kLoadSetup);
  if (take && mode_ == kLoadSelected) ScreenPrintf("Loading Setup...\n");
  const u8 language = Language();
  for (u32 i = 0; i < kSetupFieldCount; ++i) {
    const SetupField& f = kSetupFields[i];
    const u32 place = i + 1;
    const char* since = SetupFieldSince(place);
    if (since != nullptr && version_.Before(since)) continue;
    if (place == kSetupMonitorBytesPlace && version_.Before("2.00")) {
      // Six bytes of an older monitor layout, which nothing takes.
      if (!r_.Skip(kOldMonitorBytes)) return Fail();
      continue;
    }
    if (place == kSetupRemoteIdPlace) {
      // Files without it have the zero word of the next place here.
      const u32 at = static_cast<u32>(r_.Position());
      const u16 id = r_.Read16();
      if (!r_.Ok()) return Fail();
      r_.Seek(at);
      if (id < 1 || id > kMaxRemoteId) continue;
    }
    const u8* v = r_.Cursor();
    if (!r_.Skip(SetupFieldBytes(f))) return Fail();
    if (!take) continue;
    if (place == kSetupTimingPlace && version_.Before("2.00")) {
      // Files before 2.00 had no timing row type between POS and DIM.
      std::memcpy(g_Arena + f.offset, v, f.size);
      for (u32 row = 0; row < f.size; row += 4) {
        const u8 type = Load8(f.offset + row);
        if (type >= kFirstTimingTypeAfterPos) Store8(f.offset + row, static_cast<u8>(type + 1));
      }
      continue;
    }
    switch (f.kind) {
      case kSetupWord: {
        u16 w = LoadLE16(v);
        if (f.offset == kSettingChannelsUnderGm && (w == fileChannels_ || w > ChannelCount())) {
          w = static_cast<u16>(ChannelCount());
        }
        const bool binding = f.offset >= kSettingExt1Binding && f.offset <= kSettingExt3SecondBinding;
        const u8 high = static_cast<u8>(w >> 8);
        if (binding && (high == 3 || high == 4) && (w & 0xFF) >= MasterCount()) w = 0;
        Store16(f.offset, w);
        break;
      }
      case kSetupByte:
        Store8(f.offset, v[0]);
        break;
      case kSetupLong:
        Store32(f.offset, LoadLE32(v));
        break;
      case kSetupRaw:
        std::memcpy(g_Arena + f.offset, v, f.size);
        break;
      case kSetupConstant:
        break;
    }
  }
  if (!take) return true;
  RepairBankSettings();
  // With the keys disabled, the BLKoUT, SM and SX that are on are switched off by their
  // own presses.
  if (Load8(kSettingBlackoutDisabled) != 0) {
    if (BlackoutActive() != 0) PostEvent(InputQueue, kKeyEventBase + kKeyBlackout, 1);
    if (SmOut() != 0) PostEvent(InputQueue, kKeyEventBase + kKeySm, 1);
    if (Load8(kCrossfadersOffOffset) != 0) PostEvent(InputQueue, kKeyEventBase + kKeySx, 1);
  }
  if (Load8(kSettingDmxInMode) == 0 && Load16(kSettingDmxInPermitted) > ChannelCount()) {
    Store16(kSettingDmxInPermitted, static_cast<u16>(ChannelCount()));
  }
  Store8(kSmSourceChangedOffset, 1);
  // The fade stepper runs at the Editor time the setup brought, and the cue and group
  // masters at the default times it brought.
  InitFadeRateStepper();
  RefreshMasterCueTimes(0);
  RefreshMasterGroupTimes(0);
  // A language whose message file cannot be read keeps the console's own: a show file
  // must never end the program.
  if (TryLoadMessageFile() != MessageLoadResult::kLoaded) {
    Store8(kSettingLanguage, language);
    TryLoadMessageFile();
  }
  return true;
}

bool ShowWalk::UserPage() {
  if (version_.Before("1.40")) return true;  // the body ends after the setup section
  if (!Tag(kSectionUserPage)) return false;
  const u32 at = static_cast<u32>(r_.Position());
  if (!r_.Skip(kUserPageSize)) return Fail();
  if (Takes(kLoadSetup)) {
    std::memcpy(g_Arena + kUserPageOffset, img_ + at, kUserPageSize);
    CheckUserPageEmpty();  // the info line's @ mark follows the page
  }
  return true;
}

}  // namespace zn::show_walk
