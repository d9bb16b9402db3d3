// Screen 57, "Ethernet Configuration": the network mode, the net number, the visualiser
// to connect to, and the session of consoles with each member's role and DMX outputs;
// below, the consoles and devices heard on the network.
//
// Cursor words: menuFlag 1 while the cursor is in the top row, menuRow the top-row field
// (0 mode, 1 net number, 2 capture); row the member row (the row after the last member
// adds one), column the member field (0 number, 1 name, 2 role, 3 and 4 protocol and
// universe of output 1, 5 and 6 of output 2).
#include <cstdio>
#include <cstring>

#include "command/key_handlers.h"
#include "core/arena.h"
#include "core/message_numbers.h"
#include "network/artnet.h"
#include "network/citp.h"
#include "network/console_net.h"
#include "network/network.h"
#include "network/transport.h"
#include "setup/setup_services.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/setup_pattern.h"
#include "ui/text_screen.h"

namespace zn {

namespace {

// Turns picks, cursor steps and typed numbers into changes of the network mode, the visualiser
// link and the session, and draws the result. The cursor words decide what a number means:
// EditEthernetSetting takes a name or reads a number, and ApplyEthernetNumber passes the number to
// the Apply method of the field. Those check it against the session and the lists of heard
// consoles before calling the network code. Which fields exist depends on the session, so
// ClampEthernetCursor fits the cursor to it and keeps the name editor in step.
constexpr u8 kTopRow = 1;
constexpr u8 kFirstMemberRow = 4;
constexpr u8 kListHeaderRow = 11;
constexpr u8 kFirstListRow = 12;
constexpr u8 kLastListRow = 33;
constexpr u8 kNameColumn = 5;
constexpr u8 kNameWidth = 22;
constexpr u8 kRoleColumn = 28;
constexpr u8 kStateColumn = 36;
// Each output takes a three-letter protocol at this column and its universe number three columns
// on, at 48 and 54. The cursor fields, choice lists and picks repeat these columns as plain
// numbers.
constexpr u8 kOutputColumn[2] = {45, 51};
constexpr u8 kRightListColumn = 30;
constexpr u8 kCursorAttr = 0xE0;
constexpr u8 kMarker = 0x10;
// A choice list entry drawn grey (foreground 7) cannot be picked.
constexpr u8 kDisabledChoiceAttr = 0x87;

constexpr const char* kModeChoices =
    "------------------- 0: OFF             1: ON              2: RESTORE MASTER ";
constexpr const char* kNumberChoices = "----------- 0: DELETE ";
constexpr const char* kRoleChoices = "-------------- 0: MASTER     1: DATAsLAVE  2: FULLsLAVE ";
constexpr const char* kProtocolChoices = "----------- 0: IPX     1: ARTnET  2: NONE   ";
constexpr const char* kCaptureChoices = "-------- 0: NONE";
constexpr const char* kRoleNames[3] = {"Master ", "DataSlv", "FullSlv"};
// Indexed by MemberState, so the order must follow its values.
constexpr const char* kStateNames[6] = {"Master++", "Master+ ", "Master  ",
                                        "FullSlv+", "FullSlv ", "Off     "};

bool InTopRow() { return SetupCursor.menuFlag != 0; }

// One row more than there are members, for adding the next, until the session is full.
u8 MemberRows() {
  const u8 count = SessionCount();
  return count < kMaxMembers ? static_cast<u8>(count + 1) : kMaxMembers;
}

// The adding row has only its number. A master has all seven fields; a slave stops after the role,
// as its outputs are not shown.
u8 MemberFields(i16 row) {
  if (row >= SessionCount()) return 1;
  return Load8(MemberOffset(static_cast<u8>(row)) + kMemberRole) == kRoleMaster ? 7 : 3;
}

bool OnNameField() {
  return !InTopRow() && SetupCursor.column == 1 && SetupCursor.row < SessionCount();
}

// While the cursor stands on a member's name, the one-line editor is open over it.
void FollowNameField() {
  if (!OnNameField()) {
    TextEntryLine.active = 0;
    return;
  }
  // An editor already open on this row is left alone; opening it again would throw away what has
  // been typed. ApplyName closes it, so the next call opens it with the stored name.
  if (TextEntryLine.active != 0 && TextEntryLine.row == kFirstMemberRow + SetupCursor.row) return;
  char name[kNetNameSize];
  CopyPacketName(name, g_Arena + MemberOffset(static_cast<u8>(SetupCursor.row)) + kMemberName,
                 kMemberNameSize);
  OpenTextEntry(name, kNameColumn, static_cast<u8>(kFirstMemberRow + SetupCursor.row), kNameWidth);
}

// The row is fitted before the column, because the number of fields depends on the row. The name
// editor follows last, when both are valid.
void ClampEthernetCursor() {
  if (SetupCursor.menuRow < 0 || SetupCursor.menuRow > 2) SetupCursor.menuRow = 0;
  if (SetupCursor.row < 0 || SetupCursor.row >= MemberRows()) SetupCursor.row = 0;
  if (SetupCursor.column < 0 || SetupCursor.column >= MemberFields(SetupCursor.row)) {
    SetupCursor.column = 0;
  }
  FollowNameField();
}

// In the top row a step down goes to the members and a step up does nothing. Among the members the
// row wraps within the list and does not return to the top row.
void MoveEthernetCursor(i8 rowStep, i8 columnStep) {
  if (InTopRow()) {
    if (rowStep > 0) SetupCursor.menuFlag = 0;
    if (columnStep != 0) SetupCursor.menuRow = WrapSetupStep(SetupCursor.menuRow, columnStep, 3);
    return;
  }
  if (rowStep != 0) {
    SetupCursor.row = WrapSetupStep(SetupCursor.row, rowStep, MemberRows());
    // A field the new row lacks sends the cursor to the number: from output 2 of a master to a
    // slave row, column 5 becomes 0.
    if (SetupCursor.column >= MemberFields(SetupCursor.row)) SetupCursor.column = 0;
  }
  if (columnStep != 0) {
    SetupCursor.column =
        WrapSetupStep(SetupCursor.column, columnStep, MemberFields(SetupCursor.row));
  }
}

// Returns false, with the cursor unchanged, for a row that is neither the top row nor a member
// row.
bool PickEthernetField(u8 column, u8 row) {
  if (row == kTopRow) {
    SetupCursor.menuFlag = 1;
    SetupCursor.menuRow = column <= 5 ? 0 : column <= 13 ? 1 : 2;
    return true;
  }
  if (row < kFirstMemberRow || row >= kFirstMemberRow + MemberRows()) return false;
  SetupCursor.menuFlag = 0;
  SetupCursor.row = static_cast<i16>(row - kFirstMemberRow);
  i16 field;
  if (column <= 4) {
    field = 0;
  } else if (column <= 27) {
    field = 1;
  } else if (column <= 44) {
    field = 2;
  } else {
    // Three columns for each field: 45 to 47 give field 3 and 54 to 56 give field 6. Further right
    // the result passes 6, and the check below turns it into 0, as it does for an output field
    // picked on a slave row.
    field = static_cast<i16>(3 + (column - 45) / 3);
  }
  SetupCursor.column = field < MemberFields(SetupCursor.row) ? field : 0;
  return true;
}

// A session follower (role states 2 to 4 with members) takes no structural edit.
bool RefusedWhileFollowing() {
  const u8 state = RoleState();
  if (SessionCount() == 0 || state < kStateSlaveHolding || state > kStateSlaveFollowing) {
    return false;
  }
  ShowMessage(kMsgFollowing);
  return true;
}

u8 Invalid() {
  ShowMessage(kMsgValueNotAllowed);
  return kApplyRefused;
}

// For 0 and 1 the mode is stored first, then the network is reopened with the matching reason.
// Choice 2 leaves the stored mode as it is and is the one refused while following. Other numbers
// are consumed without effect.
u8 ApplyMode(u16 choice) {
  if (choice == 0 || choice == 1) {
    Store8(kNetModeOffset, static_cast<u8>(choice));
    ReopenNetwork(choice == 0 ? kNetworkLeaveSession : kNetworkRejoinSession);
  } else if (choice == 2) {
    if (RefusedWhileFollowing()) return kApplyRefused;
    ReopenNetwork(kNetworkModeChanged);
  }
  return kApplyHandled;
}

// Accepts whole numbers 0 to 15: 120 tenths is net 12, while 125 is refused. The number is stored
// before the network is reopened.
u8 ApplyNetNumber(u16 tenths) {
  if (RefusedWhileFollowing()) return kApplyRefused;
  if (tenths % 10 != 0 || tenths / 10 > 15) return Invalid();
  Store8(kNetNumberOffset, static_cast<u8>(tenths / 10));
  ReopenNetwork(kNetworkNewNetNumber);
  return kApplyHandled;
}

// Choices count from 1, so choice 1 is captures[0]. An entry with age 0 has fallen silent and is
// refused, just as the list shows it grey.
u8 ApplyCapture(u16 choice) {
  if (choice == 0) {
    CloseVisualizerLink();
    Store32(kCaptureAddressOffset, 0);
    return kApplyHandled;
  }
  if (choice > g_Citp.captureCount) return Invalid();
  const CaptureEntry& c = g_Citp.captures[choice - 1];
  if (c.age == 0) return Invalid();
  const u32 address = c.address;
  // The address is kept only if the connection succeeds; otherwise the earlier stored one stays.
  if (ConnectVisualizer(c.port, address) == kLinkConnected) Store32(kCaptureAddressOffset, address);
  return kApplyHandled;
}

// 0 deletes the member on the cursor row; another number adds the console with that number in the
// heard list, so 3 means consoles[2]. The limits and the version are checked before the session is
// touched.
u8 ApplyMemberNumber(u16 number) {
  if (RefusedWhileFollowing()) return kApplyRefused;
  const u8 row = static_cast<u8>(SetupCursor.row);
  const u8 count = SessionCount();
  if (number == 0) {
    if (row >= count) return Invalid();
    // This console may leave the list only as its last member.
    if (row == OwnMember() && count > 1) return Invalid();
    DeleteSessionMember(row);
    return kApplyHandled;
  }
  const u16 entry = static_cast<u16>(number - 1);
  if (count >= kMaxMembers || entry >= g_NetLists.consoleCount) return Invalid();
  const NetConsole& c = g_NetLists.consoles[entry];
  // A console of another version, marked with '-' in the heard list, cannot join, and neither can
  // one whose node is already a member.
  if (c.version != kVersionTag || FindMemberByNode(c.node) != kNoIndex) return Invalid();
  // An empty session can be started only with the first console of the heard list.
  if (count == 0 && entry != 0) return Invalid();
  AddSessionConsole(static_cast<u8>(entry), row);
  return kApplyHandled;
}

// The row fixes the role: the first member can only be master and the others only full slaves.
// DATAsLAVE is refused on every row.
u8 ApplyRole(u16 choice) {
  if (RefusedWhileFollowing()) return kApplyRefused;
  const u16 allowed = SetupCursor.row == 0 ? kRoleMaster : kRoleFullSlave;
  if (choice != allowed) return Invalid();
  SetSessionMemberRole(static_cast<u8>(SetupCursor.row), static_cast<u8>(choice));
  return kApplyHandled;
}

// Protocol and universe share one byte, the protocol in the top three bits. A universe number
// keeps those bits: protocol 1 with universe 12 becomes 0x2C. It needs a protocol chosen first, so
// an unassigned output refuses it. A bad universe gives a message, a bad protocol choice is
// ignored.
u8 ApplyOutput(u8 slot, bool universeField, u16 tenths) {
  const u8 row = static_cast<u8>(SetupCursor.row);
  const u8 current = Load8(MemberOffset(row) + kMemberUniverses + slot);
  const u16 n = static_cast<u16>(tenths / 10);
  if (universeField) {
    if (tenths % 10 != 0 || n > 15 || current == kUniverseUnassigned ||
        UniverseProtocol(current) > kProtocolArtNet) {
      return Invalid();
    }
    SetSessionUniverse(row, slot, static_cast<u8>((current & 0xE0) | n));
    return kApplyHandled;
  }
  if (tenths % 10 != 0 || n > 2) return kApplyHandled;
  // Changing the protocol keeps the universe number, and an unassigned output starts at 0.
  // Choosing NONE replaces the whole byte, so the number is lost.
  const u8 number = current == kUniverseUnassigned ? 0 : UniverseNumber(current);
  const u8 b = n == 2 ? kUniverseUnassigned : static_cast<u8>((n << 5) | number);
  SetSessionUniverse(row, slot, b);
  return kApplyHandled;
}

// Reports nothing typed when the editor is closed or its text unchanged, which lets
// EditEthernetSetting go on to look for a number.
u8 ApplyName() {
  if (TextEntryLine.active == 0 || !TextEntryChanged()) return kApplyNothingTyped;
  const u8 length = TrimTextEntry();
  char name[kNetNameSize] = {};
  // The buffer starts zeroed and the copy brings no terminator, so the zeros after the text end
  // the name.
  std::memcpy(name, TextEntryLine.edited, length < kNameWidth ? length : kNameWidth);
  RenameSessionMember(static_cast<u8>(SetupCursor.row), name);
  TextEntryLine.active = 0;
  return kApplyHandled;
}

}  // namespace

// On a name field the changed text comes first; only without one is the command line read. The
// command is finished only when a number was there.
u8 EditEthernetSetting() {
  if (OnNameField()) {
    const u8 r = ApplyName();
    if (r != kApplyNothingTyped) return r;
  }
  i32 tenths = 0;
  if (ReadNumberToken(nullptr, &tenths) == 0) return kApplyNothingTyped;
  FinishCommand();
  // The command line keeps a typed number below 2000.0: its tenths fit.
  return ApplyEthernetNumber(static_cast<u16>(tenths));
}

// Takes the number in tenths, so 125 is 12.5, and applies it to the field under the cursor. Fields
// differ on a fraction: the mode ignores it silently, while the member number, role and capture
// refuse it with a message.
u8 ApplyEthernetNumber(u16 tenths) {
  // A following slave takes nothing at all.
  if (RoleState() == kStateSlaveFollowing) {
    if (SessionCount() > 0) ShowMessage(kMsgFollowing);
    return kApplyRefused;
  }
  const bool whole = tenths % 10 == 0;
  const u16 choice = static_cast<u16>(tenths / 10);
  if (InTopRow()) {
    switch (SetupCursor.menuRow) {
      case 0:
        return whole ? ApplyMode(choice) : kApplyHandled;
      case 1:
        return ApplyNetNumber(tenths);
      default:
        return whole ? ApplyCapture(choice) : Invalid();
    }
  }
  // The adding row has no member record behind it, so only its number field may act; the others
  // would work on a member that does not exist.
  if (SetupCursor.row >= SessionCount() && SetupCursor.column != 0) return kApplyHandled;
  switch (SetupCursor.column) {
    case 0:
      return whole ? ApplyMemberNumber(choice) : Invalid();
    case 2:
      return whole ? ApplyRole(choice) : Invalid();
    case 3:
    case 4:
    case 5:
    case 6: {
      const u8 slot = SetupCursor.column >= 5 ? 1 : 0;
      return ApplyOutput(slot, SetupCursor.column == 4 || SetupCursor.column == 6, tenths);
    }
    // Column 1 ends here: a number typed on a name is consumed without effect.
    default:
      return kApplyHandled;
  }
}

namespace {

constexpr SetupScreenRoutines kEthernetRoutines =
    SetupRoutines(EditEthernetSetting, ClampEthernetCursor, MoveEthernetCursor, PickEthernetField,
                  1, 7)
        .WithCommandMenu();

// The marker takes the given column and the text starts one further right, which is why the lists
// and entry fields of the top row open one column after their marker.
void PutMarked(u32 row, u32 column, const char* text, bool atCursor) {
  SetTextChar(kMainTextScreen, TextCell(row, column), kMarker);
  if (atCursor) {
    PutTextAttr(kMainTextScreen, TextCell(row, column + 1), text, kCursorAttr);
  } else {
    PutText(kMainTextScreen, TextCell(row, column + 1), text);
  }
}

// The highest byte is printed first. The longest result has 15 characters, so a 16-byte buffer
// holds it with its terminator.
void FormatAddress(char* out, std::size_t size, u32 a) {
  std::snprintf(out, size, "%u.%u.%u.%u", (a >> 24) & 0xFF, (a >> 16) & 0xFF, (a >> 8) & 0xFF,
                a & 0xFF);
}

void DrawTopRow() {
  const bool top = InTopRow();
  const u8 field = static_cast<u8>(SetupCursor.menuRow);
  PutMarked(kTopRow, 0, NetMode() != kNetModeOff ? "On " : "Off", top && field == 0);
  PutText(kMainTextScreen, TextCell(kTopRow, 4), "  Net");
  char text[32];
  std::snprintf(text, sizeof text, "%u", StoredNetNumber());
  PutMarked(kTopRow, 9, text, top && field == 1);
  PutText(kMainTextScreen, TextCell(kTopRow, 14), "Capture");
  const u32 capture = Load32(kCaptureAddressOffset);
  // Without a stored capture there is no text to colour, so the cursor is shown as a single
  // coloured cell at the marker's place.
  if (capture != 0) {
    FormatAddress(text, sizeof text, capture);
    PutMarked(kTopRow, 21, text, top && field == 2);
    PutText(kMainTextScreen, TextCell(0, 22),
            g_Citp.linkState == kLinkConnected ? "Connected" : "NOT Connected");
  } else if (top && field == 2) {
    SetTextAttr(kMainTextScreen, TextCell(kTopRow, 21), kCursorAttr);
  }
  PutText(kMainTextScreen, TextCell(kTopRow, 39), "AutomaticIP");
  SetTextChar(kMainTextScreen, TextCell(kTopRow, 50), kMarker);
  PutText(kMainTextScreen, TextCell(kTopRow, 51), "WINDOWS  Now");
  FormatAddress(text, sizeof text, g_Transport.ownIpAddress);
  PutMarked(kTopRow, 63, text, false);
}

// Draws the stored values first and then colours the cursor's field over them, so the highlight
// changes no text.
void DrawMemberRow(u8 m) {
  const u32 row = kFirstMemberRow + m;
  const u8* r = g_Arena + MemberOffset(m);
  const bool cursorRow = !InTopRow() && SetupCursor.row == m;
  if (m == OwnMember()) SetTextChar(kMainTextScreen, TextCell(row, 0), '*');
  PrintAt(kMainTextScreen, TextCell(row, 2), "%2u", m + 1);
  char name[kNetNameSize];
  CopyPacketName(name, r + kMemberName, kMemberNameSize);
  PutText(kMainTextScreen, TextCell(row, kNameColumn), name);
  // A role byte beyond the known ones is drawn as a full slave, which keeps the index inside
  // kRoleNames.
  const u8 role = r[kMemberRole] <= kRoleFullSlave ? r[kMemberRole] : kRoleFullSlave;
  PutText(kMainTextScreen, TextCell(row, kRoleColumn), kRoleNames[role]);
  PutText(kMainTextScreen, TextCell(row, kStateColumn), kStateNames[MemberState(m)]);
  if (role == kRoleMaster) {
    for (u8 slot = 0; slot < 2; ++slot) {
      const u8 b = r[kMemberUniverses + slot];
      const u8 protocol = UniverseProtocol(b);
      // An output that is unassigned or has a protocol other than the two known ones stays blank.
      if (b == kUniverseUnassigned || protocol > kProtocolArtNet) continue;
      PutText(kMainTextScreen, TextCell(row, kOutputColumn[slot]),
              protocol == kProtocolIpx ? "Ipx" : "Art");
      if ((b & kUniverseOff) == 0) {
        PrintAt(kMainTextScreen, TextCell(row, kOutputColumn[slot] + 3u), "%u", UniverseNumber(b));
      }
    }
  }
  if (!cursorRow) return;
  // Both tables are indexed by the cursor column 0 to 6, so the column must have been fitted to
  // the row before drawing.
  static constexpr u8 kFieldColumn[7] = {2, kNameColumn, kRoleColumn, 45, 48, 51, 54};
  static constexpr u8 kFieldWidth[7] = {2, kNameWidth, 7, 3, 2, 3, 2};
  const u8 f = static_cast<u8>(SetupCursor.column);
  for (u8 c = 0; c < kFieldWidth[f]; ++c) {
    SetTextAttr(kMainTextScreen, TextCell(row, kFieldColumn[f] + c), kCursorAttr);
  }
}

// The number before a console is the one typed to add it to the session. On the right, captures,
// other consoles and devices follow one another in a single column; each side stops after row 33,
// so later entries may not appear.
void DrawHeardLists() {
  PutText(kMainTextScreen, TextCell(kListHeaderRow, 0), "Nh Korvos on Net");
  PutText(kMainTextScreen, TextCell(kListHeaderRow, kRightListColumn),
          "Others (captures, ZNodes, PocketPCs, ...)");
  u32 row = kFirstListRow;
  for (u8 i = 0; i < g_NetLists.consoleCount && row <= kLastListRow; ++i, ++row) {
    const NetConsole& c = g_NetLists.consoles[i];
    // Blank when the console flag is 0; otherwise 'x' if heard over UDP and 'w' if not.
    const char heard = c.consoleFlag == 0 ? ' ' : c.heardOverUdp != 0 ? 'x' : 'w';
    const char version = c.version == kVersionTag ? ' ' : '-';
    PrintAt(kMainTextScreen, TextCell(row, 0), "%2u%c%c%s", i + 1, heard, version, c.name);
  }
  row = kFirstListRow;
  char address[16];
  for (u8 i = 0; i < g_Citp.captureCount && row <= kLastListRow; ++i, ++row) {
    const CaptureEntry& c = g_Citp.captures[i];
    FormatAddress(address, sizeof address, c.address);
    PrintAt(kMainTextScreen, TextCell(row, kRightListColumn), "c%s %s", c.name, address);
  }
  for (u8 i = 0; i < g_NetLists.otherCount && row <= kLastListRow; ++i, ++row) {
    PrintAt(kMainTextScreen, TextCell(row, kRightListColumn), "e%s", g_NetLists.others[i].name);
  }
  for (u8 i = 0; i < g_NetLists.deviceCount && row <= kLastListRow; ++i, ++row) {
    PutText(kMainTextScreen, TextCell(row, kRightListColumn), g_NetLists.devices[i].name);
  }
}

// " 0: NONE", then each capture by its number; one that has fallen silent is shown grey
// and cannot be picked, so that every line keeps the number it is typed by.
void DrawCaptureChoices() {
  constexpr u8 kWidth = 42;
  // Lines of 42 characters without separators: the dashes, NONE and one for each capture. Capture
  // i starts at 42 * (i + 2), so the first is at 84.
  static char text[kWidth * (kMaxCaptures + 2) + 1];
  u8 attributes[2 * kMaxCaptures + 1];
  u8 n = 0;
  std::memset(text, ' ', sizeof text - 1);
  text[sizeof text - 1] = 0;
  std::memset(text, '-', kWidth);
  std::memcpy(text + kWidth, kCaptureChoices + 8, 8);
  for (u8 i = 0; i < g_Citp.captureCount; ++i) {
    const CaptureEntry& c = g_Citp.captures[i];
    char line[64];
    char address[16];
    FormatAddress(address, sizeof address, c.address);
    const int length = std::snprintf(line, sizeof line, " %u: %s %s", i + 1u, c.name, address);
    // Only the characters are copied, without the terminator, so the spaces laid down before still
    // fill the line. Longer text is cut at 42 so that it cannot run into the next line.
    const std::size_t copy = length < kWidth ? static_cast<std::size_t>(length) : kWidth;
    std::memcpy(text + kWidth * (i + 2u), line, copy);
    if (c.age == 0) {
      // Pairs of choice number and colour, closed by 0xFF below; the array has room for every
      // capture being silent.
      attributes[n++] = static_cast<u8>(i + 1);
      attributes[n++] = kDisabledChoiceAttr;
    }
  }
  text[kWidth * (g_Citp.captureCount + 2u)] = 0;
  attributes[n] = 0xFF;
  DrawSetupChoiceList(text, kWidth, 22, kTopRow, 3, attributes);
}

// Opens the input that suits the cursor's field: a list, a number field or the name editor. What
// it offers follows the checks in the Apply methods, so a change to one belongs in both.
void DrawCursorChoice() {
  if (InTopRow()) {
    switch (SetupCursor.menuRow) {
      case 0:
        DrawSetupChoiceList(kModeChoices, 19, 1, kTopRow, 3);
        return;
      case 1:
        DrawNumberEntry(10, kTopRow, 2);
        return;
      default:
        DrawCaptureChoices();
        return;
    }
  }
  const u8 row = static_cast<u8>(kFirstMemberRow + SetupCursor.row);
  const bool member = SetupCursor.row < SessionCount();
  switch (SetupCursor.column) {
    case 0: {
      // The same condition as in ApplyMemberNumber: DELETE is offered for other members, and for
      // this console only when it is alone.
      const bool deletable = member && (SetupCursor.row != OwnMember() || SessionCount() == 1);
      if (deletable) {
        DrawSetupChoiceList(kNumberChoices, 11, 2, row, 2);
      } else {
        DrawNumberEntry(2, row, 2);
      }
      return;
    }
    case 1:
      DrawTextEntryLine();
      return;
    case 2: {
      // Only the role the row may take is offered: MASTER first, FULLsLAVE after.
      const u8 allowed = SetupCursor.row == 0 ? kRoleMaster : kRoleFullSlave;
      // Two of the three roles are greyed, at two bytes each, and 0xFF ends the list: five bytes.
      u8 attributes[5];
      u8 n = 0;
      for (u8 choice = 0; choice < 3; ++choice) {
        if (choice == allowed) continue;
        attributes[n++] = choice;
        attributes[n++] = kDisabledChoiceAttr;
      }
      attributes[n] = 0xFF;
      DrawSetupChoiceList(kRoleChoices, 14, kRoleColumn, row, 2, attributes);
      return;
    }
    case 3:
      DrawSetupChoiceList(kProtocolChoices, 11, 45, row, 2);
      return;
    case 5:
      DrawSetupChoiceList(kProtocolChoices, 11, 51, row, 2);
      return;
    case 4:
      DrawNumberEntry(48, row, 2);
      return;
    default:
      DrawNumberEntry(54, row, 2);
      return;
  }
}

}  // namespace

void InitEthernetScreen(i16 parameter) {
  InstallSetupScreen(&kEthernetRoutines, parameter);
  // A reactivated screen keeps its cursor; a fresh opening starts at the number of the first
  // member row.
  if (parameter != kReactivateScreen) {
    SetupCursor.menuFlag = 0;
    SetupCursor.row = 0;
    SetupCursor.column = 0;
  }
}

void DrawEthernetScreen() {
  BeginSetupDraw("Ethernet Configuration", 501);
  DrawTopRow();
  PutText(kMainTextScreen, TextCell(2, 0),
          "Current Session                              Protocols-Universes");
  PutText(kMainTextScreen, TextCell(3, 2), "Nh Name                   Priority Now");
  PrintAt(kMainTextScreen, TextCell(3, kOutputColumn[0]), "Dmx%u", 1u);
  PrintAt(kMainTextScreen, TextCell(3, kOutputColumn[1]), "Dmx%u", 2u);
  for (u8 m = 0; m < SessionCount(); ++m) DrawMemberRow(m);
  // The adding row is not drawn as a member, so its two number cells are coloured here to show the
  // cursor.
  if (!InTopRow() && SetupCursor.row >= SessionCount()) {
    for (u8 c = 2; c < 4; ++c) {
      SetTextAttr(kMainTextScreen, TextCell(kFirstMemberRow + SetupCursor.row, c), kCursorAttr);
    }
  }
  DrawHeardLists();
  // Drawn last, because an open list lies over the rows already on the screen.
  DrawCursorChoice();
}

}  // namespace zn
