// Screen 39, "Devices" (setup item 20): port A's device and its switch, the six device
// slots, the definition of one slot (file name, serial settings and up to 999 commands,
// each of which can be sent from its Run column), and the device library on a drive.
//
// The screen follows the setup pattern: the typed value is applied by ENTER, every arrow,
// MENU and a click. Row 1 is a choice line entered with MENU. Views: 0 Ports, 1 Cache,
// 2 Device Definition (edited in a copy of the slot, stored by CommitDeviceEdit on leaving
// it), 3 the library listing.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/arena.h"
#include "core/file_names.h"
#include "core/keys.h"
#include "core/message_numbers.h"
#include "library/device_library.h"
#include "library/devices_screen.h"
#include "library/library_services.h"
#include "library/storage_calls.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/port_hooks.h"
#include "platform/window_link.h"
#include "ui/command_calls.h"
#include "ui/console_calls.h"
#include "ui/input_fields.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/redraw.h"
#include "ui/screen_manager.h"
#include "ui/setup_pattern.h"
#include "ui/text_screen.h"

namespace zn {

// All handlers here share this one state: the view, the cursor, the chosen slot, the drive and the
// edit buffer. A key or click changes it, RefreshCursor brings the cursor back into range, and
// DrawDevicesScreen paints from it. The stored slots change only through CommitDeviceEdit and
// LoadFromLibrary, so edits in the buffer stay provisional until one of its callers commits them.
DevicesScreenState g_DevicesScreen;

namespace {

constexpr u8 kS = kMainTextScreen;
constexpr u8 kDefColumn = 19;
constexpr u8 kFirstCommandRow = 6;
constexpr u8 kCommandRows = 28;
constexpr u8 kLibraryFirstRow = 4;
constexpr u8 kLibraryRows = 30;
constexpr u8 kDimAttr = 0x08;
constexpr u32 kMaxListed = 1000;

// The index is the stored baud value, 0 to 4, and each name is padded to six characters so that
// the columns after it on the settings line do not shift.
constexpr const char* kBaudNames[] = {"9600  ", "19200 ", "38400 ", "57600 ", "115200"};
constexpr const char* kParityNames[] = {"None", "Odd ", "Even"};

DevicesScreenState& St() { return g_DevicesScreen; }

u8* Buffer() { return St().buffer; }
// The stored count is capped here, because rows, loops and command addresses are all derived from
// it and a larger value would run past the commands in the buffer.
u16 BufferCount() {
  const u16 c = LoadLE16(Buffer() + kDeviceSlotCommandCount);
  return c > kMaxDeviceCommands ? static_cast<u16>(kMaxDeviceCommands) : c;
}
u8* BufferCommand(u32 index) { return Buffer() + kDeviceSlotCommands + index * kDeviceCommandSize; }
bool EditedIsPortDevice() { return St().slot == DevicePortSlot(); }

// The rows of the current view: definition rows are the commands, the empty line and the
// settings line.
i16 ViewRows() {
  switch (St().view) {
    case 0: return 1;
    case 1: return kDeviceSlotCount;
    case 2: return static_cast<i16>(BufferCount() + 2);
    default: return static_cast<i16>(St().entries.size());
  }
}
bool OnSettingsLine() { return St().view == 2 && St().row == BufferCount() + 1; }
// The result depends on the row as well as the view: five settings on the settings line, otherwise
// name and data, plus Run when the slot is port A's.
i16 ViewColumns() {
  switch (St().view) {
    case 0: return 2;
    case 2: return OnSettingsLine() ? 5 : (EditedIsPortDevice() ? 3 : 2);
    default: return 1;
  }
}

void TakeBufferFromSlot() { std::memcpy(Buffer(), DeviceSlotBytes(St().slot), kDeviceSlotSize); }

// Closing the text editor here discards whatever was typed in it, so a caller that wants to keep
// the text has to apply it first.
void OpenView(u8 view, i16 row, i16 column) {
  St().view = view;
  St().row = row;
  St().column = column;
  St().firstRow = 0;
  TextEntryLine.active = 0;
}

// The text field under the cursor in the definition view: its screen place and width and
// the bytes it edits (null when the cursor is on no text field).
struct TextField {
  u8* bytes = nullptr;
  u8 length = 0;
  u8 column = 0;
  u8 row = 0;
};
// The returned pointer goes straight into the buffer, so writing through it edits the copy and not
// the slot. The offsets 4 and 17 must match the "%-3u %-12s %s" layout in DrawDefinition: three
// digits and a blank make 4, twelve more characters and a blank make 17.
TextField FieldUnderCursor() {
  TextField f;
  if (St().view != 2 || St().choiceMode) return f;
  if (OnSettingsLine()) {
    if (St().column == 0) f = {Buffer() + kDeviceSlotFileName, kPadded83Size, kDefColumn, 4};
    return f;
  }
  if (St().column > 1) return f;
  const u8 row = static_cast<u8>(kFirstCommandRow + St().row - St().firstRow);
  if (St().column == 0) f = {BufferCommand(St().row), kDeviceCommandNameSize, kDefColumn + 4, row};
  else f = {BufferCommand(St().row) + kDeviceCommandData, kDeviceCommandDataSize, kDefColumn + 17, row};
  return f;
}

// The one-line editor follows the cursor over the text field under it.
void FollowTextField() {
  const TextField f = FieldUnderCursor();
  if (f.bytes == nullptr) {
    TextEntryLine.active = 0;
    return;
  }
  if (TextEntryLine.active != 0 && TextEntryLine.row == f.row && TextEntryLine.column == f.column) return;
  // The array is zeroed and one byte longer than the data field, so the text stays terminated even
  // when the field is full and has no zero byte of its own.
  char text[kDeviceCommandDataSize + 1] = {};
  std::memcpy(text, f.bytes, f.length);
  OpenTextEntry(text, f.column, f.row, f.length);
}

// The row is put in range before the column, because the number of columns depends on the row.
// Moving from column 4 of the settings line to a command row with two columns, for instance, sends
// the cursor to column 0.
void RefreshCursor() {
  DevicesScreenState& s = St();
  const i16 rows = ViewRows();
  if (s.row < 0 || s.row >= rows) s.row = rows > 0 ? static_cast<i16>(rows - 1) : 0;
  if (s.row < 0) s.row = 0;
  if (s.column < 0 || s.column >= ViewColumns()) s.column = 0;
  const i16 visible = s.view == 3 ? kLibraryRows : kCommandRows;
  // The settings line has a fixed place on the screen, so reaching it leaves the scroll position
  // alone. Elsewhere the list scrolls just far enough: with 28 visible rows and firstRow 0, going
  // to row 28 sets firstRow to 1.
  if (s.view >= 2 && !OnSettingsLine()) {
    if (s.row < s.firstRow) s.firstRow = s.row;
    if (s.row >= s.firstRow + visible) s.firstRow = static_cast<i16>(s.row - visible + 1);
  }
  if (s.choice < 0 || s.choice > 2) s.choice = 0;
  FollowTextField();
}

// The comparison covers the full padded name, so both sides must have the same padding to match.
// The current slot is skipped, since keeping its own name is no conflict.
bool NameUsedElsewhere(const u8* name) {
  for (u32 slot = 0; slot < kDeviceSlotCount; ++slot) {
    if (slot != St().slot && std::memcmp(DeviceSlotBytes(slot), name, kPadded83Size) == 0) return true;
  }
  return false;
}

std::string DriveFolderName() {
  char name[16];
  std::snprintf(name, sizeof name, "%c:DEVICES", DriveLetter(St().drive));
  return name;
}
// The slot's name can fill its field without a closing zero, so its length is bounded by the field
// size.
std::string LibraryFile(const char* fileName) {
  return DriveFolderName() + "\\" + std::string(fileName, strnlen(fileName, kPadded83Size));
}

// The day takes bits 0 to 4, the month bits 5 to 8 and the years since 1980 the bits above. 15
// March 2024 gives 44 * 512 + 3 * 32 + 15 = 22639. Years before 1980 are stored as year 0.
u16 DosDate(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  const int year = tm.tm_year + 1900 < 1980 ? 0 : tm.tm_year + 1900 - 1980;
  return static_cast<u16>((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

bool IsDosPattern83(const std::string& name) {
  const std::size_t dot = name.find('.');
  const std::size_t base = dot == std::string::npos ? name.size() : dot;
  if (base == 0 || base > 8) return false;
  if (dot != std::string::npos && (name.size() - dot - 1 > 3 || name.find('.', dot + 1) != std::string::npos)) {
    return false;
  }
  return IsSafeFileName(name);
}

// Shows the text of message 330 and waits for one key: true only for ENTER.
bool AskStore() { return AskOnMessageLine(kMsgAskStoreDevice); }

// Saves the slot to "%c:DEVICES\%s".
void SaveSlotToLibrary() {
  if (!DriveReadyForWriting(St().drive)) return;
  std::vector<u8> record;
  SerialiseDeviceDefinition(St().slot, record);
  if (!EnsureDosFolder(DriveFolderName())) {
    ShowMessage(kMsgCannotWrite);
    return;
  }
  std::string path;
  const char* name = reinterpret_cast<const char*>(DeviceSlotBytes(St().slot));
  if (!MapDosPath(LibraryFile(name), path)) {
    ShowMessage(kMsgCannotWrite);
    return;
  }
  if (FileExists(path) && !AskStore()) return;
  if (!WritePrivateFileAtomic(path, record.data(), record.size())) {
    std::remove(path.c_str());
    ShowMessage(kMsgCannotWrite);
    return;
  }
  // The flag is cleared only after the write succeeded, so a refused or failed save keeps the slot
  // marked as modified in the cache list.
  Store8(kDeviceModifiedFlags + St().slot, 0);
}

// Loads library entry `index` into the slot.
bool LoadFromLibrary(const DeviceListEntry& entry) {
  if (NameUsedElsewhere(reinterpret_cast<const u8*>(entry.recordName))) {
    ShowMessage(kMsgSlotHoldsFile);
    return false;
  }
  std::string path;
  std::vector<u8> bytes;
  char oldName[kPadded83Size + 1] = {};
  // The old name has to be saved before the definition is loaded over the slot, because
  // StoreDeviceSlot needs it afterwards.
  std::memcpy(oldName, DeviceSlotBytes(St().slot), kPadded83Size);
  if (!MapDosPath(DriveFolderName() + "\\" + entry.directoryName, path) ||
      !ReadWholeFile(path, bytes, DeviceDefinitionSize(kMaxDeviceCommands)) ||
      !LoadDeviceDefinition(St().slot, bytes.data(), bytes.size())) {
    ShowMessage(kMsgFileOperationFailed);
    return false;
  }
  if (!StoreDeviceSlot(St().slot, oldName)) FatalExit(DeviceCacheFailureMessage());
  Store8(kDeviceModifiedFlags + St().slot, 0);
  return true;
}

// The path uses the name found in the directory, not the name inside the record, since the two can
// differ.
bool DeleteFromLibrary(const DeviceListEntry& entry) {
  if (!DriveReadyForWriting(St().drive)) return false;
  std::string path;
  if (!MapDosPath(DriveFolderName() + "\\" + entry.directoryName, path) || std::remove(path.c_str()) != 0) {
    ShowMessage(kMsgFileOperationFailed);
    return false;
  }
  return true;
}

// Mode 40 makes the listing delete the chosen entry and the other mode used here, 20, makes it
// load one. The scan runs first, so the view opens on a fresh list.
void OpenLibrary(i16 mode) {
  St().libraryMode = mode;
  ScanDeviceLibrary(DriveLetter(St().drive));
  OpenView(3, 0, 0);
}

// The typed number in tenths: -1 when nothing is typed.
i32 TypedTenths() {
  i32 tenths = -1;
  return ReadNumberToken(nullptr, &tenths) == 0 ? -1 : tenths;
}

u8 Refuse(u16 message) {
  ShowMessage(message);
  FinishCommand();
  return kApplyRefused;
}

// The meaning of the number depends on the chosen field. For the first it is also the number of
// the view to open, 0 or 1; for the second it is the drive; for the third only 0 is accepted, and
// it opens the listing for deleting.
u8 ApplyChoice(u32 n) {
  switch (St().choice) {
    case 0:
      if (n > 1) return Refuse(kMsgValueNotAllowed);
      St().choiceMode = false;
      OpenView(static_cast<u8>(n), 0, 0);
      // OpenView has just set row 0; this puts the cursor back on the slot last worked with.
      if (n == 1) St().row = static_cast<i16>(St().slot);
      return kApplyHandled;
    case 1:
      if (n > 3 || !IsDriveOffered(static_cast<u8>(n))) return Refuse(kMsgValueNotAllowed);
      St().drive = static_cast<u8>(n);
      // A listing already on the screen belongs to the former drive, so it is scanned again in the
      // same mode. The cursor stays on the choice line.
      if (St().view == 3) OpenLibrary(St().libraryMode);
      return kApplyHandled;
    default:
      if (n != 0) return Refuse(kMsgValueNotAllowed);
      if (!DriveReadyForWriting(St().drive)) return kApplyRefused;
      St().choiceMode = false;
      OpenLibrary(40);
      return kApplyHandled;
  }
}

u8 ApplyCache(u32 n) {
  // The slot is taken from the row first, because the port check, the buffer copy and the library
  // functions below all read it.
  St().slot = static_cast<u8>(St().row);
  const bool portDevice = EditedIsPortDevice();
  switch (n) {
    case 0:
      TakeBufferFromSlot();
      OpenView(2, 0, 0);
      return kApplyHandled;
    case 1:
      if (portDevice) return Refuse(kMsgValueNotAllowed);
      // Only the buffer is cleared, so the stored slot survives until the new definition is
      // committed. With no commands, row 0 is the empty line and row 1 the settings line, which is
      // why the view opens on row 1, at the file name.
      std::memset(Buffer(), 0, kDeviceSlotSize);
      std::memcpy(Buffer(), "NEW-----.---", kPadded83Size);
      OpenView(2, 1, 0);
      return kApplyHandled;
    case 2:
      if (portDevice) return Refuse(kMsgValueNotAllowed);
      if (!DriveReadyForReading(St().drive)) return kApplyRefused;
      OpenLibrary(20);
      return kApplyHandled;
    case 3:
      SaveSlotToLibrary();
      return kApplyHandled;
    default:
      return Refuse(kMsgValueNotAllowed);
  }
}

// The four settings are consecutive bytes from the baud byte on: baud, data bits, parity, stop
// bits. Data bits and stop bits are stored as 0 or 1, so typing 8 stores 1 and typing 2 stop bits
// stores 1.
u8 ApplySetting(u32 n) {
  u8* settings = Buffer() + kDeviceSlotBaud;
  switch (St().column) {
    case 1:
      if (n > 4) return Refuse(kMsgValueNotAllowed);
      settings[0] = static_cast<u8>(n);
      break;
    case 2:
      if (n != 7 && n != 8) return Refuse(kMsgValueNotAllowed);
      settings[1] = static_cast<u8>(n - 7);
      break;
    case 3:
      if (n > 2) return Refuse(kMsgValueNotAllowed);
      settings[2] = static_cast<u8>(n);
      break;
    case 4:
      if (n != 1 && n != 2) return Refuse(kMsgValueNotAllowed);
      settings[3] = static_cast<u8>(n - 1);
      break;
    default:
      return Refuse(kMsgValueNotAllowed);
  }
  // Port A takes the new setting at once, before it is stored. If storing is declined later,
  // CommitDeviceEdit configures the port again after restoring the buffer.
  if (EditedIsPortDevice()) ConfigureSerialHw(kDevicePortAddress, settings);
  return kApplyHandled;
}

// The edited text into its field; a text typed on the empty line appends a command.
u8 ApplyText() {
  const TextField f = FieldUnderCursor();
  if (f.bytes == nullptr || TextEntryLine.active == 0 || !TextEntryChanged()) return kApplyNothingTyped;
  const u8 length = TrimTextEntry();
  if (OnSettingsLine()) {
    PadFileName83(std::string_view(TextEntryLine.edited, length), reinterpret_cast<char*>(f.bytes));
  } else {
    std::memset(f.bytes, 0, f.length);
    std::memcpy(f.bytes, TextEntryLine.edited, std::min<u32>(length, f.length));
    // With 3 commands the empty line is row 3. Text entered there raises the count to 4, so row 3
    // becomes a command and the empty line moves to row 4.
    if (St().row == BufferCount() && BufferCount() < kMaxDeviceCommands) {
      StoreLE16(Buffer() + kDeviceSlotCommandCount, static_cast<u16>(BufferCount() + 1));
    } else if (St().row >= static_cast<i16>(kMaxDeviceCommands)) {
      std::memset(BufferCommand(St().row), 0, kDeviceCommandSize);  // a 1,000th is dropped
    }
  }
  // Closing the editor makes FollowTextField open it again from the stored bytes, so the field
  // then shows the trimmed or padded form.
  TextEntryLine.active = 0;
  return kApplyHandled;
}

// Only 0 is accepted, and the mode of the listing decides whether it deletes or loads. A failure
// leaves the listing open; success returns to the cache view on the same slot.
u8 ApplyLibraryRow(u32 n) {
  if (n != 0 || St().entries.empty()) return Refuse(kMsgValueNotAllowed);
  if (!DriveReadyForReading(St().drive)) return kApplyRefused;
  const DeviceListEntry entry = St().entries[static_cast<std::size_t>(St().row)];
  const bool done = St().libraryMode == 40 ? DeleteFromLibrary(entry) : LoadFromLibrary(entry);
  if (!done) return kApplyRefused;
  OpenView(1, St().slot, 0);
  return kApplyHandled;
}

u8 EditDevicesEntryRoutine() { return EditDevicesEntry(); }

// On the choice line left and right go round the three fields and down leaves it, while up does
// nothing. In a view both directions wrap, and RefreshCursor then corrects the column and scrolls.
void MoveDevices(i8 rowStep, i8 columnStep) {
  DevicesScreenState& s = St();
  if (s.choiceMode) {
    if (columnStep != 0) s.choice = WrapSetupStep(s.choice, columnStep, 3);
    if (rowStep > 0 && CommitDeviceEdit() == 0) s.choiceMode = false;
    return;
  }
  if (rowStep != 0) s.row = WrapSetupStep(s.row, rowStep, ViewRows());
  if (columnStep != 0) s.column = WrapSetupStep(s.column, columnStep, ViewColumns());
  RefreshCursor();
}

// A click: row 1 the choice line, the left band ports and cache, the right the view.
bool PickDevices(u8 column, u8 row) {
  DevicesScreenState& s = St();
  if (row == 1) {
    s.choiceMode = true;
    s.choice = column <= 13 ? 0 : column <= 27 ? 1 : 2;
    return true;
  }
  const u8 oldView = s.view;
  u8 view = s.view;
  i16 newRow = s.row;
  i16 newColumn = s.column;
  if (column <= 17 && row >= 4 && row <= 15) {
    view = 0;
    newRow = 0;
    newColumn = column > 5 ? 1 : 0;
  } else if (column <= 17 && row >= 18 && row <= 23) {
    view = 1;
    newRow = static_cast<i16>(row - 18);
    newColumn = 0;
  } else if (column >= 18 && s.view == 3) {
    if (row < kLibraryFirstRow) return false;
    newRow = static_cast<i16>(s.firstRow + row - kLibraryFirstRow);
  } else if (column >= 18 && s.view == 2) {
    if (row == 4) {
      newRow = static_cast<i16>(BufferCount() + 1);
      newColumn = column <= 32 ? 0 : column <= 40 ? 1 : column <= 50 ? 2 : column <= 58 ? 3 : 4;
    } else if (row >= kFirstCommandRow) {
      // A click below the last command lands on the empty line, since the row is limited to the
      // command count.
      newRow = std::min<i16>(static_cast<i16>(s.firstRow + row - kFirstCommandRow), static_cast<i16>(BufferCount()));
      // Column 2 is set for any slot; for one that is not port A's, RefreshCursor finds it out of
      // range and moves the cursor to column 0.
      newColumn = column <= 35 ? 0 : column <= 76 ? 1 : 2;
    } else {
      return false;
    }
  } else {
    return false;
  }
  // This has to come before the view changes, because CommitDeviceEdit does nothing outside view
  // 2. If it refuses, it has already put the cursor on the wrong entry, so the click counts as
  // used and the target is dropped.
  if (oldView == 2 && view != 2 && CommitDeviceEdit() != 0) return true;
  s.choiceMode = false;
  if (view != oldView) OpenView(view, newRow, newColumn);
  s.row = newRow;
  s.column = newColumn;
  RefreshCursor();
  return true;
}

constexpr SetupScreenRoutines kDevicesRoutines =
    SetupRoutines(EditDevicesEntryRoutine, RefreshDevicesScreen, MoveDevices, PickDevices, 1, 1);

// The Run column: the command's data to the serial output, while the slot is port A's.
bool RunCommandUnderCursor() {
  const DevicesScreenState& s = St();
  if (s.choiceMode || s.view != 2 || s.column != 2 || OnSettingsLine() || s.row >= BufferCount()) return false;
  if (!EditedIsPortDevice()) return true;
  u8 bytes[kDeviceCommandDataSize];
  // The data comes from the edit buffer, so a changed command can be tried before it is stored.
  // The expansion runs while the arguments are evaluated, so the bytes are filled in before they
  // are sent.
  SendSerialHw(bytes, ExpandDeviceData(BufferCommand(s.row) + kDeviceCommandData, bytes));
  return true;
}

void DevicesEnterKey(u8 value) {
  if (!Pressed(value)) return;
  if (RunCommandUnderCursor()) return;
  SetupEnterKey(value);
}

// EXIT goes back one level: from the definition or the listing to the cache view, and from there,
// or from the choice line, out through BackKey. A refused commit keeps the definition open at the
// wrong entry.
void DevicesExitKey(u8 value) {
  if (!Pressed(value)) return;
  DevicesScreenState& s = St();
  if (s.view == 2 && !s.choiceMode) {
    if (CommitDeviceEdit() != 0) {
      PostSetupRedraw();
      return;
    }
    OpenView(1, s.slot, 0);
  } else if (s.view == 3 && !s.choiceMode) {
    OpenView(1, s.slot, 0);
  } else {
    BackKey(value);
    return;
  }
  PostSetupRedraw();
}

void DevicesMenuKey(u8 value) {
  if (SecondPress(value)) {
    SetScreen(kMainMenuScreen, 0);
    return;
  }
  if (!Pressed(value)) return;
  // The typed value goes into the buffer first and the buffer into the slot second, and the mode
  // changes only when neither was refused. The commit must precede the switch, because it returns
  // at once on the choice line.
  if (ApplySetupValue() < kApplyRefused && CommitDeviceEdit() == 0) {
    St().choiceMode = !St().choiceMode;
    TextEntryLine.active = 0;
    FinishCommand();
    if (!St().choiceMode) RefreshCursor();
  }
  PostSetupRedraw();
}

// ---- Drawing ----------------------------------------------------------------------------

void Put(u8 row, u8 column, const char* text, u8 attr = 0) {
  const u32 cell = TextCell(row, column);
  PutText(kS, cell, text);
  if (attr != 0) FillRows(kS, kAttrPlane, cell, 1, attr, static_cast<u32>(std::strlen(text)));
}

std::string SlotFileName(const u8* slot) {
  return std::string(reinterpret_cast<const char*>(slot), strnlen(reinterpret_cast<const char*>(slot), kPadded83Size));
}

void DrawChoiceLine() {
  DevicesScreenState& s = St();
  const u8 attr = s.choiceMode ? 0x70 : 0;
  Put(1, 0, s.view == 0 ? "Edit Ports" : "Edit Cache", s.choiceMode && s.choice == 0 ? attr : 0);
  Put(1, 14, GetDriveKindName(s.drive), s.choiceMode && s.choice == 1 ? attr : 0);
  Put(1, 28, "File Tools", s.choiceMode && s.choice == 2 ? attr : 0);
  if (!s.choiceMode) return;
  if (s.choice == 0) DrawSetupChoiceList("--------------- 0: Edit Ports  1: Edit Cache ", 15, 0, 1, 2);
  if (s.choice == 1) ShowDriveListBox(14);
  if (s.choice == 2) DrawSetupChoiceList("---------- 0: Enter ", 10, 28, 1, 2);
}

void DrawPortsAndCache() {
  Put(2, 0, "Ports");
  char line[40];
  std::snprintf(line, sizeof line, "Port %cDevice", 0x1F);
  Put(3, 0, line);
  std::snprintf(line, sizeof line, "A-232 %s", SlotFileName(DeviceSlotBytes(DevicePortSlot())).c_str());
  Put(4, 0, line);
  // "A-232 " takes columns 0 to 5, so the 12 dimmed cells from column 6 are just the file name.
  if (!DevicePortOn()) FillRows(kS, kAttrPlane, TextCell(4, 6), 1, kDimAttr, 12);
  Put(16, 0, "Cache");
  std::snprintf(line, sizeof line, "Dev  %cFileName", 0x1F);
  Put(17, 0, line);
  for (u32 slot = 0; slot < kDeviceSlotCount; ++slot) {
    std::snprintf(line, sizeof line, "%u     %s", slot + 1, SlotFileName(DeviceSlotBytes(slot)).c_str());
    Put(static_cast<u8>(18 + slot), 0, line);
    if (Load8(kDeviceModifiedFlags + slot) != 0) {
      u8 attrs[18];
      // The row's present attributes are read, emphasised and written back, so the mark for a
      // modified slot builds on what is already there. The 18 cells are the left band, which ends
      // before the definition.
      for (u32 c = 0; c < 18; ++c) attrs[c] = GetTextAttr(kS, TextCell(18 + slot, c));
      EmphasizeRow(attrs, 18);
      CopyRows(kS, kAttrPlane, TextCell(18 + slot, 0), 1, attrs, 18);
    }
  }
}

void DrawDefinition() {
  const DevicesScreenState& s = St();
  const u8* b = Buffer();
  Put(2, kDefColumn, "Device Definition");
  Put(3, kDefColumn, "FileName      Bauds   DataBits  Parity  StopBits");
  char line[96];
  // The baud and parity bytes come from stored data and are capped to the last entry, so that a
  // larger value cannot index past the name tables.
  std::snprintf(line, sizeof line, "%s  %s  %c         %s    %c", SlotFileName(b).c_str(),
                kBaudNames[std::min<u8>(b[kDeviceSlotBaud], 4)], b[kDeviceSlotDataBits] != 0 ? '8' : '7',
                kParityNames[std::min<u8>(b[kDeviceSlotParity], 2)], b[kDeviceSlotStopBits] != 0 ? '2' : '1');
  Put(4, kDefColumn, line);
  Put(5, kDefColumn, "Cmd Name         Data (for hex *nn)                       Run");
  const u16 count = BufferCount();
  for (i16 r = 0; r < kCommandRows && s.firstRow + r < count; ++r) {
    const u8* command = BufferCommand(static_cast<u32>(s.firstRow + r));
    char name[kDeviceCommandNameSize + 1] = {};
    char data[kDeviceCommandDataSize + 1] = {};
    std::memcpy(name, command, kDeviceCommandNameSize);
    std::memcpy(data, command + kDeviceCommandData, kDeviceCommandDataSize);
    std::snprintf(line, sizeof line, "%-3u %-12s %s", static_cast<unsigned>(s.firstRow + r + 1), name, data);
    Put(static_cast<u8>(kFirstCommandRow + r), kDefColumn, line);
  }
}

void DrawLibrary() {
  const DevicesScreenState& s = St();
  char line[80];
  std::snprintf(line, sizeof line, "%s %s      %u Devices", s.libraryMode == 40 ? "Delete" : "Load",
                GetDriveKindName(s.drive), static_cast<unsigned>(s.entries.size()));
  Put(2, kDefColumn, line);
  Put(3, kDefColumn, "FileName      Cmd  Date      ");
  for (i16 r = 0; r < kLibraryRows && s.firstRow + r < static_cast<i16>(s.entries.size()); ++r) {
    const DeviceListEntry& e = s.entries[static_cast<std::size_t>(s.firstRow + r)];
    // The packed date is taken apart again: 22639 gives day 15, month 3 and year 44, and (44 + 80)
    // % 100 prints as 24. A file whose date could not be read has 0 and shows as 00-00-80. The
    // name is limited to 12 characters because the scan fills in no more.
    std::snprintf(line, sizeof line, "%.12s  %3u  %02u-%02u-%02u", e.recordName, e.commands, e.date & 0x1F,
                  (e.date >> 5) & 0x0F, ((e.date >> 9) + 80) % 100);
    Put(static_cast<u8>(kLibraryFirstRow + r), kDefColumn, line);
  }
}

// The cursor's field: its choice list or its number entry.
void DrawCursorField() {
  const DevicesScreenState& s = St();
  if (s.choiceMode) return;
  switch (s.view) {
    case 0:
      if (s.column == 0) DrawSetupChoiceList("-------- 0: OFF  1: ON  ", 8, 0, 4, 5);
      else DrawNumberEntry(6, 4, 12);
      break;
    case 1: {
      // New and Load dimmed for port A's device.
      static constexpr u8 kPortDeviceItems[] = {1, kDimAttr, 2, kDimAttr, 0xFF};
      DrawSetupChoiceList("--------- 0: Edit  1: New   2: Load  3: Save ", 9, 0, static_cast<u8>(18 + s.row), 1,
                          s.row == DevicePortSlot() ? kPortDeviceItems : nullptr);
      break;
    }
    case 2:
      if (TextEntryLine.active != 0) {
        DrawTextEntryLine();
      } else if (OnSettingsLine()) {
        // The three tables are indexed by the settings column. Entry 0 is a placeholder, because
        // column 0 is the file name and is edited as text.
        static constexpr const char* kLists[] = {
            nullptr, "----------- 0: 9600    1: 19200   2: 38400   3: 57600   4: 115200 ",
            "------ 7: 7  8: 8 ", "--------- 0: NONE  1: ODD   2: EVEN ", "------ 1: 1  2: 2 "};
        static constexpr u8 kWidths[] = {0, 11, 6, 9, 6};
        static constexpr u8 kColumns[] = {0, 33, 41, 51, 59};
        DrawSetupChoiceList(kLists[s.column], kWidths[s.column], kColumns[s.column], 4, 1);
      } else {
        // With no text field open and the cursor off the settings line, it stands in the Run
        // column, so the three cells under that heading are highlighted.
        FillRows(kS, kAttrPlane, TextCell(kFirstCommandRow + s.row - s.firstRow, 77), 1, 0x70, 3);
      }
      break;
    default:
      if (!s.entries.empty()) {
        DrawSetupChoiceList(s.libraryMode == 40 ? "----------- 0: DELETE " : "----------- 0: LOAD   ", 11,
                            kDefColumn, static_cast<u8>(kLibraryFirstRow + s.row - s.firstRow), 12);
      }
      break;
  }
}

}  // namespace

void InitDevicesScreen(i16 parameter) {
  InstallSetupScreen(&kDevicesRoutines, parameter);
  // The three handlers are set after InstallSetupScreen so that they take precedence over the ones
  // of the setup pattern.
  KeyHandlerTable[kKeyEnter] = DevicesEnterKey;
  KeyHandlerTable[kKeyExit] = DevicesExitKey;
  KeyHandlerTable[kKeyMenu] = DevicesMenuKey;
  // Returning to a screen that was only covered keeps its view, cursor and unfinished edit.
  if (parameter != kReactivateScreen) ResetDevicesScreen();
}

void DrawDevicesScreen() {
  DevicesScreenState& s = St();
  // In the ports and cache views the definition is only a preview and is copied fresh from the
  // slot. In view 2 the same copy would wipe out the edits.
  if (s.view <= 1) TakeBufferFromSlot();
  BeginSetupDraw("Devices", s.view == 3 ? kMsgLibraryBottom : kMsgChooseHint);
  DrawChoiceLine();
  DrawPortsAndCache();
  if (s.view == 3) DrawLibrary();
  else DrawDefinition();
  DrawCursorField();
}

void RefreshDevicesScreen() { RefreshCursor(); }

u8 EditDevicesEntry() {
  DevicesScreenState& s = St();
  // Text fields are handled before any number is read, since digits typed there belong to a name
  // or to command data.
  if (!s.choiceMode && s.view == 2 && FieldUnderCursor().bytes != nullptr) return ApplyText();
  const i32 tenths = TypedTenths();
  if (tenths < 0) return kApplyNothingTyped;
  // Numbers arrive in tenths: 3 comes as 30 and is accepted, 2.5 comes as 25 and is refused.
  if (tenths % 10 != 0) return Refuse(kMsgValueNotAllowed);
  const u32 n = static_cast<u32>(tenths / 10);
  FinishCommand();
  if (s.choiceMode) return ApplyChoice(n);
  switch (s.view) {
    case 0:
      if (s.column == 0) {
        if (n > 1) return Refuse(kMsgValueNotAllowed);
        Store8(kDevicePortOn, static_cast<u8>(n));
      } else {
        if (n < 1 || n > kDeviceSlotCount) return Refuse(kMsgValueNotAllowed);
        // Slots are numbered from 1 on the screen and from 0 in memory, so typing 3 stores 2. The
        // port is then configured for the new slot at once.
        Store8(kDevicePortSlot, static_cast<u8>(n - 1));
        ConfigureDevicePort(n - 1);
      }
      return kApplyHandled;
    case 1:
      return ApplyCache(n);
    case 2:
      return OnSettingsLine() ? ApplySetting(n) : kApplyHandled;
    default:
      return ApplyLibraryRow(n);
  }
}

// Returns 0 when the caller may leave the definition and 1 when the cursor must stay. An open text
// field is applied first, then the buffer is tidied, compared with the slot and, after a
// confirmation, stored.
int CommitDeviceEdit() {
  DevicesScreenState& s = St();
  if (s.view != 2 || s.choiceMode) return 0;
  if (ApplyText() == kApplyRefused) return 1;
  u16 errorMessage = 0;
  i16 errorRow = 0;
  i16 errorColumn = 0;
  if (NameUsedElsewhere(Buffer())) {
    errorMessage = kMsgNameUsedBySlot;
    errorRow = static_cast<i16>(BufferCount() + 1);
  }
  u16 count = BufferCount();
  // Commands with neither name nor data are dropped from the end only. If the last two of five are
  // blank, three remain; a blank one between others keeps its place, so the numbers of those after
  // it do not change.
  while (count > 0) {
    const u8* last = BufferCommand(count - 1u);
    if (last[0] != 0 || last[kDeviceCommandData] != 0) break;
    --count;
  }
  StoreLE16(Buffer() + kDeviceSlotCommandCount, count);
  if (errorMessage == 0) {
    for (u16 c = 0; c < count; ++c) {
      if (!DeviceDataValid(BufferCommand(c) + kDeviceCommandData)) {
        errorMessage = kMsgBadStarInData;
        errorRow = static_cast<i16>(c);
        errorColumn = 1;
        break;
      }
    }
  }
  // The settings line is the row after the empty line, and trimming may have moved it, so its row
  // is worked out again from the new count.
  if (errorMessage == kMsgNameUsedBySlot) errorRow = static_cast<i16>(count + 1);
  // Everything behind the last command is zeroed, otherwise leftover bytes would make the
  // comparison below report a change.
  std::memset(BufferCommand(count), 0, (kDeviceCommandSlots - count) * kDeviceCommandSize);
  if (std::memcmp(Buffer(), DeviceSlotBytes(s.slot), kDeviceSlotSize) == 0) return 0;
  // The question comes before any error message, so somebody who declines can leave a wrong
  // definition without correcting it. Declining restores the buffer from the slot.
  if (!AskStore()) {
    TakeBufferFromSlot();
    ConfigureDevicePort(s.slot);
    return 0;
  }
  if (errorMessage != 0) {
    ShowMessage(errorMessage);
    s.row = errorRow;
    s.column = errorColumn;
    RefreshCursor();
    return 1;
  }
  // The old name is copied before the buffer overwrites the slot, since StoreDeviceSlot is given
  // it along with the new contents.
  char oldName[kPadded83Size + 1] = {};
  std::memcpy(oldName, DeviceSlotBytes(s.slot), kPadded83Size);
  std::memcpy(DeviceSlotBytes(s.slot), Buffer(), kDeviceSlotSize);
  if (!StoreDeviceSlot(s.slot, oldName)) FatalExit(DeviceCacheFailureMessage());
  Store8(kDeviceModifiedFlags + s.slot, 1);
  ConfigureDevicePort(s.slot);
  return 0;
}

// Fills the list from the DEVICES folder of the drive. Files are judged by their names and the
// first 20 bytes, and those that do not fit are passed over silently. A missing folder gives an
// empty list.
void ScanDeviceLibrary(char drive) {
  DevicesScreenState& s = St();
  s.entries.clear();
  ShowErrorLine("      WAIT...");
  std::string folder;
  char dos[16];
  std::snprintf(dos, sizeof dos, "%c:DEVICES", drive);
  if (!MapDosPath(dos, folder) || !FolderExists(folder)) return;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    if (s.entries.size() >= kMaxListed) break;
    const std::string name = item.path().filename().string();
    if (!IsDosPattern83(name) || !item.is_regular_file(error)) continue;
    std::vector<u8> head;
    std::string path = item.path().string();
    if (!ReadWholeFile(path, head, DeviceDefinitionSize(kMaxDeviceCommands)) || head.size() < 20) continue;
    // The 16-bit sum of bytes 0 to 15 must equal the little-endian word at offset 16. Sixteen
    // bytes of 0x20 add up to 0x0200, stored as 00 02. The command count follows at offset 18,
    // hence the minimum of 20 bytes.
    u16 sum = 0;
    for (u32 i = 0; i < 16; ++i) sum = static_cast<u16>(sum + head[i]);
    if (sum != LoadLE16(head.data() + 16)) continue;
    DeviceListEntry e;
    std::memcpy(e.recordName, head.data(), kPadded83Size);
    // Characters that cannot be shown are replaced in the listed name only; the file itself is
    // still opened by its directory name.
    for (u32 i = 0; i < kPadded83Size; ++i) {
      if (e.recordName[i] < ' ' || e.recordName[i] > '~') e.recordName[i] = '?';
    }
    e.directoryName = name;
    e.commands = LoadLE16(head.data() + 18);
    struct stat st{};
    e.date = ::stat(path.c_str(), &st) == 0 ? DosDate(st.st_mtime) : 0;
    s.entries.push_back(std::move(e));
  }
  // Sorted by the name inside the record, which is the one displayed, because the directory is
  // read in no particular order.
  std::sort(s.entries.begin(), s.entries.end(), [](const DeviceListEntry& a, const DeviceListEntry& b) {
    return std::memcmp(a.recordName, b.recordName, kPadded83Size) < 0;
  });
  ClearMessageLine();
}

// The chosen drive survives, so opening the screen again keeps it; a number outside 0 to 3 falls
// back to 0.
void ResetDevicesScreen() {
  DevicesScreenState& s = St();
  const u8 drive = s.drive;
  s.entries.clear();
  s.choiceMode = false;
  s.choice = 0;
  s.view = 0;
  s.column = 0;
  s.row = 0;
  s.firstRow = 0;
  s.slot = 0;
  s.libraryMode = 20;
  s.drive = drive < 4 ? drive : 0;
  std::memset(s.buffer, 0, sizeof s.buffer);
}

// Unlike ResetDevicesScreen, this also returns the drive to 0.
void ResetDevicesScreenState() {
  ResetDevicesScreen();
  g_DevicesScreen.drive = 0;
  g_DevicesScreen.entries.clear();
}

}  // namespace zn
