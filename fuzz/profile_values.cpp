// The values the program takes from zn.ini at start: the window places ("XYw" of
// [KorvoZelB], LoadWindowPositions and ParseWindowPositions) and this console's node
// address (Node of [Network], ParseNodeAddress).
//
// Input: the whole zn.ini.
// Every window LoadWindowPositions leaves placed is on the screen; the places parsed from
// the value, written out and parsed again, are the same; a node address is taken only as
// twelve hex digits of a valid node, and then written back as the same digits; a refused
// one leaves the node as it was.
#include <cstring>
#include <string>

#include "frontend/window_table.h"
#include "platform/net_link.h"
#include "platform/profile.h"
#include "support/fuzz_support.h"

namespace zn {
namespace {

std::string g_Path;

bool SamePlaces(const WindowTable& a, const WindowTable& b) {
  if (a.panel.x != b.panel.x || a.panel.y != b.panel.y) return false;
  for (u32 i = 0; i < kWindowSlots; ++i) {
    if (a.slots[i].x != b.slots[i].x || a.slots[i].y != b.slots[i].y) return false;
  }
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

}  // namespace
}  // namespace zn

using namespace zn;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // A profile one byte longer than the longest read.
  fuzz::SetMaxLen(argc, argv, kMaxProfileSize + 1);
  g_Path = fuzz::FuzzDataRoot() + "/zn.ini";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  if (!fuzz::WriteRawFile(g_Path, data, size)) __builtin_trap();

  WindowTable loaded;
  LoadWindowPositions(g_Path, loaded);
  ZN_FUZZ_CHECK(loaded.panel.x == kNotPlaced || IsPointOnScreen(loaded.panel.x, loaded.panel.y));
  for (const WindowPlace& slot : loaded.slots) {
    ZN_FUZZ_CHECK(slot.x == kNotPlaced || IsPointOnScreen(slot.x, slot.y));
  }
  // What the exit writes back reads as the same places.
  for (u8 masters : {u8{24}, u8{48}}) {
    WindowTable again;
    ParseWindowPositions(FormatWindowPositions(loaded, masters), again);
    if (masters == 48) ZN_FUZZ_CHECK(SamePlaces(again, loaded));
  }

  std::string value = kDefaultWindowPositions;
  ReadProfileString(g_Path, kProfileSection, kProfileKey, value);
  WindowTable parsed;
  ParseWindowPositions(kDefaultWindowPositions, parsed);
  ParseWindowPositions(value, parsed);
  WindowTable again;
  ParseWindowPositions(FormatWindowPositions(parsed, 48), again);
  ZN_FUZZ_CHECK(SamePlaces(again, parsed));

  std::string kept;
  if (ReadProfileString(g_Path, "Network", "Node", kept)) {
    u8 node[kIpxNodeSize];
    std::memset(node, 0xEE, sizeof node);
    if (ParseNodeAddress(kept, node)) {
      ZN_FUZZ_CHECK(ValidNodeAddress(node));
      ZN_FUZZ_CHECK(FormatNodeAddress(node) == Lower(kept));
    } else {
      for (u8 b : node) ZN_FUZZ_CHECK(b == 0xEE);
    }
  }
  return 0;
}
