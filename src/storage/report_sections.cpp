// The show report's patch, library and settings sections: the channel, dimmer and fixture
// patches, the user curves, the built-in fixture palettes, the time code events and the
// help text.
#include <algorithm>
#include <cstring>

#include "core/arena.h"
#include "core/cues.h"
#include "core/fixture_accessors.h"
#include "core/fixture_patch.h"
#include "core/fixture_types.h"
#include "core/keys.h"
#include "core/macros.h"
#include "core/message_numbers.h"
#include "core/patch_table.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/editor_calls.h"
#include "engine/patch.h"
#include "engine/time_code.h"
#include "library/library_services.h"
#include "library/type_names.h"
#include "setup/curves_screen.h"
#include "storage/report_writer.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

// Turns the tables of the show memory, the output patch and the type and device caches into report
// text, one section per item code. PrintSettingsItem is the way in and picks the section's
// printer. A printer fills a ReportLine by column or formats a whole line for PrintFixed, and it
// hands lines on in print order. A true result from a line means the report must stop and is
// passed straight up, so nothing more is written after it. A finished section closes with the
// dashed line, and no state is kept between sections.
constexpr u16 kNoOutput = 0xFFFE;
// Channel offsets in a type are zero-based and stay below this value. The value itself prints as
// "EXT" for a parameter's coarse channel and "ALL" for the control channel; anything above it
// means there is no such channel.
constexpr u8 kExternalOffset = 98;

// The console keeps no choice of address form: outputs are written as address and line.
bool AddressForm() { return true; }

// Walks by channel and asks the patch for the channel's outputs one after another, so a channel
// with three outputs takes three lines and one with none still takes a line.
bool PrintChannelsPatch() {
  if (PrintFixed("Channels Patch\n\nChannel Dmx   Li Cu\n")) return true;
  const u32 channels = ChannelCount();
  for (u32 channel = 0; channel < channels; ++channel) {
    ReportLine line;
    line.Printf(0, "%u", channel + 1);
    // Every further output of the channel has a line of its own, without the channel.
    u32 n = 0;
    // n is the rank of the output among those of this channel. A result at or past
    // kPatchEntryCount is no output and ends the search.
    for (;; ++n) {
      const u16 output = FindPatchedOutput(static_cast<u16>(channel), n);
      if (output >= kPatchEntryCount) break;
      line.PutDmx(8, output, AddressForm());
      line.PutLevel(14, static_cast<u8>(GetPatchField(output, 3)));
      line.Printf(17, "%u", static_cast<u32>(GetPatchField(output, 4)));
      // Emit also clears the line, which is what leaves the channel column blank on the channel's
      // further outputs.
      if (line.Emit()) return true;
    }
    // n is still 0 only when the first search found nothing; the line then holds just the channel
    // number.
    if (n == 0 && line.Emit()) return true;
  }
  return PrintDashed();
}

// The inverse of PrintChannelsPatch: walks by output and reads what the output drives from field
// 0. Unpatched outputs get no line.
bool PrintDimmersPatch() {
  if (PrintFixed("Dimmers Patch\n\nDmx   Li Cu Cha  Fxt\n")) return true;
  const u32 channels = ChannelCount();
  for (u32 output = 0; output < kPatchEntryCount; ++output) {
    const u16 target = GetPatchField(output, 0);
    // The two highest values, 0xFFFE and 0xFFFF, both count as unpatched. They must be dropped
    // here, or they would be taken for fixture targets below.
    if (target >= kNoOutput) continue;
    ReportLine line;
    line.PutDmx(0, static_cast<u16>(output), AddressForm());
    // Targets share one number range: values below the channel count are channels, and the
    // fixtures' bytes follow directly after them.
    if (target < channels) {
      line.PutLevel(6, static_cast<u8>(GetPatchField(output, 3)));
      line.Printf(9, "%u", static_cast<u32>(GetPatchField(output, 4)));
      line.Printf(12, "%u", target + 1u);
    } else {
      // Each fixture owns kFixtureTargetBytes targets in a row. A target of channels +
      // kFixtureTargetBytes is the first byte of the second fixture: the division gives 1, printed
      // as 2.
      line.Printf(17, "%u", (target - channels) / kFixtureTargetBytes + 1);
    }
    if (line.Emit()) return true;
  }
  return PrintDashed();
}

// The output patched to a byte of a fixture; kNoOutput when none.
u16 FixtureByteOutput(u32 fixture, u32 byte) {
  u16 target = 0;
  if (!FixtureByteTarget(fixture, byte, target)) return kNoOutput;
  return FindPatchedOutput(target, 0);
}

// Lists the fixtures in number order. One without a type in use keeps its line, with the number
// alone.
bool PrintFixturesPatch() {
  if (PrintFixed("Fixtures Patch\n\nFix Type  Dmx---dmx   X-Y dm\n")) return true;
  const u32 fixtures = FixturePatchInfo.fixtureCount;
  // Bounded by the table's size as well as by the stored count, so a larger count cannot run past
  // the fixtures.
  for (u32 fixture = 0; fixture < fixtures && fixture < kFixtureCount; ++fixture) {
    ReportLine line;
    line.Printf(0, "%u", fixture + 1);
    const u8 slot = FixtureSlotOf(fixture);
    if (slot != kNoFixtureType && FixtureSlotUsed(slot)) {
      const u32 type = FixtureSlotOffset(slot);
      char name[kTypeNameSize] = {};
      // Copies the bytes without looking for a NUL; the last byte of the zeroed buffer is left
      // alone and ends the text.
      for (u32 i = 0; i + 1 < kTypeNameSize; ++i) name[i] = static_cast<char>(TypeByte(type + kTypeName + i));
      line.Put(4, name, kTypeNameSize - 1);
      const u8 footprint = TypeByte(type + kTypeFootprint);
      // Only the last channel's output is looked up; the first is worked out from the footprint.
      // With the last at index 20 and a footprint of 16, the range starts at 20 - 16 + 1 = 5.
      const u16 last = FixtureByteOutput(fixture, LastChannelSlot(slot));
      // Without the last test the subtraction would go below zero and wrap: an output index of 3
      // with a footprint of 8 has no valid start, so both columns stay blank.
      if (last != kNoOutput && footprint != 0 && last + 1u >= footprint) {
        line.PutDmx(10, static_cast<u16>(last - footprint + 1), true);
        line.PutDmx(16, last, true);
      }
      // The option byte is shown only when order position 1 of the type holds an attribute.
      if (OrderEntry(slot, 1) < kFixtureAttributes) {
        line.Printf(23, "%u", static_cast<u32>(Load8(FixturePatchEntry(fixture) + kFixturePatchOption)));
      }
      const u8 dimmer = OrderEntry(slot, 0);
      // The range test comes first because an entry outside the attributes has no parameter to
      // read. The output column is filled only when the parameter at order position 0 is external,
      // and the output is then that of fixture byte 1.
      if (dimmer < kFixtureAttributes &&
          TypeByte(FixtureParameterAt(slot, dimmer) + kParamCoarseOffset) == kExternalOffset) {
        const u16 output = FixtureByteOutput(fixture, 1);
        if (output != kNoOutput) line.PutDmx(26, output, true);
      }
    }
    if (line.Emit()) return true;
  }
  return PrintDashed();
}

// Samples each user curve at eleven points rather than listing the whole table.
bool PrintCurves() {
  if (PrintFixed("Curves\n\n")) return true;
  // One bit per user curve, starting at bit 0 for kFirstUserCurve, so the third user curve is
  // tested with bit 2. A set bit prints "Hard".
  const u16 hardBits = Load16(kCurveEditorWordOffset);
  for (int curve = kFirstUserCurve; curve < kFirstUserCurve + static_cast<int>(kUserOutputCurves); ++curve) {
    char text[kPrintWidth];
    FormatConsole(text, sizeof text, "US%u-%s\n", static_cast<u32>(curve),
                  (hardBits >> (curve - kFirstUserCurve) & 1) != 0 ? "Hard" : "Soft");
    if (PrintFixed(text)) return true;
    // Points 0 to 9 are labelled with their digit and point 10 with 'F', which keeps the label one
    // character wide.
    for (u8 point = 0; point <= 10; ++point) {
      // The curves lie end to end and are numbered from 1, so curve 1 starts at index 0. The
      // point's input level is the index within the curve, and the byte found there is the output
      // level.
      const u8 level = OutputCurves[static_cast<u32>(curve - 1) * kOutputCurveSize +
                                    GetCurvePointLevel(point)];
      char percent[kFieldTextSize];
      FormatLevel(percent, sizeof percent, level);
      char digits[8];
      // Padded to three digits because the next format reads three characters one by one: level 7
      // gives "007", and a byte never needs more than three.
      FormatConsole(digits, sizeof digits, "%03u", u32{level});
      FormatConsole(text, sizeof text, "%c - %c%c%% - %c%c%c\n",
                    point == 10 ? 'F' : static_cast<char>('0' + point), percent[0], percent[1],
                    digits[0], digits[1], digits[2]);
      if (PrintFixed(text)) return true;
    }
    if (PrintFixed("\n")) return true;
  }
  return PrintDashed();
}

// The names come from GetBuiltinPaletteName, while the number of palettes in a family is held
// here.
bool PrintFixturePalettes() {
  struct Family {
    const char* heading;
    u16 count;
  };
  // A row's position is the family number passed to GetBuiltinPaletteName, so the order of the
  // rows matters. The loop's bound of 6 must follow the number of rows.
  static constexpr Family kFamilies[] = {
      {"Pos Palette\n", 9},    {"\nDim Palette\n", 17}, {"\nCol Palette\n", 39},
      {"\nGob Palette\n", 10}, {"\nBeam Palette\n", 14}, {"\nXtra Palette\n", 8},
  };
  for (u8 family = 0; family < 6; ++family) {
    if (PrintFixed(kFamilies[family].heading)) return true;
    for (u16 n = 1; n <= kFamilies[family].count; ++n) {
      ReportLine line;
      // Two blanks, two digits and " : " fill seven columns, so the name at column 7 follows
      // without a gap. The highest number, 39, still fits.
      line.Printf(0, "  %2u : ", u32{n});
      char name[kPrintWidth] = {};
      // The size given leaves out the last byte, which stays zero from the initialiser and ends
      // the name.
      GetBuiltinPaletteName(name, sizeof name - 1, n, family, 1);
      line.Put(7, name, sizeof name - 1);
      if (line.Emit()) return true;
    }
  }
  return PrintDashed();
}

// Prints one line per event; the target byte decides how the item word is read: as a cue, a macro
// or a device command.
bool PrintTimeCode() {
  if (PrintFixed("Time Code\n\nTC          Pl Item   Text                 Mo Tu We Th Fr Sa Su\n")) {
    return true;
  }
  // Indexed by the bit of the weekday mask, so Sunday comes first here although the printed
  // columns start with Monday.
  static constexpr const char* kDays[7] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
  const u32 count = CountTimeCodeEvents();
  for (u32 index = 0; index < count; ++index) {
    const u32 event = TimeCodeEventAt(index);
    // A zero address ends the list even if the count promised more events.
    if (event == 0) break;
    ReportLine line;
    char time[12] = {};
    FormatTimeCode(time, Load32(event));
    line.Put(0, time, sizeof time - 1);
    const u8 target = Load8(event + kEventTargetField);
    const u16 item = Load16(event + kEventItemField);
    // Targets below the macro code are cue targets: 0 prints as X and the others as Y. Item 0
    // means no cue, so number and text stay blank.
    if (target < kTimeCodeTargetMacro) {
      line.Put(12, target == 0 ? "X" : "Y");
      if (item != 0) {
        line.PutTenths(15, item);
        const u32 cue = FindCue(item);
        // The number is already on the line, so an event whose cue no longer exists shows its
        // number without a text.
        if (cue != 0) line.PutStored(22, cue + kCueTextField, kCueTextSize);
      }
    } else if (target == kTimeCodeTargetMacro) {
      line.Put(12, "Ma:");
      if (item != 0) {
        line.PutTenths(15, item);
        const u32 macro = FindMacroRecord(item);
        if (macro != 0) line.PutStored(22, macro + kMacroTextField, kMacroTextSize);
      }
    } else {
      // For the remaining targets the distance from kTimeCodeTargetDevice is passed as the device,
      // and the label takes the place of both the number and the text.
      char label[24] = {};
      FormatDeviceCommandLabel(label, static_cast<u8>(target - kTimeCodeTargetDevice), item);
      line.Put(12, label, sizeof label - 1);
    }
    const u8 days = Load8(event + kEventWeekdaysField);
    // Monday first: mask bits 1..6, then Sunday (bit 0).
    for (u32 d = 0; d < 7; ++d) {
      // d = 0 gives bit 1, Monday, at column 43; d = 6 gives 7 % 7 = 0, Sunday, at column 61.
      const u32 bit = (d + 1) % 7;
      if ((days >> bit & 1) != 0) line.Put(43 + 3 * d, kDays[bit]);
    }
    if (line.Emit()) return true;
  }
  return PrintDashed();
}

// A text of the fixture type cache, at most `size` characters, up to its NUL.
void TypeText(char* out, u32 at, u32 size) {
  u32 i = 0;
  for (; i < size; ++i) {
    const char c = static_cast<char>(TypeByte(at + i));
    if (c == '\0') break;
    out[i] = c;
  }
  out[i] = '\0';
}

// Prints the control channel as Par=0 and then its commands. PrintTypeParameter numbers its lines
// from 1, so the two do not clash.
bool PrintTypeCommands(u32 type) {
  const u8 offset = TypeByte(type + kTypeControlOffset);
  // A type without a control channel prints nothing here; false lets the caller go on with the
  // parameters.
  if (offset > kExternalOffset) return false;
  char text[kPrintWidth + 1];
  char channel[8];
  if (offset == kExternalOffset) {
    FormatConsole(channel, sizeof channel, "ALL");
  } else {
    FormatConsole(channel, sizeof channel, "%-2u ", offset + 1u);
  }
  FormatConsole(text, sizeof text, "          Par=0  Control  Ch=%s Home=%u\n", channel,
                u32{TypeByte(type + kTypeControlHome)});
  if (PrintFixed(text) || PrintFixed("                    Step Name   Level Time Pal\n")) return true;
  // The stored offset counts from the start of the type's own data, not from the start of the
  // cache.
  const u32 controls = type + TypeLong(type + kTypeControlsOffset);
  // The stored count is capped, so a count too large cannot lead the loop past the command table.
  const u32 count = std::min<u32>(TypeByte(type + kTypeControlCount), kMaxControls);
  for (u32 c = 0; c < count; ++c) {
    const u32 control = controls + c * kControlSize;
    char name[kParamNameSize + 1];
    TypeText(name, control + kControlName, 6);
    static constexpr const char* kKinds[3] = {"On ", "Off", "Rst"};
    const u8 kind = TypeByte(control + kControlCode);
    // A code outside the three kinds prints blanks instead of reading past the table.
    FormatConsole(text, sizeof text, "                    %-2u   %-6s %-3u   %-2u   %s\n", c + 1,
                  name, u32{TypeByte(control + kControlValue)}, u32{TypeByte(control + kControlTime)},
                  kind < 3 ? kKinds[kind] : "   ");
    if (PrintFixed(text)) return true;
  }
  return false;
}

// Prints one summary line, a heading and the steps. position is the place in the type's order, not
// the parameter's index in the type.
bool PrintTypeParameter(u32 position, u32 parameter) {
  char text[kPrintWidth + 1];
  char name[kParamNameSize + 1];
  TypeText(name, parameter + kParamName, kParamNameSize);
  const u8 function = TypeByte(parameter + kParamFunction);
  const u8 coarse = TypeByte(parameter + kParamCoarseOffset);
  const u8 fine = TypeByte(parameter + kParamFineOffset);
  char coarseText[8];
  char fineText[8];
  // An offset of 4 prints as channel 5, 98 prints as "EXT" and anything above prints blanks, all
  // three characters wide so that the later columns stay aligned.
  if (coarse < kExternalOffset) {
    FormatConsole(coarseText, sizeof coarseText, "%-2u ", coarse + 1u);
  } else {
    FormatConsole(coarseText, sizeof coarseText, coarse == kExternalOffset ? "EXT" : "   ");
  }
  if (fine <= kExternalOffset) {
    FormatConsole(fineText, sizeof fineText, "+%-2u", fine + 1u);
  } else {
    FormatConsole(fineText, sizeof fineText, "   ");
  }
  static constexpr const char* kFamilies[6] = {"    ", "pos ", "col ", "gob ", "beam", "xtra"};
  const u8 family = TypeByte(parameter + kParamGroup);
  // The home value is a 16-bit word shown by its high byte, so 0x8000 prints as 128.
  FormatConsole(text, sizeof text, "          Par=%-2u %-8s Num=%-3u Ch=%s%s %c %s %c Home=%u\n",
                position + 1, name, u32{function}, coarseText, fineText,
                TypeByte(parameter + kParamInvert) != 0 ? 'i' : ' ',
                family < 6 ? kFamilies[family] : "    ", TypeByte(parameter + kParamFade) != 0 ? 'f' : ' ',
                static_cast<u32>(TypeWord(parameter + kParamHome) >> 8));
  if (PrintFixed(text)) return true;
  const bool palettes = FunctionHasStepPalettes(function);
  // Function 50 differs from the rest only in wording: the flag column is headed "Dark" with 'd'
  // for a set flag, in place of "Stop" with 's'.
  const bool scroller = function == 50;
  // Both formats take exactly one text argument, so the choice between them does not change the
  // argument list.
  FormatConsole(text, sizeof text, palettes ? "                    Step Name   Min Max %s Palette\n"
                                            : "                    Step Name   Min Max %s\n",
                scroller ? "Dark" : "Stop");
  if (PrintFixed(text)) return true;
  const u32 steps = std::min<u32>(TypeWord(parameter + kParamStepCount), kMaxSteps);
  for (u32 k = 0; k < steps; ++k) {
    const u32 step = FixtureStepAt(parameter, k);
    char stepName[kStepNameSize + 1];
    TypeText(stepName, step + kStepName, 6);
    const char flag = TypeByte(step + kStepStop) != 0 ? (scroller ? 'd' : 's') : ' ';
    // Minimum and maximum are words shown by their high byte: 0x7FFF prints as 127. The last
    // column stays empty for a function without step palettes.
    FormatConsole(text, sizeof text, "                    %-2u   %-6s %3u %3u %c    %s\n", k + 1,
                  stepName, static_cast<u32>(TypeWord(step + kStepMinimum) >> 8),
                  static_cast<u32>(TypeWord(step + kStepMaximum) >> 8), flag,
                  palettes ? StepPaletteName(function, TypeByte(step + kStepPaletteCode)) : "");
    if (PrintFixed(text)) return true;
  }
  return false;
}

// Goes through all the type slots. An empty one still gets its heading and a line of blanks and
// zeros, so the slot numbers run without gaps.
bool PrintFixturesCache() {
  if (PrintFixed("Fixtures Cache\n\n")) return true;
  for (u8 slot = 0; slot < kFixtureTypeSlotCount; ++slot) {
    if (PrintFixed("Fixt Name  Ch Comment                   Manuf Id   File         Move   X\xBA  "
                   "Y\xBA\n")) {
      return true;
    }
    const bool used = FixtureSlotUsed(slot);
    // The 0 for an empty slot is not a usable offset: the reads of type data below are guarded by
    // used.
    const u32 type = used ? FixtureSlotOffset(slot) : 0;
    char name[kTypeNameSize] = {};
    char comment[kTypeCommentSize + 1] = {};
    char file[kTypeFileNameSize] = {};
    if (used) {
      TypeText(name, type + kTypeName, kTypeNameSize - 1);
      TypeText(comment, type + kTypeComment, kTypeCommentSize);
      TypeText(file, type + kTypeFileName, kTypeFileNameLength);
    }
    static constexpr const char* kMounts[3] = {"      ", "MIRROR", "HEAD  "};
    const u8 mount = used ? TypeByte(type + kTypeMount) : 0;
    char text[kPrintWidth + 1];
    FormatConsole(text, sizeof text, "%-2u   %-5s %-2u %-25s %-5s %02u%02u %-12s %s %-3u %u\n",
                  slot + 1u, name, used ? u32{TypeByte(type + kTypeFootprint)} : 0u, comment,
                  used ? ManufacturerCode(TypeByte(type + kTypeManufacturer)) : "",
                  used ? u32{TypeByte(type + kTypeManufacturer)} : 0u,
                  used ? u32{TypeByte(type + kTypeModel)} : 0u, file, mount < 3 ? kMounts[mount] : kMounts[0],
                  used ? u32{TypeWord(type + kTypePanDegrees)} : 0u,
                  used ? u32{TypeWord(type + kTypeTiltDegrees)} : 0u);
    if (PrintFixed(text)) return true;
    if (!used) continue;
    // The control channel goes first so that Par=0 stands ahead of Par=1.
    if (PrintTypeCommands(type)) return true;
    const u8 parameters = TypeByte(type + kTypeParameterCount);
    // Follows the order table rather than the parameter table. A skipped position leaves a hole in
    // the numbering: if only position 2 is empty, Par=2 is followed by Par=4.
    for (u32 p = 0; p < kOrderPositions; ++p) {
      const u8 entry = OrderEntry(slot, static_cast<u8>(p));
      // Drops empty positions and entries that point past the type's own parameters.
      if (entry >= kOrderEmpty || entry >= parameters) continue;
      if (PrintTypeParameter(p, FixtureParameterAt(slot, entry))) return true;
    }
  }
  return PrintDashed();
}

// A text of the device cache, at most `size` characters.
void PutDeviceText(char* out, u32 at, u32 size) {
  u32 i = 0;
  for (; i < size && at + i < kDeviceCacheSize && g_DeviceCache.bytes[at + i] != 0; ++i) {
    out[i] = static_cast<char>(g_DeviceCache.bytes[at + i]);
  }
  out[i] = '\0';
}

// Prints every slot with its serial settings and then its commands, without testing whether the
// slot is in use.
bool PrintDevicesCache() {
  if (PrintFixed("Devices Cache\n\n")) return true;
  // Indexed by the codes stored in the slot. An unknown code prints as many blanks as an entry is
  // wide, which keeps the columns in place.
  static constexpr const char* kBauds[5] = {"9600  ", "19200 ", "38400 ", "57600 ", "115200"};
  static constexpr const char* kParities[3] = {"None", "Odd ", "Even"};
  constexpr u32 kCommandNameSize = 12;
  constexpr u32 kCommandDataSize = 40;
  for (u32 slot = 0; slot < kDeviceSlotCount; ++slot) {
    const u32 at = DeviceSlotOffset(slot);
    const u8* d = g_DeviceCache.bytes + at;
    char fileName[kTypeFileNameSize] = {};
    PutDeviceText(fileName, at + kDeviceSlotFileName, kTypeFileNameLength);
    const u8 baud = d[kDeviceSlotBaud];
    const u8 parity = d[kDeviceSlotParity];
    // Capped at the slot's room for commands; the capped number is also the one printed.
    const u32 commands = std::min<u32>(LoadLE16(d + kDeviceSlotCommandCount), kDeviceCommandSlots);
    char text[kPrintWidth + 1];
    FormatConsole(text, sizeof text, "%u      %s  %s  %c         %s    %c         %u\n", slot + 1,
                  fileName, baud < 5 ? kBauds[baud] : "      ", d[kDeviceSlotDataBits] != 0 ? '8' : '7',
                  parity < 3 ? kParities[parity] : "    ", d[kDeviceSlotStopBits] != 0 ? '2' : '1',
                  commands);
    // The calls run from left to right and the first that asks for a stop keeps the later ones
    // from printing.
    if (PrintFixed("Device FileName      Bauds   DataBits  Parity  StopBits  Commands\n") ||
        PrintFixed(text) || PrintFixed("          Cmd Name         Data\n")) {
      return true;
    }
    for (u32 c = 0; c < commands; ++c) {
      const u32 command = at + kDeviceSlotCommands + c * kDeviceCommandSize;
      char name[kCommandNameSize + 1];
      char data[kCommandDataSize + 1];
      PutDeviceText(name, command, kCommandNameSize);
      // The data starts 14 bytes into the command, two bytes after the end of the 12-byte name.
      PutDeviceText(data, command + 14, kCommandDataSize);
      FormatConsole(text, sizeof text, "          %-3u %-12s %s\n", c + 1, name, data);
      if (PrintFixed(text)) return true;
    }
  }
  return PrintDashed();
}

// The MIDI patch's words (the show memory's MidiPatch).
constexpr u32 kMidiFaders = 0;
// These are byte offsets of two-byte words. Faders have bytes 0 to 95 and master keys 128 to 223,
// room for 48 masters in each group.
constexpr u32 kMidiAnalogs = 96;
constexpr u32 kMidiWheels = 112;
constexpr u32 kMidiMasterKeys = 128;
constexpr u32 kMidiConsoleKeys = 224;
constexpr u32 kMidiProgramChange = 870;
constexpr u32 kMidiMouseKeyboard = 872;
// This value has the inactive and controller bits set too, so it must be tested as a whole word
// before either flag is read.
constexpr u16 kMidiNone = 0xFFFF;
constexpr u16 kMidiInactive = 0x8000;
constexpr u16 kMidiController = 0x4000;
constexpr u32 kMidiConsoleKeyCount = 95;
constexpr u16 kMidiNumberMask = 0x1FFF;

u16 MidiWord(u32 at) { return Load16(kMidiPatchOffset + at); }

// An element's line: its name at 0 and its MIDI code at `column`, or "-" one further.
bool PrintMidiElement(const char* name, u32 at, u32 column) {
  ReportLine line;
  line.Put(0, name);
  const u16 code = MidiWord(at);
  if (code == kMidiNone) {
    line.Put(column + 1, "-");
  } else {
    // 0x4007 prints as "*C7" and 0x8024 as " N36": the star marks an active element, and the
    // letter tells a controller from a note.
    line.Printf(column, "%c%c%u", (code & kMidiInactive) != 0 ? ' ' : '*',
                (code & kMidiController) != 0 ? 'C' : 'N', static_cast<u32>(code & kMidiNumberMask));
  }
  return line.Emit();
}

// Prints the groups in the order of their offsets, then the program change range and the mouse
// range, which have forms of their own.
bool PrintMidiPatch() {
  if (PrintFixed("Midi Patch\n\n")) return true;
  const u32 masters = MasterCount();
  char name[16];
  for (u32 m = 0; m < masters; ++m) {
    FormatConsole(name, sizeof name, "M%u", m + 1);
    if (PrintMidiElement(name, kMidiFaders + 2 * m, 3)) return true;
  }
  static constexpr const char* kAnalogs[5] = {"X1", "X2", "SX", "SM", "GM"};
  for (u32 j = 0; j < 5; ++j) {
    if (PrintMidiElement(kAnalogs[j], kMidiAnalogs + 2 * j, 3)) return true;
  }
  for (u8 j = 0; j < 8; ++j) {
    if (PrintMidiElement(GetWheelName(j), kMidiWheels + 2u * j, 3)) return true;
  }
  // The same M labels appear a second time, now for the masters' keys instead of their faders.
  for (u32 m = 0; m < masters; ++m) {
    FormatConsole(name, sizeof name, "M%u", m + 1);
    if (PrintMidiElement(name, kMidiMasterKeys + 2 * m, 3)) return true;
  }
  // Key names are longer than the other names, so the code moves from column 3 to column 7.
  for (u32 k = 0; k < kMidiConsoleKeyCount; ++k) {
    if (PrintMidiElement(GetKeyName(static_cast<u8>(k)), kMidiConsoleKeys + 2 * k, 7)) return true;
  }
  const u16 program = MidiWord(kMidiProgramChange);
  // The low 15 bits hold a zero-based page: a stored 4 prints as page 5.
  const u32 firstPage = (program & 0x7FFFu) + 1;
  char text[kPrintWidth];
  FormatConsole(text, sizeof text, "PC Page%c%u\n", (program & kMidiInactive) != 0 ? ' ' : '*',
                firstPage);
  if (PrintFixed(text)) return true;
  // The range covers 128 pages: from page 5 it ends at 132, while from page 900 it would reach
  // 1027 and is cut to 999.
  FormatConsole(text, sizeof text, "     to %u\n", std::min<u32>(firstPage + 127, 999));
  if (PrintFixed(text) || PrintFixed("Keyboard\n")) return true;
  ReportLine mouse;
  ReportLine to;
  mouse.Put(0, "& Mouse -");
  const u16 keyboard = MidiWord(kMidiMouseKeyboard);
  if (keyboard != kMidiNone) {
    const u32 first = keyboard & kMidiNumberMask;
    // Starts on the blank before the dash, so the 'C' replaces the dash. A stored 20 gives "*C20",
    // and the second line ends the run of five controllers at C24.
    mouse.Printf(7, "%cC%u", (keyboard & kMidiInactive) != 0 ? ' ' : '*', first);
    to.Printf(0, "     to C%u", first + 4);
  }
  // With nothing assigned, the dash stays on the first line and the second goes out blank.
  if (mouse.Emit() || to.Emit()) return true;
  return PrintDashed();
}

// The help screen's bytes as the report writes them; 0 drops the byte.
char HelpByte(u8 c) {
  struct Swap {
    u8 from;
    u8 to;
  };
  static constexpr Swap kSwaps[] = {
      {0x01, 0x7C}, {0x02, 0x86}, {0x1A, 0xBB}, {0x1B, 0xAB}, {0x81, 0xFC},
      {0x85, 0xE0}, {0x87, 0xE7}, {0x88, 0xEA}, {0x8A, 0xE8}, {0x93, 0xF4},
      {0xA0, 0xE1}, {0xA1, 0xED}, {0xA2, 0xF3}, {0xA3, 0xFA}, {0x82, 0xE9},
      {0xA4, 0xF1}, {0xA5, 0xD1}, {0xA7, 0xBA}, {0xA8, 0xBF}, {0xFA, 0x95},
  };
  if (c == 0xC0) return 0;
  // The source values are distinct, so the order of the table does not matter. A byte that is not
  // listed passes unchanged.
  for (const Swap& s : kSwaps) {
    if (s.from == c) return static_cast<char>(s.to);
  }
  return static_cast<char>(c);
}

// Rebuilds the text line by line, expanding tabs and swapping bytes, with a dashed line after
// every 34 lines.
bool PrintHelp() {
  constexpr u32 kPageLines = 34;
  const char* text = MessageText(kMsgHelpText);
  // Text stops at kPrintWidth characters; the two extra places take the newline and the NUL.
  char line[kPrintWidth + 2];
  u32 length = 0;
  u32 lines = 0;
  // Length is reset before printing because the buffer is already closed by its NUL. True means
  // stop, whether it came from the text line or the dashed line.
  auto endLine = [&]() {
    line[length++] = '\n';
    line[length] = '\0';
    length = 0;
    if (PrintFixed(line)) return true;
    if (++lines % kPageLines == 0) return PrintDashed();
    return false;
  };
  for (const char* p = text; *p != '\0'; ++p) {
    const u8 c = static_cast<u8>(*p);
    if (c == '\n') {
      if (endLine()) return true;
      continue;
    }
    if (c == '\t') {
      // A tab adds at least one blank and runs on to the next multiple of 8: from 5 to 8, from 8
      // to 16. It ends early at the report line's width.
      do {
        if (length < kPrintWidth) line[length++] = ' ';
      } while (length % 8 != 0 && length < kPrintWidth);
      continue;
    }
    const char out = HelpByte(c);
    // A help line longer than a report line is cut at the report line's width.
    if (out != 0 && length < kPrintWidth) line[length++] = out;
  }
  // Prints a last line that has no newline at its end.
  if (length != 0 && endLine()) return true;
  // A text of 68 lines has just had its dashed line from endLine, so none is added; one of 70
  // lines still needs it, and so does an empty text.
  return lines % kPageLines == 0 && lines != 0 ? false : PrintDashed();
}

}  // namespace

bool PrintSettingsItem(u8 item) {
  switch (item) {
    case kPrintChannelsPatch:
      return PrintChannelsPatch();
    case kPrintDimmersPatch:
      return PrintDimmersPatch();
    case kPrintFixturesPatch:
      return PrintFixturesPatch();
    case kPrintCurves:
      return PrintCurves();
    case kPrintFixturesCache:
      return PrintFixturesCache();
    case kPrintFixturePalettes:
      return PrintFixturePalettes();
    case kPrintDevicesCache:
      return PrintDevicesCache();
    case kPrintMidiPatch:
      return PrintMidiPatch();
    case kPrintTimeCode:
      return PrintTimeCode();
    case kPrintHelp:
      return PrintHelp();
    // An item that is not handled here prints nothing and does not stop the report.
    default:
      return false;
  }
}

}  // namespace zn
