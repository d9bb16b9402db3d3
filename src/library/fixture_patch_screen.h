// Screen 48, "Fixtures Patch": the patch of up to 512 fixtures (type slot, DMX start, X-Y
// option, external dimmer), the 24 slots of the fixture type cache, the fixture library on
// disk and the scroller frame table of each scroller fixture.
//
// Views: 0 the patch list, 1 the cache list, 2 and 3 the fixture type editor
// (fixture_type_views.h), 4 the library listing (fixture_library_disk.h), 5 the scroller table. The choice line (row 1) chooses the view, the drive and the File
// Tools. Every change to the patch acts on the output at once.
#pragma once

#include "platform/bytes.h"

namespace zn {

enum FixturePatchView : i16 {
  kFixtureViewPatch = 0,
  kFixtureViewCache = 1,
  kFixtureViewDefinition = 2,  // the fixture type editor (fixture_type_views.h)
  kFixtureViewSteps = 3,
  kFixtureViewLibrary = 4,
  kFixtureViewScroller = 5,
};

// Patch view columns; a column applies only where the row's type has the field.
enum FixturePatchColumn : i16 {
  kColumnFixture = 0,
  kColumnType = 1,
  kColumnDmx = 2,
  kColumnXy = 3,
  kColumnDimmer = 4,
  kColumnScroller = 5,
};

struct FixturePatchScreenState {
  u16 choiceMode = 0;  // 1: the choice line has the cursor
  i16 choice = 0;      // 0 the view, 1 the drive, 2 File Tools
  i16 view = kFixtureViewPatch;
  i16 column = 0;
  i16 row = 0;  // scroller view: -3..-1 the name, palette and dark rows of the steps
  i16 firstRow = 0;
  u16 patchTop = 0;  // the patch row to come back to
  u8 slot = 0;       // cache slot shown
  i16 stepsParameter = 0;  // the parameter whose steps view 3 lists, 66 the controls
  i16 libraryMode = 0;  // 20 load, 40 delete
  u8 drive = 0;
  u8 folder = 255;  // manufacturer folder listed, 255 while the folders are listed
};
extern FixturePatchScreenState FixturePatchScreen;

// The sum of every patched fixture's footprint with `fixture` counted as of type `slot`
// (255: without it), against the outputs left to fixtures: 1024 minus the channel count.
bool FixtureFootprintsFit(u32 fixture, u8 slot);
// Unpatches a fixture from its type: its outputs, type and option, and its values in the
// Editor, the masters and the crossfaders.
void UnpatchFixture(u32 fixture);
// Gives a fixture a type slot as typing it does: the fixture keeps no address, and what it
// held under its old type is purged. False with message 138 when the footprints do not fit.
bool RetypeFixture(u32 fixture, u8 slot);

// Program-start state of the screen.
void ResetFixturePatchScreen();

}  // namespace zn
