// A page records what the masters and the crossfaders are assigned now.
#include <cstring>

#include "core/pages.h"
#include "core/settings.h"
#include "engine/crossfaders.h"
#include "engine/engine_init.h"
#include "engine/masters.h"

namespace zn {

namespace {

// The caller has zeroed the entry, so returning early leaves it as an unassigned master.
void CaptureMaster(u32 master, u8* entry) {
  const u32 record = MasterOffset(master);
  const u8 kind = Load8(record + kMasterKindField);
  u16 words[3] = {0, 0, 0};
  if (kind >= 1 && kind <= kAssignLastContentKind) {
    words[0] = Load16(record + kMasterNumberField);
  } else if (kind == kAssignEffectLevel || kind == kAssignEffectRate) {
    words[0] = Load16(record + kMasterEffectNumberField);
  } else if (kind == kAssignCueListKind) {
    words[0] = Load16(record + kMasterPlayerField + kPlayerFirstCueField);
    words[1] = Load16(record + kMasterPlayerField + kPlayerLastCueField);
  } else if (kind == kAssignLevelMaster || kind == kAssignRateMaster) {
    // Level and rate masters keep three bytes; each is widened to a word of its own.
    for (u32 i = 0; i < 3; ++i) words[i] = Load8(record + kMasterAssignBytesField + i);
  } else if (kind != 0) {
    return;  // a kind no page knows is recorded as no assignment
  }
  StoreLE16(entry + kPageEntryKindField, kind);
  // The three words land at bytes 2, 4 and 6 of the entry.
  for (u32 i = 0; i < 3; ++i) StoreLE16(entry + 2 + i * 2, words[i]);
}

}  // namespace

void CapturePageEntries(u8* buffer) {
  // Cleared first, so unassigned masters and slots without a crossfader do not keep old buffer
  // contents.
  std::memset(buffer, 0, kPageSize);
  const u32 masters = MasterCount();
  for (u32 m = 0; m < masters; ++m) CaptureMaster(m, buffer + PageMasterEntry(m));
  // The page has a fixed number of crossfader entries; further crossfaders are left out rather
  // than written past them.
  const u32 crossfaders = g_CrossfaderCount < kPageCrossfaderEntries ? g_CrossfaderCount
                                                                      : kPageCrossfaderEntries;
  for (u32 x = 0; x < crossfaders; ++x) {
    const u32 player = CrossfaderOffset(x);
    u8* entry = buffer + PageCrossfaderEntry(x);
    // The mark bits are stripped from the outgoing and incoming cues so the page holds bare cue
    // words; the first and last cues below are copied unmasked.
    StoreLE16(entry + 0, static_cast<u16>(Load16(player + kPlayerOutCueField) & ~kPlayerCueMark));
    StoreLE16(entry + 2, static_cast<u16>(Load16(player + kPlayerInCueField) & ~kPlayerCueMark));
    StoreLE16(entry + 4, Load16(player + kPlayerFirstCueField));
    StoreLE16(entry + 6, Load16(player + kPlayerLastCueField));
  }
}

}  // namespace zn
