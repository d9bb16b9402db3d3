// Front-panel link frames, in both directions the frame decoder reads: panel to console
// (control, status and version answers, with line errors) through DecodePanelMessages,
// and console to panel (LCD, LED, requests) through the panel side's ServePanelLink.
//
// Input: u8 flags (bit 0 a text entry line open, of width u8 `width`; bit 1 48 masters;
// bit 2 the status answer applied with events; bit 3 the numeric pad swapped), u8 width,
// then chunks { u8 kind, u8 length, bytes }:
//   kind % 4 == 0  bytes into the panel-to-console ring as cells, then a decoder pass;
//                  with kind bit 2 the first byte is a line-error status of its own cell
//   kind % 4 == 1  raw bytes into the console-to-panel ring, then a panel side pass
//   kind % 4 == 2  a frame (kind letter, data) escaped and assembled again: it must come
//                  back as sent, cut at the buffer's size
//   kind % 4 == 3  `length` ticks of 50 ms, each with a decoder pass
// Afterwards the rings' positions, the frame buffers and the entry line stay in range.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console/panel_link.h"
#include "core/settings.h"
#include "frontend/panel_side.h"
#include "platform/clock.h"
#include "support/fuzz_support.h"
#include "ui/input_fields.h"

namespace zn {
namespace {

VirtualClock g_PanelClock;

// Key 0 held for two seconds saves a screenshot; the pictures of a run are removed
// again so that they do not fill the data root.
void RemoveScreenshots() {
  static const std::string folder = fuzz::FuzzDataRoot() + "/C/PRINT";
  std::error_code ec;
  if (std::filesystem::exists(folder, ec)) std::filesystem::remove_all(folder, ec);
}

void WriteCells(u8 kind, const u8* data, u32 length) {
  u32 i = 0;
  if ((kind & 4) != 0 && length > 0) {
    WritePanelCell(static_cast<u8>(data[0] | 0x02), 0);
    i = 1;
  }
  for (; i < length; ++i) {
    if (!WritePanelCell(0, data[i])) break;
  }
  DecodePanelMessages();
}

void WriteOut(const u8* data, u32 length) {
  BeginPanelFrame();
  PutPanelBytes(data, length, false);
  CommitPanelFrame();
  ServePanelLink();
}

// The escaping of one frame, then AssembleFrameByte over it from a fresh state.
void CheckAssembly(const u8* data, u32 length) {
  if (length == 0) return;
  const u8 kind = data[0] == kPanelFrameStart ? 'x' : data[0];
  std::vector<u8> stream = {kPanelFrameStart, kind};
  for (u32 i = 1; i < length; ++i) {
    stream.push_back(data[i]);
    if (data[i] == kPanelFrameStart) stream.push_back(data[i]);
  }
  for (u16 capacity : {u16{16}, u16{kPanelFrameBuffer}}) {
    std::vector<u8> frame(capacity + 1, 0xAA);  // one guard byte
    u16 frameLength = 0;
    u8 pending = 0;
    for (u8 byte : stream) AssembleFrameByte(byte, frame.data(), capacity, frameLength, pending);
    const u32 whole = 2 + (length - 1);
    const u32 expected = whole < capacity ? whole : capacity;
    ZN_FUZZ_CHECK(frameLength == expected && pending == 0 && frame[capacity] == 0xAA);
    ZN_FUZZ_CHECK(frame[0] == kPanelFrameStart && frame[1] == kind);
    ZN_FUZZ_CHECK(std::memcmp(frame.data() + 2, data + 1, expected - 2) == 0);
  }
}

void CheckState() {
  ZN_FUZZ_CHECK(PanelLink.outWrite.load() < kPanelOutRingBytes);
  ZN_FUZZ_CHECK(PanelLink.outRead.load() < kPanelOutRingBytes);
  ZN_FUZZ_CHECK(PanelLink.inWrite.load() < 2 * kPanelInRingCells && PanelLink.inWrite.load() % 2 == 0);
  ZN_FUZZ_CHECK(PanelLink.inRead.load() < 2 * kPanelInRingCells && PanelLink.inRead.load() % 2 == 0);
  ZN_FUZZ_CHECK(g_PanelLinkRun.frameLength <= kPanelFrameBuffer);
  ZN_FUZZ_CHECK(g_PanelSide.frameLength <= kPanelSideFrameBuffer);
  if (TextEntryLine.active) {
    ZN_FUZZ_CHECK(TextEntryLine.cursor <= TextEntryLine.length);
    ZN_FUZZ_CHECK(TextEntryLine.length <= kTextEntryCapacity);
  }
}

}  // namespace
}  // namespace zn

using namespace zn;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The two bytes and chunks enough to fill both rings twice.
  fuzz::SetMaxLen(argc, argv, 2 + 2 * (kPanelOutRingBytes + kPanelInRingCells) * 257 / 255);
  fuzz::ResetConsoleState();
  SetClockSource(&g_PanelClock);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  ResetPanelLinkState();
  ResetPanelSide();
  ResetInputFields();
  ByteReader r(data, size);
  const u8 flags = r.Read8();
  const u8 width = r.Read8();
  Store8(kSettingMasterCount, (flags & 2) != 0 ? 48 : 24);
  Store8(kSettingNumericPadLayout, (flags & 8) != 0 ? 1 : 0);
  g_PanelLinkRun.statusApply = (flags & 4) != 0 ? 1 : 0;
  if ((flags & 1) != 0) {
    OpenTextEntry("", 0, 0, static_cast<u8>(width % 81));
  }
  while (r.Has(2)) {
    const u8 kind = r.Read8();
    u32 length = r.Read8();
    if (length > r.Remaining()) length = static_cast<u32>(r.Remaining());
    const u8* bytes = r.Cursor();
    r.Skip(length);
    switch (kind % 4) {
      case 0:
        WriteCells(kind, bytes, length);
        break;
      case 1:
        WriteOut(bytes, length);
        break;
      case 2:
        CheckAssembly(bytes, length);
        break;
      default:
        for (u32 t = 0; t < length; ++t) {
          g_PanelClock.Advance(50'000);
          DecodePanelMessages();
        }
        break;
    }
    CheckState();
    fuzz::DrainEventQueues();
  }
  RemoveScreenshots();
  return 0;
}
