/*
 * Builds shows whose content follows from object numbers and fixed seeds alone, so the same
 * contents on the same fresh console give the same show each time. FillShow sets the channel
 * count, patches the fixtures, then stores palettes, groups, cues, effects, macros and pages, and
 * gives up at the first refusal. Most stores build a level image in scratch memory and hand it to
 * the store operation. Object n gets record number n * 10, since record numbers count in tenths.
 * The console must have been started first, which StartFreshConsole does for programs without the
 * fixture.
 */
#include "support/show_images.h"

#include "console/console_main.h"
#include "core/arena.h"
#include "core/cues.h"
#include "core/effects.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/groups.h"
#include "core/level_lists.h"
#include "core/macros.h"
#include "core/object_table.h"
#include "core/pages.h"
#include "core/palettes.h"
#include "core/record_numbers.h"
#include "core/settings.h"
#include "frontend/program.h"
#include "platform/paths.h"
#include "platform/window_link.h"
#include "ui/messages.h"

namespace zn::test {
namespace {

// In a level image the channels come first, then 64 cells for each fixture: with 480 channels,
// attribute 3 of fixture 2 is cell 480 + 2 * 64 + 3 = 611.
constexpr u32 kAttributesPerFixture = 64;

// Levels that look like an operator's: most at whole steps of 5 %, one in eight at any
// value (a level set on the wheel, a position).
u16 LevelOf(u32 object, u32 cell) {
  // Unsigned wrap-around is intended here: it scatters the bits, and the same object and cell give
  // the same level again.
  const u32 mix = object * 2654435761u + cell * 40503u;
  // The step is 0 to 20, so step 10 gives 10 * 65535 / 20 = 32767 and step 20 gives full.
  if ((mix >> 13) % 8 != 0) return static_cast<u16>(((mix >> 20) % 21) * 0xFFFF / 20);
  return static_cast<u16>(mix >> 16);
}

void SetCell(u32 image, u32 cell, u16 value) {
  // The flags word is written whole along with the value, so nothing of earlier flags remains.
  Store16(CellAt(image, cell), value);
  Store16(CellAt(image, cell) + kCellFlagsField, 0x0001);
}

// Channels first..first + count - 1 (wrapping over the channel count) and, for every
// third fixture, its first attributes.
void FillLook(u32 image, const ShowContents& c, u32 object, u32 first, u32 count) {
  // Callers reuse one image for many objects, so the cells of the previous one have to go first.
  ClearLevelImage(image);
  for (u32 i = 0; i < count; ++i) {
    // With 480 channels and a start of 470, the eleventh channel is 0.
    const u32 channel = (first + i) % c.channels;
    SetCell(image, channel, LevelOf(object, channel));
  }
  // The object number picks the third: object 5 takes fixtures 2, 5, 8 and so on.
  for (u32 f = object % 3; f < c.fixtures; f += 3) {
    for (u32 a = 0; a < 6; ++a) {
      const u32 cell = c.channels + f * kAttributesPerFixture + a;
      SetCell(image, cell, LevelOf(object + f, a));
    }
  }
}

// The fixtures take the cache's types in turn, patched one behind the other after the
// channels.
bool PatchFixtures(const ShowContents& c) {
  std::vector<u8> slots;
  for (u32 slot = 0; slot < kFixtureTypeSlotCount; ++slot) {
    if (FixtureSlotUsed(slot)) slots.push_back(static_cast<u8>(slot));
  }
  // Without any fixture type in the cache, only a show without fixtures can be patched.
  if (slots.empty()) return c.fixtures == 0;
  // Outputs count from 0 and the channels take the first ones. With 480 channels and footprints of
  // 16, the fixtures start at 480, 496, 512.
  u32 output = c.channels;
  for (u32 f = 0; f < c.fixtures; ++f) {
    const u8 slot = slots[f % slots.size()];
    const u32 footprint = FixtureTypeFootprint(slot);
    if (footprint == 0 || output + footprint > kPatchEntryCount) return false;
    // The type is set before the outputs are patched, since it decides how many outputs the
    // fixture takes.
    SetFixtureType(f, slot);
    if (PatchFixtureOutputs(f, output, 0) != kPatchFixtureDone) return false;
    output += footprint;
  }
  return true;
}

bool StorePalettes(const ShowContents& c) {
  ScratchLevelImage image;
  if (!image) return false;
  const u16 families[6] = {kPaletteFamilyPos, kPaletteFamilyDim, kPaletteFamilyCol,
                           kPaletteFamilyGob, kPaletteFamilyBeam, kPaletteFamilyXtra};
  for (u32 family = 0; family < 6; ++family) {
    for (u32 n = 1; n <= c.palettesPerFamily; ++n) {
      // Spaces the families 1000 apart, so that palettes with the same n get different levels in
      // each.
      const u32 object = family * 1000 + n;
      ClearLevelImage(image.offset());
      for (u32 f = n % 2; f < c.fixtures; f += 2) {
        // Each family owns four attributes in a row: family 2 fills attributes 8 to 11. Odd
        // palettes take the odd fixtures and even palettes the even ones.
        for (u32 a = family * 4; a < family * 4 + 4; ++a) {
          SetCell(image.offset(), c.channels + f * kAttributesPerFixture + a, LevelOf(object, a + f));
        }
      }
      if (!StorePalette(MakePaletteId(families[family], static_cast<u16>(n * 10)), image.offset())) return false;
    }
  }
  return true;
}

bool StoreCueNumber(const ShowContents& c, u32 n, u16 number) {
  ScratchLevelImage image;
  if (!image) return false;
  // Needs more than 40 channels, as the remainder divides by channels - 40. The length then stays
  // below the channel count, so no channel is set twice. Cue 1 of a 480-channel show starts at
  // channel 37 and sets 40 + 53 = 93 channels.
  FillLook(image.offset(), c, n, (n * 37) % c.channels, 40 + (n * 53) % (c.channels - 40));
  return StoreCue(number, image.offset(), static_cast<u8>(n % 4));
}

bool StoreGroups(const ShowContents& c) {
  ScratchLevelImage image;
  if (!image) return false;
  for (u32 n = 1; n <= c.groups; ++n) {
    // Groups hold 8 to 31 channels. With 480 channels, group 60 starts at 60 * 8 = 480, which
    // wraps to channel 0.
    FillLook(image.offset(), c, 5000 + n, n * 8, 8 + n % 24);
    if (!StoreGroup(static_cast<u16>(n * 10), image.offset(), 0)) return false;
  }
  return true;
}

bool StoreEffects(const ShowContents& c) {
  for (u32 n = 1; n <= c.effects; ++n) {
    const u16 number = static_cast<u16>(n * 10);
    if (!StoreEffect(number, static_cast<u16>(4 + n % 12))) return false;
    for (u32 s = 0; s < 4 + n % 12; ++s) {
      // The remainder keeps each step on a whole cue that FillShow has stored, and needs at least
      // one cue. With 150 cues, effect 20 has 12 steps, on record numbers 210 to 320.
      if (!SetEffectStep(number, s, static_cast<u16>(((n + s) % c.cues + 1) * 10))) return false;
    }
    SetEffectStepTime(number, static_cast<u16>(5 + n));
  }
  return true;
}

bool StoreMacros(const ShowContents& c) {
  for (u32 n = 1; n <= c.macros; ++n) {
    const u16 number = static_cast<u16>(n * 10);
    if (!StoreMacro(number)) return false;
    for (u32 k = 0; k < 6 + n % 10; ++k) {
      const u16 code = static_cast<u16>(0x100 + (n * 3 + k * 7) % 100);
      // Each key is recorded as a press and its release, so no macro ends with a key held down.
      if (!RecordMacroKey(number, code, true) || !RecordMacroKey(number, code, false)) return false;
    }
  }
  return true;
}

bool StorePages(const ShowContents& c) {
  for (u32 n = 1; n <= c.pages; ++n) {
    if (!RecordPage(static_cast<u16>(n * 10))) return false;
  }
  return true;
}

}  // namespace

ShowContents SmallShowContents() {
  ShowContents small;
  // Has to stay above 40 for the cue lengths in StoreCueNumber.
  small.channels = 100;
  small.fixtures = 4;
  small.palettesPerFamily = 2;
  small.groups = 3;
  small.cues = 5;
  small.effects = 2;
  small.macros = 2;
  small.pages = 2;
  return small;
}

bool FillShow(const ShowContents& c) {
  Store32(kSettingChannelCount, c.channels);
  if (!PatchFixtures(c) || !StorePalettes(c) || !StoreGroups(c)) return false;
  for (u32 n = 1; n <= c.cues; ++n) {
    if (!StoreCueNumber(c, n, static_cast<u16>(n * 10))) return false;
  }
  // Effects come after the cues because their steps refer to cue numbers.
  if (!StoreEffects(c) || !StoreMacros(c) || !StorePages(c)) return false;
  if (c.fillHeap) {
    // Point cues after the whole ones (record numbers go up to 20000 in tenths) until the
    // heap refuses one.
    for (u32 n = c.cues * 10 + 1; n <= 20000; ++n) {
      // Multiples of ten are whole cues and are left out: after 150 cues this stores 1501 to 1509,
      // then 1511. A refusal here is the expected end, not a failure.
      if (n % 10 != 0 && !StoreCueNumber(c, n, static_cast<u16>(n))) break;
    }
  }
  return true;
}

bool FillShowWithNoise() {
  ShowContents full;
  full.fillHeap = true;
  if (!FillShow(full)) return false;
  // A fixed seed gives the same noise in each run.
  u32 seed = 12345;
  for (u32 at = kUserPageOffset; at < kUserPageOffset + kUserPageSize; ++at) {
    seed = seed * 1103515245 + 12345;
    // Takes bits 16 to 23, because the low bits of such a generator repeat after a short period.
    Store8(at, static_cast<u8>(seed >> 16));
  }
  for (u32 i = 0; i < TableCount(kCueTableOffset); ++i) {
    const LevelListRef list =
        ListOfHandle(Load32(RecordAt(kCueTableOffset, i) + kCueChannelListField));
    for (u32 at = 0; at + 4 <= list.bytes; at += 4) {
      if (Load16(list.offset + at) == kListEnd) break;
      seed = seed * 1103515245 + 12345;
      // Overwrites the second word of each 4-byte entry and keeps the first, which also carries
      // the end mark. The lists keep their length, so the full heap stays as it was.
      Store16(list.offset + at + 2, static_cast<u16>(seed >> 8));
    }
  }
  return true;
}

std::vector<u8> ShowMemoryImage() {
  // A copy, so the image stays as it is when the console runs on.
  return std::vector<u8>(ShowMemoryBytes(), ShowMemoryBytes() + kShowMemorySize);
}

bool StartFreshConsole(const std::string& dataRoot, const std::string& messageFolder) {
  SetDataRoot(dataRoot);
  // The order counts: the reset keeps the data root, the message files are installed before the
  // start-up needs them, and the answer is set after the reset, which puts the globals back.
  ResetProcessState();
  if (!InstallMessageFiles(messageFolder)) return false;
  g_ContinueAnswer = false;
  ConsoleStartup();
  return true;
}

}  // namespace zn::test
