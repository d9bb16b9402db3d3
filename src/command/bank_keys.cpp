// The ten bank buttons, the bank pages, RbANKS and the bank hint of the object keys. The
// buttons stand for ten objects of the bank kind in force (a macro, a group or a palette of
// one family) and type the command that runs, selects or applies it.
#include "command/bank_keys.h"

#include "command/command_line.h"
#include "command/key_handlers.h"
#include "command/key_helpers.h"
#include "core/fixture_types.h"
#include "core/groups.h"
#include "core/macros.h"
#include "core/settings.h"
#include "core/tokens.h"
#include "engine/editor.h"
#include "screens/screen_services.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"

namespace zn {

namespace {

constexpr u8 kBankMacro = 1;
constexpr u8 kBankGroup = 2;
constexpr u8 kBankFirstFamily = 3;

// The output screens show the bank row; the other screens only with a second monitor.
void PostBankRedraw() {
  const u8 screen = CurrentScreen();
  if (screen <= kPartsBaseScreen || MonitorCount() > 1) {
    PostEventOr(RedrawQueue, kRedrawEvent, kRedrawStatus);
  }
  PostEventSet(RedrawQueue, kBankRedrawEvent, 0);
}

void BankButton(u8 value, u8 button) { PressBankButton(value, static_cast<u16>(10 * button)); }

}  // namespace

u16 BankButtonValue(u8 kind, u8 button) {
  if (kind < 1 || kind > 8) return 0;
  return static_cast<u16>(BankBase(kind - 1u) + 10u * button);
}

void TypeBankPalette(u16 paletteToken, u16 value) {
  if (paletteToken < kTokenPosPalette || paletteToken > kTokenPosPalette + 5) return;
  const u16 family = static_cast<u16>(paletteToken - kTokenPosPalette);
  const BankFamily& f = kBankFamilies[family];
  AppendToken(static_cast<u16>(kTokenPosFamily + family));
  if (UpdateFocusFixtureType() >= kFixtureTypeSlotCount) {
    const bool dim = paletteToken == kTokenDimPalette;
    if (!dim || (!AnyChannelSelected(0) && value <= f.threshold)) return;
  }
  if (value > f.threshold) {
    AppendToken(paletteToken);
    AppendNumberTokens(static_cast<u16>(value - f.threshold), 0);
    AppendToken(kTokenEnter);
    return;
  }
  const u16 index = value / 10;
  if (index > f.lastIndex) return;
  AppendToken(kTokenAt);
  AppendNumberTokens(static_cast<u16>(index * 10), 0);
  AppendToken(kTokenEnter);
}

void PressBankButton(u8 value, u16 offset) {
  if (!Pressed(value)) return;
  const u8 kind = BankKindInForce();
  const u16 v = static_cast<u16>(BankBase(kind - 1u) + offset);
  if (kind == kBankMacro) {
    if (!MacroExists(v)) return;
    AppendToken(kTokenMacro);
    AppendNumberTokens(v, 0);
    AppendToken(kTokenEnter);
  } else if (kind == kBankGroup) {
    if (!GroupExists(v)) return;
    AppendToken(kTokenGroup);
    AppendNumberTokens(v, 0);
    AppendToken(SecondPress(value) ? kTokenCall : kTokenEnter);
  } else {
    const u8 family = static_cast<u8>(kind - kBankFirstFamily);
    if (ResolveBankPalette(kBankFamilies[family].base, v) == 0) return;
    TypeBankPalette(static_cast<u16>(kTokenPosPalette + family), v);
  }
}

void StepBankPage(i8 direction) {
  const u32 kind = BankKindInForce() - 1u;
  const u16 base = BankBase(kind);
  const u16 largest = kBankLargestBases[kind];
  u16 next;
  if (direction > 0) {
    next = base + 100u > largest ? 0 : static_cast<u16>(base + 100);
  } else {
    next = base == 0 ? largest : static_cast<u16>(base - 100);
  }
  SetBankBase(kind, next);
  PostBankRedraw();
}

void BankKey1(u8 value) { BankButton(value, 1); }
void BankKey2(u8 value) { BankButton(value, 2); }
void BankKey3(u8 value) { BankButton(value, 3); }
void BankKey4(u8 value) { BankButton(value, 4); }
void BankKey5(u8 value) { BankButton(value, 5); }
void BankKey6(u8 value) { BankButton(value, 6); }
void BankKey7(u8 value) { BankButton(value, 7); }
void BankKey8(u8 value) { BankButton(value, 8); }
void BankKey9(u8 value) { BankButton(value, 9); }
void BankKey10(u8 value) { BankButton(value, 10); }

void BankPageBackKey(u8 value) {
  if (Pressed(value)) StepBankPage(-1);
}
void BankPageForwardKey(u8 value) {
  if (Pressed(value)) StepBankPage(1);
}

// RbANKS: pressed twice quickly after BANKS it swaps back to the previous bank mode;
// otherwise BANKS opens its pop-up through the command line.
void BanksKey(u8 value) {
  if (!Pressed(value)) return;
  if (!SecondPress(value) || LastCommandToken() != kTokenBanks) return AppendToken(kTokenBanks);
  const u8 mode = BankMode();
  Store8(kSettingBankMode, PreviousBankMode());
  Store8(kSettingPreviousBankMode, mode);
  WriteClosingToken(kTokenBanks);
  CommandFlags |= kCommandDone;
  PostBankRedraw();
}

// In Auto mode the MACRO, GROUP and family keys choose the kind the buttons follow.
void GiveBankHint(u8 kind) {
  if (BankMode() != 0 || kind < 1 || kind > 8) return;
  Store8(kSettingAutoBankKind, kind);
  PostBankRedraw();
}

}  // namespace zn
