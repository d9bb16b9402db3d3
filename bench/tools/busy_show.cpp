// Prepares the working folder of bench/busy_cpu.sh with the console's own code: a show of
// four cues of every channel of one or two universes chased in a loop (1 s fades, 0.1 s
// waits) on the first crossfader, the grand master, SM and SX at full and Art-Net on for
// each universe, left as an exit leaves it (working snapshot and zn.ini), so
// `zn --continue` comes back playing it.
// Usage: bench_busy_show DATA_ROOT [UNIVERSES]   (1 or 2, default 1)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "console/console_main.h"
#include "console/event_intake.h"
#include "core/arena.h"
#include "core/cues.h"
#include "core/events.h"
#include "core/level_lists.h"
#include "core/settings.h"
#include "engine/crossfaders.h"
#include "engine/cue_player.h"
#include "engine/patch.h"
#include "network/artnet.h"
#include "frontend/panel_side.h"
#include "network/console_net.h"
#include "platform/net_link.h"
#include "platform/profile.h"
#include "support/show_images.h"

namespace zn {
namespace {

constexpr u32 kChannelsPerUniverse = 512;
constexpr u16 kCueCount = 4;
constexpr u16 kFadeTenths = 10;
constexpr u16 kWaitTenths = 1;

// Dispatches what the console's queues hold for about `ms` milliseconds of its clock.
void Run(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    Event event;
    if (GetEvent(event)) {
      DispatchEvent(event);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

bool StoreChase(u32 channels) {
  for (u16 k = 0; k < kCueCount; ++k) {
    ScratchLevelImage image;
    if (!image) return false;
    for (u32 c = 0; c < channels; ++c) {
      // Every channel moves in every fade, each cue a different look.
      Store16(CellAt(image.offset(), c) + kCellValueField, static_cast<u16>((c * 7 + k * 85) % 256));
      Store16(CellAt(image.offset(), c) + kCellFlagsField, 1);
    }
    const u16 number = static_cast<u16>((k + 1) * 10);
    if (!StoreCue(number, image.offset(), 0)) return false;
    const u32 cue = FindCue(number);
    Store16(cue + kCueInTimeField, kFadeTenths);
    Store16(cue + kCueOutTimeField, kFadeTenths);
    Store16(cue + kCueWaitField, kWaitTenths);
  }
  // The last cue goes back to the first, for ever.
  const u32 last = FindCue(kCueCount * 10);
  Store16(last + kCueJumpField, 10);
  Store16(last + kCueLoopField, 0);
  return true;
}

int Prepare(const std::string& root, u32 universes) {
  std::filesystem::create_directories(root);
  if (!test::StartFreshConsole(root, ZN_SOURCE_DATA)) {
    std::fprintf(stderr, "cannot start a console in %s\n", root.c_str());
    return 1;
  }
  const u32 channels = kChannelsPerUniverse * universes;
  // The console counts channels in steps of 20: the next step up holds every output.
  Store32(kSettingChannelCount, (channels + kChannelStep - 1) / kChannelStep * kChannelStep);
  // Every channel on its own output, as the fresh patch does for the first ones.
  for (u32 c = 0; c < channels; ++c) SetPatchField(c, static_cast<u16>(c), kPatchFieldTarget);
  if (!StoreChase(channels)) {
    std::fprintf(stderr, "the chase was not stored\n");
    return 1;
  }
  // This console's node address and the GM, SM and SX at full, kept in zn.ini as the
  // program keeps them, so the program comes back as the same session member.
  const std::string profile = ProfilePath();
  MakeNodeAddress(g_NetLink.node);
  g_NetLink.nodeSet = true;
  for (const u8 fader : kKeptFaderInputs) {
    g_PanelSide.analog[fader].store(255);
    DispatchEvent(static_cast<u16>(kAnalogEventBase + fader), 255);
  }
  std::string error;
  if (!WriteProfileString(profile, "Network", "Node", FormatNodeAddress(g_NetLink.node), &error) ||
      !SaveKeptFaders(profile, &error)) {
    std::fprintf(stderr, "cannot write %s: %s\n", profile.c_str(), error.c_str());
    return 1;
  }
  // Art-Net on and the session started again as a continued start does it (this
  // console's own entry then carries the node kept above); this console the session's
  // only member, one output slot per universe.
  Store8(kNetModeOffset, 1);
  ReopenNetwork(1);
  if (!AddSessionConsole(0, 0)) {
    std::fprintf(stderr, "the console did not join its session\n");
    return 1;
  }
  for (u32 u = 0; u < universes; ++u) {
    SetSessionUniverse(0, static_cast<u8>(u), static_cast<u8>((kProtocolArtNet << 5) | u));
  }
  LoadCrossfaderCue(0, 10, 0xFFFF);
  GoCrossfader(0);
  Run(300);
  const std::string failed = PrepareExit(nullptr, 1);
  if (!failed.empty()) {
    std::fprintf(stderr, "%s\n", failed.c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace zn

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DATA_ROOT [UNIVERSES]\n", argv[0]);
    return 2;
  }
  const int universes = argc > 2 ? std::atoi(argv[2]) : 1;
  if (universes < 1 || universes > 2) {
    std::fprintf(stderr, "universes: 1 or 2\n");
    return 2;
  }
  return zn::Prepare(argv[1], static_cast<zn::u32>(universes));
}
