// The panel side's reads of the working snapshot before and while the console starts:
// ExpectedPanelMasters (the layout the panel opens at), PanelStartupAnswer (continue or a
// fresh show) and, on the panel's open request, the fader caches a continue restores.
//
// Input: u8 flags (bit 0 the fixture working file there, bit 1 the device working file
// there, bit 2 the snapshot there, bit 3 the snapshot is the rest of the input as it is,
// else the rest cut or filled with zeros to a snapshot's size; bit 4 the answer to the
// continue question), then the snapshot's bytes (its 6-byte header, then show memory).
// A snapshot counts only with its exact header and size and both working files there;
// the layout is then the one of its master count, else the fresh show's; a continue then
// sets every fader and both crossfader caches to the snapshot's take-over bytes, and a
// fresh start sets none.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console_main.h"
#include "console/panel_link.h"
#include "core/fixture_types.h"
#include "core/settings.h"
#include "core/show_memory.h"
#include "engine/crossfaders.h"
#include "engine/masters.h"
#include "frontend/panel_layout.h"
#include "frontend/panel_side.h"
#include "library/library_services.h"
#include "platform/paths.h"
#include "platform/window_link.h"
#include "support/fuzz_support.h"

namespace zn {
namespace {

std::string g_Snapshot;
std::string g_FixturePath;
std::string g_DevicePath;
std::string g_Backup;
std::vector<u8> g_File;

void Place(const std::string& path, bool there, const u8* data, std::size_t size) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (there && !fuzz::WriteRawFile(path, data, size)) __builtin_trap();
}

u8 At(u32 offset) { return g_File[sizeof kSnapshotHeader + offset]; }

}  // namespace
}  // namespace zn

using namespace zn;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The flags byte and a snapshot one byte longer than the real one.
  fuzz::SetMaxLen(argc, argv, 1 + kSnapshotSize + 1);
  fuzz::ResetConsoleState();
  if (!EnsureDosFolder("TEMP") || !MapDosPath(kSnapshotFile, g_Snapshot) ||
      !MapDosPath(kFixtureCacheFile, g_FixturePath) ||
      !MapDosPath(kDeviceCacheFile, g_DevicePath) ||
      !MapDosPath(kSnapshotBackupFile, g_Backup)) {
    __builtin_trap();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  if (size == 0) return 0;
  const u8 flags = data[0];
  g_File.assign(data + 1, data + size);
  if ((flags & 8) == 0) g_File.resize(kSnapshotSize, 0);
  const u8 one = 1;
  Place(g_FixturePath, (flags & 1) != 0, &one, 1);
  Place(g_DevicePath, (flags & 2) != 0, &one, 1);
  Place(g_Snapshot, (flags & 4) != 0, g_File.data(), g_File.size());
  Place(g_Backup, false, nullptr, 0);
  const bool usable = (flags & 4) != 0 && g_File.size() == kSnapshotSize &&
                      std::memcmp(g_File.data(), kSnapshotHeader, sizeof kSnapshotHeader) == 0;

  const u8 masters = ExpectedPanelMasters();
  ZN_FUZZ_CHECK(masters == PanelMastersFor(usable ? At(kSettingMasterCount) : 0));

  // The open request, as the console sends it at start.
  ResetPanelLinkState();
  ResetPanelSide();
  for (auto& fader : g_PanelSide.faders) fader.store(0xA5);
  for (auto& analog : g_PanelSide.analog) analog.store(0xA5);
  g_ContinueAnswer.store((flags & 16) != 0);
  const bool continued = usable && (flags & 3) == 3 && (flags & 16) != 0;
  const u8 open[2] = {kPanelFrameStart, 'O'};
  BeginPanelFrame();
  PutPanelBytes(open, sizeof open, false);
  CommitPanelFrame();
  ServePanelLink();
  for (u32 m = 0; m < kPanelFaders; ++m) {
    ZN_FUZZ_CHECK(g_PanelSide.faders[m].load() ==
                  (continued ? At(MasterOffset(m) + kMasterTakeoverField + 1) : 0xA5));
  }
  const u32 crossfader = CrossfaderOffset(0);
  ZN_FUZZ_CHECK(g_PanelSide.analog[0].load() ==
                (continued ? At(crossfader + kCrossfaderOutTakeoverField + 1) : 0xA5));
  ZN_FUZZ_CHECK(g_PanelSide.analog[1].load() ==
                (continued ? At(crossfader + kCrossfaderInTakeoverField + 1) : 0xA5));
  g_ContinueAnswer.store(false);
  return 0;
}
