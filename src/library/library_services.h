// What the console core and the engine need of the fixture and device library: the device working
// file, RS-232 device commands, the leave checks of the fixture patch and device screens, the
// position test of the fixture patch screen, and the routines of screens 39 and 48.
//
// The device slots, their files and the device commands are in library/device_library.h.
#pragma once

#include <cstddef>
#include <vector>

#include "library/device_library.h"
#include "engine/output_tests.h"
#include "platform/bytes.h"

namespace zn {

// The leave checks of SetScreen: non-zero refuses leaving screen 48 / screen 39. Screen
// 48's (fixture_type_views.cpp) commits the fixture type editor: mode 0 when the editor is
// left (everything checked, and on a change the store question), mode 1 when its steps view
// is left (the steps and controls checked). Screen 39's (devices_screen.cpp): outside the
// definition view, or in choice mode, 0; else the
// edited definition checked (its name unused by the other slots, every "*" of its data an
// escape), the empty commands at its end dropped, and, when it differs from the slot, the
// store question: any key but ENTER drops the changes (0), ENTER with an error shows it and
// keeps the screen (1), ENTER stores the slot and its working files (0).
int CommitFixtureEdit(u8 mode);
int CommitDeviceEdit();

// Screens 39 devices and 48 fixtures patch (its draw routine takes the redraw bits): the
// screen contract of screens/screen_services.h. Screen 48 is fixture_patch_screen.cpp's.
void InitDevicesScreen(i16 parameter);
void DrawDevicesScreen();
void InitFixturesPatchScreen(i16 parameter);
void DrawFixturesPatchScreen(u8 redrawBits);

// The position test off, its offsets 0, and the output rebuilt (screen 48 left).
void EndPositionTest();
// Adds turns x 256 to offset `axis` (0 intensity, 1 X, 2 Y), clamped to +-65,535, and
// posts the output rebuild 0x0b00.
void AddPositionTestTurn(u8 axis, i32 turns);

// Program-start state of everything above (the folder's whole reset is ResetLibraryState,
// library_reset.h).
void ResetLibraryServices();

}  // namespace zn
