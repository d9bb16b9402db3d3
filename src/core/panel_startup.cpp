#include "core/panel_startup.h"

#include "frontend/frontend_services.h"

namespace zn {

namespace {

struct PanelStartup {
  u16 startupWord = 0;
  int statusApply = -1;  // the last status request, -1 none
};
PanelStartup g_PanelStartup;

}  // namespace

void StartPanelLink() {
  // A fresh start asked for earlier in this run stays a fresh start.
  const u16 answer = PanelStartupAnswer();
  if (answer == kFreshStartCode || g_PanelStartup.startupWord == kFreshStartCode) {
    g_PanelStartup.startupWord = kFreshStartCode;
  } else {
    g_PanelStartup.startupWord = 0;
  }
}

void InitHardwareBlock() {}

u16 TakeStartupCode() {
  const u16 code = g_PanelStartup.startupWord;
  g_PanelStartup.startupWord = 0;
  return code;
}

void RequestPanelStatus(int apply) { g_PanelStartup.statusApply = apply; }

void ApplyMidiHw() {}

void ResetPanelStartup() { g_PanelStartup = PanelStartup{}; }

}  // namespace zn
