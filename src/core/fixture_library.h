// The built-in fixture library: 24 fixture types in the fixture type file form, loaded into
// slots 0..23 by a fresh start and used for the slots a show leaves free.
//
// Each type's header (names, manufacturer and model numbers, footprint, mount, control
// channel) and its counts of controls, parameters and steps are fixed; the channel layouts
// are this console's own, built from the kind of fixture: moving-head spots and washes,
// mirror scanners, a colour changer and a colour scroller.
#pragma once

#include <cstddef>

#include "platform/bytes.h"

namespace zn {

inline constexpr u32 kBuiltinFixtureCount = 24;

struct BuiltinRecord {
  const u8* data = nullptr;
  std::size_t size = 0;
};

// The record of a slot 0..23 (checksum in the current form); empty for any other number.
BuiltinRecord BuiltinFixtureRecord(u32 slot);

}  // namespace zn
