/*
 * Runs the setup modules' own reset functions one after another, so a setup screen that gains
 * process state needs its reset called here too.
 */
#include "setup/setup_reset.h"

#include "setup/autogroups.h"
#include "setup/hardware_screens.h"
#include "setup/help_screen.h"
#include "setup/main_menu.h"
#include "setup/setup_rows.h"
#include "setup/setup_services.h"
#include "ui/setup_pattern.h"

namespace zn {

void ResetSetupState() {
  ResetSetupServices();
  ResetSetupPattern();
  ResetMainMenu();
  ResetAutogroups();
  ResetHelpState();
  ResetSetupRows();
  ResetTimingsScreen();
  ResetHardwareTest();
  ResetDmxTest();
  ResetPatchScreen();
}

}  // namespace zn
