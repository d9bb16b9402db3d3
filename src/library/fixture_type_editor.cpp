/*
 * Holds the one fixture type being edited and checks and applies what is typed into it. A slot
 * record is decoded into FixtureEditBuffer, or a blank type is started there, and the Apply
 * functions then change single fields by row and column. They return 0 when the value is taken and
 * a message number when it is refused, and a refusal leaves the buffer as it was. They do not
 * refresh the footprint, the sub-indexes or the derived indexes; RecomputeFixtureEditDerived does
 * that from the current counts. Comparing decodes the slot again into a second buffer, so the
 * cache record itself is only read here.
 */
#include "library/fixture_type_editor.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/file_names.h"
#include "core/message_numbers.h"
#include "library/type_names.h"

namespace zn {

FixtureEditBufferState FixtureEditBuffer;

namespace {

FixtureEditBufferState& B() { return FixtureEditBuffer; }

// The buffer as the slot holds it, for the comparison.
FixtureEditBufferState g_SlotCopy;

// Home values and families the function codes set when typed.
constexpr u8 kKeep = 0xFF;
// What typing a function code does to the home value: kHomeKeep leaves it, kHomeCentre sets
// 0x7FFF, and kHomeDimmer sets 0 only if the old value is above 255.
enum HomeRule : u8 { kHomeKeep, kHomeCentre, kHomeDimmer };

// One row of the function code table: the defaults ApplyFunctionCode writes into a parameter when
// its code is typed.
struct FunctionCode {
  u8 code;
  // Name returned by FixtureFunctionName. It differs from parameterName only for code 50, listed
  // as "Scroll" but written into the row as "Scroller".
  const char* listName;
  const char* parameterName;
  u8 family;  // stored family, or kKeep
  // A 0 leaves the parameter's fade as it is; it does not clear it. Changing a row from Red to
  // Gobo therefore keeps fade at 1.
  u8 fade;    // 1: fade set
  HomeRule home;
  const char* step;  // the one step the code gives, or nullptr
};

// The codes have gaps, such as 3 to 18, and a code without a row here cannot be typed.
// FixturePaletteLimit switches on the same numbers, so a changed code must be changed there too.
constexpr FunctionCode kFunctionCodes[] = {
    {0, "X", "X", 1, 1, kHomeCentre, "Pan"},
    {1, "Y", "Y", 1, 1, kHomeCentre, "Tilt"},
    {2, "XY-Func", "XY-Func", kKeep, 0, kHomeKeep, nullptr},
    {19, "S-Pos", "S-Pos", kKeep, 0, kHomeKeep, nullptr},
    {20, "Dimmer", "Dimmer", 0, 1, kHomeDimmer, "Dimmer"},
    {21, "Shutter", "Shutter", 6, 0, kHomeKeep, nullptr},
    {22, "Strobo", "Strobo", 6, 0, kHomeKeep, nullptr},
    {39, "S-Dim", "S-Dim", 6, 0, kHomeKeep, nullptr},
    {40, "Cyan", "Cyan", 2, 1, kHomeKeep, "Cyan"},
    {41, "Magenta", "Magenta", 2, 1, kHomeKeep, "Magent"},
    {42, "Yellow", "Yellow", 2, 1, kHomeKeep, "Yellow"},
    {43, "Red", "Red", 2, 1, kHomeKeep, "Red"},
    {44, "Green", "Green", 2, 1, kHomeKeep, "Green"},
    {45, "Blue", "Blue", 2, 1, kHomeKeep, "Blue"},
    {46, "Amber", "Amber", 2, 1, kHomeKeep, "Amber"},
    {47, "Color", "Color", 2, 0, kHomeKeep, nullptr},
    {48, "Col-Fnc", "Col-Fnc", 2, 0, kHomeKeep, nullptr},
    {49, "Correct", "Correct", 2, 0, kHomeKeep, nullptr},
    {50, "Scroll", "Scroller", 2, 0, kHomeKeep, nullptr},
    {59, "S-Col", "S-Col", kKeep, 0, kHomeKeep, nullptr},
    {60, "Gobo", "Gobo", 3, 0, kHomeKeep, nullptr},
    {61, "Gobo->", "Gobo->", kKeep, 0, kHomeKeep, nullptr},
    {79, "S-Gob", "S-Gob", kKeep, 0, kHomeKeep, nullptr},
    {80, "Focus", "Focus", kKeep, 0, kHomeKeep, nullptr},
    {81, "Iris", "Iris", kKeep, 0, kHomeKeep, nullptr},
    {82, "Frost", "Frost", kKeep, 0, kHomeKeep, nullptr},
    {83, "Zoom", "Zoom", kKeep, 0, kHomeKeep, nullptr},
    {84, "Shaper", "Shaper", kKeep, 0, kHomeKeep, nullptr},
    {85, "Blade A", "Blade A", 4, 1, kHomeKeep, "BladeA"},
    {86, "Blade B", "Blade B", 4, 1, kHomeKeep, "BladeB"},
    {87, "Blade C", "Blade C", 4, 1, kHomeKeep, "BladeC"},
    {88, "Blade D", "Blade D", 4, 1, kHomeKeep, "BladeD"},
    {89, "Blade->", "Blade->", kKeep, 0, kHomeKeep, nullptr},
    {99, "S-Beam", "S-Beam", kKeep, 0, kHomeKeep, nullptr},
    {100, "Effect", "Effect", 5, 0, kHomeKeep, nullptr},
    {101, "Prism", "Prism", 5, 0, kHomeKeep, nullptr},
    {102, "Prism->", "Prism->", 5, 0, kHomeKeep, nullptr},
    {103, "XY-Spd", "XY-Spd", kKeep, 0, kHomeKeep, nullptr},
    {104, "Col-Spd", "Col-Spd", kKeep, 0, kHomeKeep, nullptr},
    {105, "Speed", "Speed", kKeep, 0, kHomeKeep, nullptr},
    {106, "Control", "Control", kKeep, 0, kHomeKeep, nullptr},
    {107, "User", "User", kKeep, 0, kHomeKeep, nullptr},
    {119, "S-Xtra", "S-Xtra", kKeep, 0, kHomeKeep, nullptr},
};

// Searches by code, not by position, because the codes are not consecutive. Returns nullptr for an
// unknown code, which ApplyFunctionCode turns into a refusal.
const FunctionCode* FindFunctionCode(u32 code) {
  for (const FunctionCode& f : kFunctionCodes) {
    if (f.code == code) return &f;
  }
  return nullptr;
}

// Typed families 0 NONE, 1 POS, 3 COL, 4 GOB, 5 BEAM, 6 XTRA, stored 0..5; 2 (DIM) is kKeep.
constexpr u8 kTypedFamilies[7] = {0, 1, kKeep, 2, 3, 4, 5};

constexpr u16 kRefused = kMsgValueNotAllowed;
constexpr u8 kKindOn = 0;

// Text into a field of `size` bytes: at most `length` characters, the rest NUL.
template <std::size_t N>
void SetText(char (&field)[N], std::string_view text, std::size_t length) {
  // The whole field is cleared first because the comparisons use memcmp over the full array:
  // leftovers of a longer old text behind the NUL would make equal names look different.
  std::memset(field, 0, N);
  // The N - 1 bound keeps the last byte NUL, so a field can be read as a C string even when the
  // text fills it.
  const std::size_t n = std::min({text.size(), length, N - 1});
  for (std::size_t i = 0; i < n && text[i] != '\0'; ++i) field[i] = text[i];
}

// A text of the slot record (`length` bytes at `from`) into a buffer field.
template <std::size_t N>
void SetTextFrom(char (&field)[N], u32 from, std::size_t length) {
  // Record texts may fill their field without a closing NUL. The zeroed array and the limit of 31
  // copied bytes guarantee one for strlen.
  char text[32] = {};
  for (std::size_t i = 0; i < length && i < sizeof text - 1; ++i)
    text[i] = static_cast<char>(TypeByte(from + static_cast<u32>(i)));
  SetText(field, std::string_view(text, std::strlen(text)), length);
}

bool IsDimmer(const FixtureEditParameter& p) { return p.function == kFunctionDimmer; }

// Whether any later step of the parameter's list has a name.
bool NamedStepFollows(const FixtureEditParameter& p, u32 step) {
  // The search runs to the step limit of the function and not to stepCount, so a step named beyond
  // the count is found as well.
  for (u32 i = step + 1; i < FixtureStepLimit(p); ++i) {
    if (p.steps[i].name[0] != 0) return true;
  }
  return false;
}

// Decodes a slot record into a buffer. The buffer is reset first, so an unused slot gives a
// default buffer and entries past the stored counts hold default values, which
// CompareFixtureEditBuffer relies on.
void LoadInto(FixtureEditBufferState& b, u8 slot) {
  b = FixtureEditBufferState{};
  if (!FixtureSlotUsed(slot)) return;
  const u32 t = FixtureSlotOffset(slot);
  SetTextFrom(b.name, t + kTypeName, kTypeNameSize - 1);
  SetTextFrom(b.fileName, t + kTypeFileName, kTypeFileNameLength);
  SetTextFrom(b.comment, t + kTypeComment, kTypeCommentSize);
  b.pan = TypeWord(t + kTypePanDegrees);
  b.tilt = TypeWord(t + kTypeTiltDegrees);
  b.manufacturer = TypeByte(t + kTypeManufacturer);
  b.model = TypeByte(t + kTypeModel);
  b.footprint = TypeByte(t + kTypeFootprint);
  b.kind = TypeByte(t + kTypeMount);
  b.controlChannel = TypeByte(t + kTypeControlOffset);
  b.controlHome = TypeByte(t + kTypeControlHome);
  // The stored counts are cut to the array sizes, since the loops below use them as bounds for
  // writing into the buffer's arrays.
  b.controlCount = std::min(TypeByte(t + kTypeControlCount), kMaxControls);
  b.parameterCount = std::min(TypeByte(t + kTypeParameterCount), kMaxParameters);
  // The controls offset stored in the record counts from the start of the record, so the slot's
  // own offset is added.
  const u32 controls = t + TypeLong(t + kTypeControlsOffset);
  for (u32 i = 0; i < b.controlCount; ++i) {
    const u32 c = controls + i * kControlSize;
    FixtureEditControl& e = b.controls[i];
    SetTextFrom(e.name, c + kControlName, kFileControlNameSize);
    e.level = TypeByte(c + kControlValue);
    e.time = TypeByte(c + kControlTime);
    e.kind = TypeByte(c + kControlCode);
  }
  for (u32 k = 0; k < b.parameterCount; ++k) {
    const u32 p = FixtureParameterAt(slot, k);
    FixtureEditParameter& e = b.parameters[k];
    SetTextFrom(e.name, p + kParamName, kParamNameSize);
    e.home = TypeWord(p + kParamHome);
    e.function = TypeByte(p + kParamFunction);
    e.subIndex = TypeByte(p + kParamSubIndex);
    e.coarse = TypeByte(p + kParamCoarseOffset);
    e.fine = TypeByte(p + kParamFineOffset);
    e.invert = TypeByte(p + kParamInvert);
    e.family = TypeByte(p + kParamGroup);
    e.fade = TypeByte(p + kParamFade);
    e.attribute = TypeByte(p + kParamAttribute);
    e.stepCount = std::min<u16>(TypeWord(p + kParamStepCount), kMaxSteps);
    for (u32 i = 0; i < e.stepCount; ++i) {
      const u32 s = FixtureStepAt(p, i);
      FixtureEditStep& step = e.steps[i];
      SetTextFrom(step.name, s + kStepName, kFileStepNameSize);
      step.minimum = TypeWord(s + kStepMinimum);
      step.maximum = TypeWord(s + kStepMaximum);
      step.flag = TypeByte(s + kStepStop);
      step.palette = TypeByte(s + kStepPaletteCode);
    }
  }
  // Replaces the stored footprint and sub-indexes read above with values worked out from the
  // channels and functions, and fills the derived indexes, which are not read from the record.
  RecomputeFixtureEditDerived(b);
}

bool SameStep(const FixtureEditStep& a, const FixtureEditStep& b) {
  return std::memcmp(a.name, b.name, sizeof a.name) == 0 && a.minimum == b.minimum &&
         a.maximum == b.maximum && a.flag == b.flag && a.palette == b.palette;
}

// The edited fields of a parameter (the derived index and the cache's attribute apart).
bool SameParameter(const FixtureEditParameter& a, const FixtureEditParameter& b) {
  // The attribute and the sub-index are left out on purpose: the sub-index follows from the order
  // of the functions, so it is no edit of its own.
  if (std::memcmp(a.name, b.name, sizeof a.name) != 0 || a.home != b.home ||
      a.function != b.function || a.coarse != b.coarse || a.fine != b.fine ||
      a.invert != b.invert || a.family != b.family || a.fade != b.fade ||
      a.stepCount != b.stepCount) {
    return false;
  }
  // All step entries are compared, not just the first stepCount, so a value typed into a step
  // beyond the count also shows as a change.
  for (u32 i = 0; i < kMaxSteps; ++i) {
    if (!SameStep(a.steps[i], b.steps[i])) return false;
  }
  return true;
}

bool SameControl(const FixtureEditControl& a, const FixtureEditControl& b) {
  return std::memcmp(a.name, b.name, sizeof a.name) == 0 && a.level == b.level &&
         a.time == b.time && a.kind == b.kind;
}

// ---- Typed values of the definition view ------------------------------------------------

u16 ApplyFunctionCode(FixtureEditParameter& p, u32 value) {
  // The lookup comes before any write, so an unknown code leaves the row untouched.
  const FunctionCode* f = FindFunctionCode(value);
  if (f == nullptr) return kRefused;
  // An empty name marks an unused row. It starts from defaults so that no channel or step left in
  // it carries over; a named row keeps its channels and whatever the new code does not set.
  if (p.name[0] == 0) p = FixtureEditParameter{};
  p.function = f->code;
  SetText(p.name, f->parameterName, kParamNameSize);
  if (f->family != kKeep) p.family = f->family;
  if (f->fade != 0) p.fade = 1;
  if (f->home == kHomeCentre) p.home = 0x7FFF;
  if (f->home == kHomeDimmer && p.home > 255) p.home = 0;
  // Codes with a step of their own get it over the full range 0 to 0xFFFF as the only counted
  // step. Codes without one, such as Gobo, keep the steps the row already has.
  if (f->step != nullptr) {
    if (IsDimmer(p)) {
      // For a dimmer the steps behind the first are emptied too, not merely left outside the
      // count.
      for (FixtureEditStep& s : p.steps) s = FixtureEditStep{};
    }
    FixtureEditStep& s = p.steps[0];
    SetText(s.name, f->step, kFileStepNameSize);
    s.minimum = 0;
    s.maximum = 0xFFFF;
    s.flag = 0;
    s.palette = IsDimmer(p) ? kDimmerPaletteCode : kNoPaletteCode;
    p.stepCount = 1;
  }
  // Only a dimmer may stand on all channels, the rule the channel column enforces with its value
  // 99. A row changed from Dimmer to another function loses that setting here.
  if (!IsDimmer(p) && p.coarse == kOffsetAllChannels) p.coarse = kOffsetNone;
  return 0;
}

// Applies a number typed into a parameter row. `p` must be an element of the edit buffer's own
// array, because the invert column works out its index from the address.
u16 ApplyParameterNumber(FixtureEditParameter& p, i16 column, u32 value) {
  switch (column) {
    case kEditColumnNum:
      return ApplyFunctionCode(p, value);
    case kEditColumnCh:
      if (value > 98 && !(value == 99 && IsDimmer(p))) return kRefused;
      // Channels are typed from 1 and stored as offsets from 0: typed 5 is stored as 4, and typed
      // 0 means no channel.
      p.coarse = value == 0 ? kOffsetNone : static_cast<u8>(value - 1);
      return 0;
    case kEditColumnFn:
      // A dimmer takes no fine channel, so the only value accepted for it is 0, which clears the
      // field.
      if (value > 99 || (value != 0 && IsDimmer(p))) return kRefused;
      p.fine = value == 0 ? kOffsetNone : static_cast<u8>(value - 1);
      return 0;
    case kEditColumnInvert:
      if (value > 1) return kRefused;
      // Inverting toggles and mirrors the home value and steps, so it must run only on a real
      // change. Typing 1 on an already inverted row would otherwise turn it back.
      if (value != p.invert) {
        InvertFixtureParameter(static_cast<u8>(&p - B().parameters));
      }
      return 0;
    case kEditColumnFamily:
      if (value > 6) return kRefused;
      // Typed 2 is accepted without an error but leaves the family as it is; typed 3 stores 2.
      if (kTypedFamilies[value] != kKeep) p.family = kTypedFamilies[value];
      return 0;
    case kEditColumnFade:
      if (value > 1) return kRefused;
      p.fade = static_cast<u8>(value);
      return 0;
    case kEditColumnHome:
      if (value > 255) return kRefused;
      // The home value is 16 bits wide and the typed byte becomes its high byte: 128 is stored as
      // 0x8000.
      p.home = static_cast<u16>(value << 8);
      return 0;
    default:
      return kRefused;
  }
}

u16 ApplyHeaderNumber(i16 column, u32 value) {
  FixtureEditBufferState& b = B();
  switch (column) {
    case kEditColumnManufacturer:
      if (value > 99 || std::strcmp(ManufacturerCode(static_cast<u8>(value)), "?????") == 0) {
        return kRefused;
      }
      b.manufacturer = static_cast<u8>(value);
      return 0;
    case kEditColumnModel:
      if (value > 99) return kRefused;
      b.model = static_cast<u8>(value);
      return 0;
    case kEditColumnMount:
      if (value > 2) return kRefused;
      b.kind = static_cast<u8>(value);
      return 0;
    case kEditColumnPan:
    case kEditColumnTilt:
      if (value > 720) return kRefused;
      (column == kEditColumnPan ? b.pan : b.tilt) = static_cast<u16>(value);
      return 0;
    default:
      return kRefused;
  }
}

// Applies a number typed into the control row, which has only a channel and a home value; other
// columns are refused.
u16 ApplyControlRowNumber(i16 column, u32 value) {
  FixtureEditBufferState& b = B();
  if (column == kEditColumnCh) {
    if (value > 99) return kRefused;
    // Taking the channel away also empties the whole control list, names included. The control
    // home value stays.
    if (value == 0) {
      b.controlChannel = kOffsetNone;
      b.controlCount = 0;
      for (FixtureEditControl& c : b.controls) c = FixtureEditControl{};
    } else {
      b.controlChannel = static_cast<u8>(value == 99 ? kOffsetAllChannels : value - 1);
    }
    return 0;
  }
  if (column == kEditColumnHome) {
    if (value > 255) return kRefused;
    b.controlHome = static_cast<u8>(value);
    return 0;
  }
  return kRefused;
}

FixtureEditParameter* ParameterOfRow(i16 row) {
  return row >= 0 && row < kMaxParameters ? &B().parameters[row] : nullptr;
}

// Returns nullptr for a bad parameter or a row past the function's step limit. The step functions
// depend on this check before they index the parameters themselves.
FixtureEditStep* StepOf(i16 parameter, i16 row) {
  FixtureEditParameter* p = ParameterOfRow(parameter);
  if (p == nullptr || row < 0 || static_cast<u32>(row) >= FixtureStepLimit(*p)) return nullptr;
  return &p->steps[row];
}

FixtureEditControl* ControlOf(i16 row) {
  return row >= 0 && row < kMaxControls ? &B().controls[row] : nullptr;
}

}  // namespace

// Scrollers have their own limit, so retyping a row to or from code 50 changes how many of its
// steps can be reached.
u32 FixtureStepLimit(const FixtureEditParameter& p) {
  return p.function == kFunctionScroll ? kMaxScrollFrames : kMaxSteps;
}

// Works out the fields that follow from others. Call it after changes to channels, functions, step
// counts or the parameter count; only the first parameterCount rows are looked at.
void RecomputeFixtureEditDerived(FixtureEditBufferState& b) {
  u32 footprint = 0;
  // The footprint is the highest offset in use plus one. With controls on offset 4, a coarse
  // channel on 9 and its fine channel on 10 it becomes 5, then 10, then 11.
  if (b.controlChannel < kOffsetAllChannels) footprint = b.controlChannel + 1u;
  // kMaxParameters stands for "none", as it is one past the last valid index.
  b.derived[0] = b.derived[1] = b.derived[2] = kMaxParameters;
  for (u8 k = 0; k < b.parameterCount && k < kMaxParameters; ++k) {
    FixtureEditParameter& p = b.parameters[k];
    // The sub-index numbers parameters of the same function in row order: the first Gobo gets 0, a
    // second one 1.
    u8 sub = 0;
    for (u8 j = 0; j < k; ++j)
      sub = static_cast<u8>(sub + (b.parameters[j].function == p.function));
    p.subIndex = sub;
    if (p.coarse < kOffsetAllChannels) footprint = std::max<u32>(footprint, p.coarse + 1u);
    // kOffsetAllChannels is a marker in the coarse and control channels and adds nothing there. In
    // a fine channel it counts as an ordinary offset, hence <= here and < above.
    if (p.fine <= kOffsetAllChannels) footprint = std::max<u32>(footprint, p.fine + 1u);
    // Only the first X and the first Y with at least one step are recorded, X at index 1 and Y at
    // index 2. Later ones find the entry taken.
    if (p.stepCount > 0 && p.function <= kFunctionY &&
        b.derived[1 + p.function] == kMaxParameters) {
      b.derived[1 + p.function] = k;
    }
  }
  b.footprint = static_cast<u8>(footprint);
}

void LoadFixtureEditBuffer(u8 slot) { LoadInto(B(), slot); }

// Starts a blank type in the buffer, without touching any slot. Whatever was being edited is lost,
// so the caller must compare or save first.
void NewFixtureEditBuffer() {
  FixtureEditBufferState& b = B();
  b = FixtureEditBufferState{};
  SetText(b.name, "NEW", kTypeNameSize - 1);
  SetText(b.fileName, "NEW-----.---", kTypeFileNameLength);
  b.manufacturer = 99;
  b.controlChannel = kOffsetNone;
}

// Returns 0 when the buffer matches the slot and 1 when it differs. The slot goes through the same
// LoadInto as the buffer did, so cut texts and limited counts do not show up as edits. Footprint
// and derived indexes are not compared. An unused slot counts as a default buffer.
int CompareFixtureEditBuffer(u8 slot) {
  LoadInto(g_SlotCopy, slot);
  const FixtureEditBufferState& a = B();
  const FixtureEditBufferState& s = g_SlotCopy;
  if (std::memcmp(a.name, s.name, sizeof a.name) != 0 ||
      std::memcmp(a.fileName, s.fileName, sizeof a.fileName) != 0 ||
      std::memcmp(a.comment, s.comment, sizeof a.comment) != 0 || a.pan != s.pan ||
      a.tilt != s.tilt || a.manufacturer != s.manufacturer || a.model != s.model ||
      a.kind != s.kind || a.controlChannel != s.controlChannel || a.controlHome != s.controlHome ||
      a.controlCount != s.controlCount || a.parameterCount != s.parameterCount) {
    return 1;
  }
  for (u32 i = 0; i < kMaxControls; ++i) {
    if (!SameControl(a.controls[i], s.controls[i])) return 1;
  }
  for (u32 k = 0; k < kMaxParameters; ++k) {
    if (!SameParameter(a.parameters[k], s.parameters[k])) return 1;
  }
  return 0;
}

// The name, file and control rows are sorted out first; any other row must be a valid parameter
// index or the value is refused.
u16 ApplyFixtureDefinitionNumber(i16 row, i16 column, u32 value) {
  if (row == kEditNameRow) return kRefused;
  if (row == kEditFileRow) return ApplyHeaderNumber(column, value);
  if (row == kEditControlRow) return ApplyControlRowNumber(column, value);
  FixtureEditParameter* p = ParameterOfRow(row);
  return p == nullptr ? kRefused : ApplyParameterNumber(*p, column, value);
}

// A null text is treated as empty and so clears the field. Texts that are too long are cut, not
// refused.
u16 ApplyFixtureDefinitionText(i16 row, i16 column, const char* text) {
  const std::string_view t(text != nullptr ? text : "");
  FixtureEditBufferState& b = B();
  if (row == kEditNameRow && column == kEditColumnName) {
    SetText(b.name, t, kTypeNameSize - 1);
  } else if (row == kEditNameRow && column == kEditColumnComment) {
    SetText(b.comment, t, kTypeCommentSize);
  } else if (row == kEditFileRow && column == kEditColumnFile) {
    char padded[kPadded83Size];
    PadFileName83(t, padded);
    SetText(b.fileName, std::string_view(padded, kPadded83Size), kTypeFileNameLength);
  } else if (FixtureEditParameter* p = ParameterOfRow(row);
             p != nullptr && column == kEditColumnParameterName) {
    SetText(p->name, t, kParamNameSize);
  } else {
    return kRefused;
  }
  return 0;
}

// Applies a number to a step of a parameter, or to a control when `parameter` is kEditControlsRow;
// the minimum, maximum and flag columns then mean level, time and kind.
u16 ApplyFixtureStepNumber(i16 parameter, i16 row, i16 column, u32 value) {
  if (parameter == kEditControlsRow) {
    FixtureEditControl* c = ControlOf(row);
    if (c == nullptr) return kRefused;
    switch (column) {
      case kStepColumnMinimum:  // Lev
        if (value > 255) return kRefused;
        c->level = static_cast<u8>(value);
        return 0;
      case kStepColumnMaximum:  // Tim
        if (value > 99) return kRefused;
        c->time = static_cast<u8>(value);
        return 0;
      case kStepColumnFlag:  // kind
        if (value > 3) return kRefused;
        // Typed kinds 1 to 3 are stored as 0 to 2, so "no kind" needs its own code and cannot be
        // stored as 0.
        c->kind = value == 0 ? kControlKindNone : static_cast<u8>(kKindOn + value - 1);
        return 0;
      default:
        return kRefused;
    }
  }
  FixtureEditStep* s = StepOf(parameter, row);
  if (s == nullptr) return kRefused;
  const FixtureEditParameter& p = B().parameters[parameter];
  switch (column) {
    case kStepColumnMinimum:
      if (value > 255) return kRefused;
      s->minimum = static_cast<u16>(value << 8);
      return 0;
    case kStepColumnMaximum:
      if (value > 255) return kRefused;
      // The low byte is filled with 0xFF so that neighbouring steps meet without a gap: a maximum
      // of 127 gives 0x7FFF, and a next minimum of 128 gives 0x8000.
      s->maximum = static_cast<u16>((value << 8) + 0xFF);
      return 0;
    case kStepColumnFlag:
      // The flag can be set only when a named step comes later in the list; clearing it is always
      // allowed.
      if (value > 1 || (value == 1 && !NamedStepFollows(p, static_cast<u32>(row)))) {
        return kRefused;
      }
      s->flag = static_cast<u8>(value);
      return 0;
    case kStepColumnPalette: {
      const u8 limit = FixturePaletteLimit(p.function);
      // Functions without palettes refuse even 0. With a limit of 8, as for the dimmer, typed 8 is
      // stored as 7.
      if (limit == 0 || value > limit) return kRefused;
      s->palette = value == 0 ? kNoPaletteCode : static_cast<u8>(value - 1);
      return 0;
    }
    default:
      return kRefused;
  }
}

u16 ApplyFixtureStepText(i16 parameter, i16 row, i16 column, const char* text) {
  if (column != kStepColumnName) return kRefused;
  const std::string_view t(text != nullptr ? text : "");
  if (parameter == kEditControlsRow) {
    FixtureEditControl* c = ControlOf(row);
    if (c == nullptr) return kRefused;
    SetText(c->name, t, kFileControlNameSize);
    // An entry without a name loses its kind, while its level and time stay. Steps below do the
    // same with their palette.
    if (c->name[0] == 0) c->kind = kControlKindNone;
    return 0;
  }
  FixtureEditStep* s = StepOf(parameter, row);
  if (s == nullptr) return kRefused;
  SetText(s->name, t, kFileStepNameSize);
  if (s->name[0] == 0) s->palette = kNoPaletteCode;
  return 0;
}

// Toggles the invert mark and mirrors everything that depends on the channel's direction, so each
// step keeps its meaning on the reversed channel. An index out of range does nothing.
void InvertFixtureParameter(u8 parameter) {
  if (parameter >= kMaxParameters) return;
  FixtureEditBufferState& b = B();
  FixtureEditParameter& p = b.parameters[parameter];
  p.invert = p.invert != 0 ? 0 : 1;
  p.home = static_cast<u16>(0xFFFF - p.home);
  const u32 count = std::min<u32>(p.stepCount, FixtureStepLimit(p));
  // The loop runs downwards because each step takes over the flag of the step before it, which
  // must still be the old one. Mirroring reverses the order, so the link between steps 0 and 1
  // then belongs to step 1, and step 0, now the last, gets 0.
  for (u32 i = count; i-- > 0;) {
    FixtureEditStep& s = p.steps[i];
    // The old minimum is saved because both limits swap roles: 0x2000 to 0x3FFF becomes 0xC000 to
    // 0xDFFF.
    const u16 minimum = s.minimum;
    s.minimum = static_cast<u16>(0xFFFF - s.maximum);
    s.maximum = static_cast<u16>(0xFFFF - minimum);
    s.flag = i > 0 ? p.steps[i - 1].flag : 0;
  }
  // Mirroring leaves the steps in descending order; sorting by minimum puts them back in ascending
  // order. Steps with equal minimums keep their relative order.
  std::stable_sort(
      p.steps, p.steps + count,
      [](const FixtureEditStep& x, const FixtureEditStep& y) { return x.minimum < y.minimum; });
  const u8 channel = b.controlChannel;
  // Controls that share the coarse or fine channel of this parameter are reversed with it: a level
  // of 10 becomes 245. They are then sorted by level again.
  if (channel < kOffsetAllChannels && (channel == p.coarse || channel == p.fine)) {
    b.controlHome = static_cast<u8>(255 - b.controlHome);
    const u32 controls = std::min<u32>(b.controlCount, kMaxControls);
    for (u32 i = 0; i < controls; ++i)
      b.controls[i].level = static_cast<u8>(255 - b.controls[i].level);
    std::stable_sort(
        b.controls, b.controls + controls,
        [](const FixtureEditControl& x, const FixtureEditControl& y) { return x.level < y.level; });
  }
}

const char* FixtureFunctionName(u8 code) {
  const FunctionCode* f = FindFunctionCode(code);
  return f != nullptr ? f->listName : nullptr;
}

// Number of palettes a step of this function can choose from, 0 for functions that take none. The
// cases are codes of kFunctionCodes, such as 20 for Dimmer and 60 for Gobo.
u8 FixturePaletteLimit(u8 function) {
  switch (function) {
    case 20:
      return 8;
    case 21:
    case 22:
      return 7;
    case 47:
    case 50:
      return 14;
    case 60:
      return 10;
    default:
      return 0;
  }
}

// Checks the index against the limit first, so StepPaletteName is asked only for valid ones;
// others give an empty text, never nullptr.
const char* FixturePaletteName(u8 function, u8 index) {
  return index < FixturePaletteLimit(function) ? StepPaletteName(function, index) : "";
}

// Memory the edited type would need as a record, from the counts alone: steps beyond a parameter's
// stepCount do not add to it.
u32 FixtureEditRecordSize() {
  const FixtureEditBufferState& b = B();
  u32 steps = 0;
  for (u32 k = 0; k < b.parameterCount && k < kMaxParameters; ++k)
    steps += b.parameters[k].stepCount;
  return FixtureTypeMemorySize(b.controlCount, b.parameterCount, steps);
}

void ResetFixtureTypeEditor() {
  FixtureEditBuffer = FixtureEditBufferState{};
  g_SlotCopy = FixtureEditBufferState{};
}

}  // namespace zn
