// Screen 55, "ZN-Gleam Epod Configuration": the network mode, and each Ethernet-to-DMX
// node heard with its name, IP settings and DMX ports, edited field by field on the
// setup-screen pattern. Every change goes to the node as a node command at once.
//
// Cursor: SetupCursor.menuFlag the Ethernet row, .row the node, .subCursor the port row of
// the node, .column the field (0 name, 1 IP mode, 2-5 the IP bytes, 6 Find, 7 direction,
// 8 protocol, 9 net, 10 universe, 11 speed, 12 break, 13 MAB), .firstShownRow the first
// line shown.
#include <cstdio>
#include <cstring>

#include "command/command_line.h"
#include "ui/input_fields.h"
#include "core/keys.h"
#include "ui/messages.h"
#include "ui/screen_manager.h"
#include "ui/text_screen.h"
#include "network/console_net.h"
#include "network/discovery.h"
#include "network/network.h"
#include "ui/setup_pattern.h"

namespace zn {

namespace {

constexpr u8 kFieldCount = 14;
constexpr u8 kFieldFind = 6;
constexpr u8 kFirstPortField = 7;
constexpr u32 kEthernetRow = 1;
constexpr u32 kFirstLineRow = 4;
constexpr u32 kShownLines = 30;
constexpr u8 kCursorAttr = 0xE0;
constexpr u8 kMarker = 0x10;

// Each list is a run of equally wide pieces with no separator, the dashes first: 8 characters in
// these three, 11 in the timing list. DrawNodeChoice passes that width on, so a changed entry has
// to keep its padding.
constexpr const char* kOnOffChoices = "-------- 0: OFF  1: ON  ";
constexpr const char* kDirectionChoices = "-------- 0: OFF  1: OUT  2: IN  ";
constexpr const char* kProtocolChoices = "-------- 0: OFF  1: ART  2: IPX ";
constexpr const char* kTimingChoices = "----------- 0: FAST    1: MEDIUM  2: SLOW   ";
// These columns have to agree with the print formats in DrawNodeLine, because the cursor bar and
// the choice lists are placed by them and the text is not.
constexpr u8 kFieldColumn[kFieldCount] = {0, 22, 25, 29, 33, 37, 41, 48, 52, 57, 61, 65, 70, 75};
constexpr u8 kFieldWidth[kFieldCount] = {22, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 4, 4, 4};
// A click's column: the last column of each field.
constexpr u8 kClickLimit[kFieldCount - 1] = {20, 24, 28, 32, 36, 40, 48, 52, 57, 61, 65, 70, 75};
// Indexed by the typed choice, giving the byte stored in the port block: protocol choice 2 stores
// 10, break choice 1 stores 120. ApplyPortValue limits the choice to 0-2 before indexing.
constexpr u8 kProtocolBytes[3] = {0, 4, 10};
constexpr u8 kBreakTimes[3] = {95, 120, 145};
constexpr u8 kMabTimes[3] = {10, 25, 40};

bool OnEthernetRow() { return SetupCursor.menuFlag != 0; }
u8 NodeCount() { return g_NetLists.otherCount; }
u8* Record(u8 node) { return g_NetLists.nodeRecords[node]; }
u8 CursorNode() { return static_cast<u8>(SetupCursor.row); }
u8 CursorPort() { return static_cast<u8>(SetupCursor.subCursor); }
u8 CursorField() { return static_cast<u8>(SetupCursor.column); }

// The IP mode and the three timing fields exist only on nodes with timings. Cursor moves, clicks
// and clamping all ask here, so the cursor does not settle on a field its node lacks.
bool FieldExists(u8 node, u8 field) {
  if (field == 1 || field >= 11) return NodeHasTimings(Record(node));
  return field < kFieldCount;
}

// The lines of the node list: one per port of each node.
u32 TotalLines() {
  u32 n = 0;
  for (u8 i = 0; i < NodeCount(); ++i) n += NodePortCount(Record(i));
  return n;
}
u32 LineOf(u8 node, u8 port) {
  u32 n = 0;
  for (u8 i = 0; i < node && i < NodeCount(); ++i) n += NodePortCount(Record(i));
  return n + port;
}
// On false, node and port are left as the caller set them.
bool NodeAtLine(u32 line, u8& node, u8& port) {
  for (u8 i = 0; i < NodeCount(); ++i) {
    const u8 ports = NodePortCount(Record(i));
    if (line < ports) {
      node = i;
      port = static_cast<u8>(line);
      return true;
    }
    line -= ports;
  }
  return false;
}

// Makes the cursor valid again when the node list or a node's type has changed. The order matters:
// the port count and the existing fields depend on the node, and the scroll position depends on
// the final node and port.
void ClampNodeCursor() {
  if (NodeCount() == 0) {
    SetupCursor.row = 0;
    SetupCursor.subCursor = 0;
    return;
  }
  if (SetupCursor.row < 0 || SetupCursor.row >= NodeCount()) SetupCursor.row = 0;
  const u8 ports = NodePortCount(Record(CursorNode()));
  if (SetupCursor.subCursor < 0 || SetupCursor.subCursor >= ports) SetupCursor.subCursor = 0;
  if (SetupCursor.column < 0 || !FieldExists(CursorNode(), CursorField())) SetupCursor.column = 0;
  // Name, IP and Find belong to the whole node and are drawn on its first line, so the port row
  // returns to 0 for them.
  if (CursorField() < kFirstPortField) SetupCursor.subCursor = 0;
  const i16 line = static_cast<i16>(LineOf(CursorNode(), CursorPort()));
  if (line < SetupCursor.firstShownRow) SetupCursor.firstShownRow = line;
  if (line >= SetupCursor.firstShownRow + static_cast<i16>(kShownLines)) {
    SetupCursor.firstShownRow = static_cast<i16>(line - kShownLines + 1);
  }
}

// A column step stays on the node and passes over fields it lacks. A row step goes node by node in
// the node's own fields, but line by line in the port fields, so stepping down from a node's last
// port enters the next node.
void MoveNodeCursor(i8 rowStep, i8 columnStep) {
  if (OnEthernetRow() || NodeCount() == 0) return;
  if (columnStep != 0) {
    u8 field = CursorField();
    // One try per field bounds the search. On a node without timings, a step of 1 from the name
    // passes field 1 and stops at the first IP byte.
    for (u8 tries = 0; tries < kFieldCount; ++tries) {
      field = static_cast<u8>(WrapSetupStep(field, columnStep, kFieldCount));
      if (FieldExists(CursorNode(), field)) break;
    }
    SetupCursor.column = field;
    if (field < kFirstPortField) SetupCursor.subCursor = 0;
    return;
  }
  if (CursorField() < kFirstPortField) {
    SetupCursor.row = WrapSetupStep(SetupCursor.row, rowStep, NodeCount());
    SetupCursor.subCursor = 0;
  } else {
    const i16 line = WrapSetupStep(static_cast<i16>(LineOf(CursorNode(), CursorPort())), rowStep,
                                   static_cast<i16>(TotalLines()));
    u8 node = 0;
    u8 port = 0;
    NodeAtLine(static_cast<u32>(line), node, port);
    SetupCursor.row = node;
    SetupCursor.subCursor = port;
  }
  // The node reached may lack the field the cursor came from, for example a timing field; the name
  // exists on every node.
  if (!FieldExists(CursorNode(), CursorField())) SetupCursor.column = 0;
}

// Returns false with the cursor untouched when the click hits no line or a field the node lacks.
// Clicking the Ethernet row sets only the flag, so the place in the node list is kept.
bool PickNodeField(u8 column, u8 row) {
  if (row == kEthernetRow) {
    SetupCursor.menuFlag = 1;
    return true;
  }
  if (row < kFirstLineRow || row >= kFirstLineRow + kShownLines) return false;
  u8 node = 0;
  u8 port = 0;
  if (!NodeAtLine(SetupCursor.firstShownRow + (row - kFirstLineRow), node, port)) return false;
  u8 field = kFieldCount - 1;
  for (u8 f = 0; f < kFieldCount - 1; ++f) {
    if (column <= kClickLimit[f]) {
      field = f;
      break;
    }
  }
  if (!FieldExists(node, field)) return false;
  SetupCursor.menuFlag = 0;
  SetupCursor.row = node;
  // Clicking a node field beside any of its port lines selects it on the node's first line.
  SetupCursor.subCursor = field < kFirstPortField ? 0 : port;
  SetupCursor.column = field;
  return true;
}

// Callers return this result before they write anything, so a refused value leaves the record as
// it was and sends no command.
u8 Invalid() {
  ShowMessage(kMsgValueNotAllowed);
  return kApplyRefused;
}

// Returns kApplyNothingTyped when no text entry is active or the text is unchanged, which lets
// EditNodeConfig go on to look for a number.
u8 ApplyNodeName() {
  if (TextEntryLine.active == 0 || !TextEntryChanged()) return kApplyNothingTyped;
  const u8 length = TrimTextEntry();
  const u8 kept = length < kNodeNameKept ? length : kNodeNameKept;
  u8* record = Record(CursorNode());
  // Clearing all 31 bytes removes the rest of a longer old name. At most 22 are filled again, so a
  // terminating zero remains, and the IP address at 162 is not touched.
  std::memset(record + kNodeNameField, 0, 31);
  std::memcpy(record + kNodeNameField, TextEntryLine.edited, kept);
  record[kNodeNameLengthField] = kept;
  TextEntryLine.active = 0;
  // The command is built from the record, so the name and its length have to be stored first.
  SendNodeCommand(CursorNode(), kNodeSetName);
  return kApplyHandled;
}

u8 ApplyPortValue(u8 field, u16 value) {
  u8* port = Record(CursorNode()) + NodePortOffset(CursorPort());
  // Net and universe run from 0 to 15, the other port fields from 0 to 2. The second limit also
  // keeps the value inside the three-entry tables used below.
  const u16 limit = field == 9 || field == 10 ? 15 : 2;
  if (value > limit) return Invalid();
  switch (field) {
    case 7:
      port[kPortDirection] = static_cast<u8>(value);
      break;
    case 8:
      port[kPortProtocol] = kProtocolBytes[value];
      break;
    case 9:
      port[kPortNet] = static_cast<u8>(value);
      break;
    case 10:
      port[kPortUniverse] = static_cast<u8>(value);
      break;
    case 11:
      // Speed is stored as the typed choice itself; break and MAB are stored as times from the
      // tables.
      port[kPortSpeed] = static_cast<u8>(value);
      break;
    case 12:
      port[kPortBreak] = kBreakTimes[value];
      break;
    default:
      port[kPortMab] = kMabTimes[value];
      break;
  }
  SendNodeCommand(CursorNode(), kNodeSetAll);
  return kApplyHandled;
}

// Takes the number in tenths and drops the fraction: 12.7 arrives as 127 and is applied as 12.
u8 ApplyNodeValue(u16 tenths) {
  const u16 value = static_cast<u16>(tenths / 10);
  if (OnEthernetRow()) {
    if (value > 1) return Invalid();
    Store8(kNetModeOffset, static_cast<u8>(value));
    // 3 and 4 are the leave and rejoin values of NetworkRestartMode. The new mode is stored before
    // the network is reopened.
    ReopenNetwork(value == 0 ? 3 : 4);
    return kApplyHandled;
  }
  // Without a node there is no record to write, so the number is used up without effect.
  if (NodeCount() == 0) return kApplyHandled;
  const u8 field = CursorField();
  u8* record = Record(CursorNode());
  if (field == 1) {
    if (value > 1) return Invalid();
    record[kNodeIpModeField] = static_cast<u8>(value);
    SendNodeCommand(CursorNode(), kNodeSetIp);
    return kApplyHandled;
  }
  if (field >= 2 && field <= 5) {
    if (value > 255) return Invalid();
    // Fields 2 to 5 map to record bytes 162 to 165. Each byte is sent as soon as it is entered, so
    // changing a whole address takes four commands.
    record[kNodeIpField + (field - 2u)] = static_cast<u8>(value);
    SendNodeCommand(CursorNode(), kNodeSetIp);
    return kApplyHandled;
  }
  if (field >= kFirstPortField) return ApplyPortValue(field, value);
  // A number typed on the name or on Find changes nothing.
  return kApplyHandled;
}

// Typed values are applied whole; nothing while this console follows as a slave.
u8 EditNodeConfig() {
  if (RoleState() == kStateSlaveFollowing) return kApplyRefused;
  if (!OnEthernetRow() && NodeCount() > 0 && CursorField() == 0) {
    const u8 r = ApplyNodeName();
    if (r != kApplyNothingTyped) return r;
  }
  i32 tenths = 0;
  if (ReadNumberToken(nullptr, &tenths) == 0) return kApplyNothingTyped;
  FinishCommand();
  // Checked before the cast to 16 bits: 6555 is 65550 tenths, which would wrap to 14 and be
  // applied as 1.
  if (tenths < 0 || tenths > 0xFFFF) return Invalid();
  return ApplyNodeValue(static_cast<u16>(tenths));
}

// Enter on Find with no number typed sends the find command instead of applying a value. A
// following slave sends nothing but still redraws. Every other case goes to the normal setup
// handling.
void NodeEnterKey(u8 value) {
  i32 tenths = 0;
  if (value != 0 && !OnEthernetRow() && NodeCount() > 0 && CursorField() == kFieldFind &&
      ReadNumberToken(nullptr, &tenths) == 0) {
    if (RoleState() != kStateSlaveFollowing) SendNodeCommand(CursorNode(), kNodeFind);
    PostSetupRedraw();
    return;
  }
  SetupEnterKey(value);
}

// Sends the closing command 102 to each node marked as changed, before the screen is left.
void NodeExitKey(u8 value) {
  if (value != 0) {
    for (u8 i = 0; i < NodeCount(); ++i) {
      if (g_Discovery.changed[i]) SendNodeCommand(i, kNodeDone);
    }
  }
  BackKey(value);
}

// The setup pattern calls these four routines for editing, clamping, moving and clicking. Enter
// and Exit are replaced separately in InitNodeConfigScreen.
constexpr SetupScreenRoutines kNodeRoutines =
    SetupRoutines(EditNodeConfig, ClampNodeCursor, MoveNodeCursor, PickNodeField, 1, kFieldCount)
        .WithCommandMenu();

const char* DirectionText(u8 d) { return d == 1 ? "Out" : d == 2 ? " In" : "Off"; }
// Takes the stored byte, not the typed choice: 4 and 10 are named, and any other value reads as
// off.
const char* ProtocolText(u8 p) { return p == 4 ? "Art" : p == 10 ? "Ipx" : "Off"; }
const char* SpeedText(u8 s) { return s == 0 ? "Fast" : s == 1 ? "Med " : "Slow"; }
// A time that is in neither of the first two table entries shows as slow, so a node's own value
// such as 200 does too.
const char* TimeText(u8 t, const u8* times) {
  return t == times[0] ? "Fast" : t == times[1] ? "Med " : "Slow";
}

void DrawNodeLine(u32 row, u8 node, u8 port) {
  const u8* record = Record(node);
  if (port == 0) {
    // The name as kept: its length byte never reaches past the characters kept.
    char name[kNodeNameKept + 1] = {};
    const u8 length = record[kNodeNameLengthField];
    const u8 n = length < kNodeNameKept ? length : kNodeNameKept;
    for (u8 i = 0; i < n && record[kNodeNameField + i] != 0; ++i) {
      name[i] = static_cast<char>(record[kNodeNameField + i]);
    }
    PutText(kMainTextScreen, TextCell(row, 0), name);
    PutText(kMainTextScreen, TextCell(row, 22), record[kNodeIpModeField] != 0 ? "On" : "Off");
    const u8* ip = record + kNodeIpField;
    // Three digits and a dot for each byte put the numbers at columns 25, 29, 33 and 37 and the
    // Find dashes at 41, as in kFieldColumn.
    PrintAt(kMainTextScreen, TextCell(row, 25), "%3u.%3u.%3u.%3u ---", ip[0], ip[1], ip[2], ip[3]);
  }
  const u8* p = record + NodePortOffset(port);
  PrintAt(kMainTextScreen, TextCell(row, 44), "%u", port + 1u);
  // The remainder by 100 keeps a larger byte from the node to two digits, so the columns after it
  // do not shift.
  PrintAt(kMainTextScreen, TextCell(row, 48), "%s %s  %2u  %2u", DirectionText(p[kPortDirection]),
          ProtocolText(p[kPortProtocol]), p[kPortNet] % 100u, p[kPortUniverse] % 100u);
  if (NodeHasTimings(record)) {
    PrintAt(kMainTextScreen, TextCell(row, 65), "%s %s %s", SpeedText(p[kPortSpeed]),
            TimeText(p[kPortBreak], kBreakTimes), TimeText(p[kPortMab], kMabTimes));
  }
}

void DrawFieldCursor(u32 row, u8 field) {
  for (u8 c = 0; c < kFieldWidth[field]; ++c) {
    SetTextAttr(kMainTextScreen, TextCell(row, kFieldColumn[field] + c), kCursorAttr);
  }
}

// Draws the entry help for the cursor's field: the text line for the name, a list for fields with
// named choices, nothing for Find, and a number entry for the IP bytes, net and universe.
void DrawNodeChoice(u32 row) {
  const u8 field = CursorField();
  const u8 column = kFieldColumn[field];
  switch (field) {
    case 0:
      DrawTextEntryLine();
      return;
    case 1:
      DrawSetupChoiceList(kOnOffChoices, 8, column, static_cast<u8>(row), 3);
      return;
    case kFieldFind:
      return;
    case 7:
      DrawSetupChoiceList(kDirectionChoices, 8, column, static_cast<u8>(row), 3);
      return;
    case 8:
      DrawSetupChoiceList(kProtocolChoices, 8, column, static_cast<u8>(row), 3);
      return;
    case 11:
    case 12:
    case 13:
      DrawSetupChoiceList(kTimingChoices, 11, column, static_cast<u8>(row), 4);
      return;
    default:
      DrawNumberEntry(column, static_cast<u8>(row), kFieldWidth[field]);
      return;
  }
}

}  // namespace

void InitNodeConfigScreen(i16 parameter) {
  InstallSetupScreen(&kNodeRoutines, parameter);
  // Set after InstallSetupScreen, so these two handlers are the ones that stand.
  KeyHandlerTable[kKeyEnter] = NodeEnterKey;
  KeyHandlerTable[kKeyExit] = NodeExitKey;
  // Reactivating the screen keeps the cursor and scroll position. A new start puts the cursor on
  // the IP mode, which ClampNodeCursor changes to the name on a node without timings.
  if (parameter != kReactivateScreen) {
    SetupCursor.menuFlag = 0;
    SetupCursor.row = 0;
    SetupCursor.subCursor = 0;
    SetupCursor.column = 1;
    SetupCursor.firstShownRow = 0;
  }
  PollNodes();
}

void DrawNodeConfigScreen() {
  BeginSetupDraw("ZN-Gleam Epod Configuration", 501);
  PutText(kMainTextScreen, TextCell(kEthernetRow, 0), "Ethernet ");
  SetTextChar(kMainTextScreen, TextCell(kEthernetRow, 9), kMarker);
  PutText(kMainTextScreen, TextCell(kEthernetRow, 10), NetMode() != kNetModeOff ? "On " : "Off");
  PutText(kMainTextScreen, TextCell(2, 0), "Detected ZNodes");
  PutText(kMainTextScreen, TextCell(3, 0),
          "Name             Dynamic/Static IP      Find Dmx Dir Prot Net Uni Spd Break MAB");
  const u32 total = TotalLines();
  const u32 cursorLine = NodeCount() > 0 ? LineOf(CursorNode(), CursorPort()) : 0;
  // 0 means the cursor line is not among the shown lines, since list rows start at 4; no cursor is
  // drawn then.
  u32 cursorRow = 0;
  for (u32 i = 0; i < kShownLines; ++i) {
    const u32 line = static_cast<u32>(SetupCursor.firstShownRow) + i;
    if (line >= total) break;
    u8 node = 0;
    u8 port = 0;
    if (!NodeAtLine(line, node, port)) break;
    DrawNodeLine(kFirstLineRow + i, node, port);
    if (line == cursorLine) cursorRow = kFirstLineRow + i;
  }
  // The Ethernet row takes the only cursor, so the node cursor is skipped.
  if (OnEthernetRow()) {
    for (u8 c = 0; c < 3; ++c) SetTextAttr(kMainTextScreen, TextCell(kEthernetRow, 10 + c), kCursorAttr);
    DrawSetupChoiceList(kOnOffChoices, 8, 10, kEthernetRow, 3);
    return;
  }
  if (NodeCount() == 0 || cursorRow == 0) return;
  DrawFieldCursor(cursorRow, CursorField());
  DrawNodeChoice(cursorRow);
}

}  // namespace zn
