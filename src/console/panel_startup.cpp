#include "console/panel_startup.h"

#include <cstring>

#include "console/panel_link.h"
#include "platform/window_link.h"

namespace zn {

namespace {

// The request frames are tiny; a ring that cannot take them after a few tries has a
// panel side that never reads, and start-up goes on without an answer.
constexpr int kStartupSendAttempts = 3;

void SendRequest(const u8* bytes, u32 count) {
  for (int attempt = 0; attempt < kStartupSendAttempts; ++attempt) {
    BeginPanelFrame();
    PutPanelBytes(bytes, count, false);
    if (CommitPanelFrame()) return;
    ServePanelLink();
  }
}

}  // namespace

void StartPanelLink() {
  std::memset(PanelLcd.text, ' ', kLcdChars);
  std::memset(PanelLcd.inverse, 0, kLcdInverseBytes);
  PanelLeds[kKeyLedBrightnessByte] = kDefaultLedBrightness;
  ResetPanelLink();

  const u8 requests[4] = {kPanelFrameStart, 'O', kPanelFrameStart, 'V'};
  SendRequest(requests, sizeof requests);
  ServePanelLink();

  // The answer to 'O' comes first; the version answer stays for the decoder.
  const bool fresh = ReadPanelInput() == kPanelFrameStart && ReadPanelInput() == 'r';
  u16& word = HardwareBlock.startupWord;
  // A fresh start asked for earlier in this run stays a fresh start.
  word = fresh || word == kFreshStartCode ? kFreshStartCode : 0;

  g_PanelLinkRun.keepAlive = kKeepAlivePasses;
  SetLedMirror(true);
  LedFrameRequested = 1;
}

void InitHardwareBlock() {
  HardwareBlockRecord& hw = HardwareBlock;
  std::memcpy(hw.version, "1.01", 5);
  std::memset(hw.dmxInput, 0, sizeof hw.dmxInput);
  hw.dmxInSlotCount = 0;
  hw.newInput = 0;
  hw.updateModes = 0;
  hw.breakTime = 95;
  hw.markAfterBreak = 25;
  std::memset(hw.dmxOutput, 0, sizeof hw.dmxOutput);
  hw.newFrame = 0;
  ClearDmxFrames();
  g_PanelLinkRun.startupDelay = kHardwareStartupDelayTicks;
}

u16 TakeStartupCode() {
  const u16 code = HardwareBlock.startupWord;
  HardwareBlock.startupWord = 0;
  return code;
}

void RequestPanelStatus(int apply) {
  const u8 request[2] = {kPanelFrameStart, 'E'};
  SendRequest(request, sizeof request);
  g_PanelLinkRun.statusApply = apply == 1 ? 1 : 0;
}

}  // namespace zn
