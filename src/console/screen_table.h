// The screen table: which screen number runs which screen's init, draw and leave
// routines. The screen manager's mechanism (ui/screen_manager.h) runs whatever table is
// installed; the console installs this one at every reset.
#pragma once

#include "ui/screen_manager.h"

namespace zn {

// The routines of every screen as built.
extern const ScreenTableRows DefaultScreenTable;

// Copies DefaultScreenTable into ScreenTable.
void InstallScreenTable();

}  // namespace zn
