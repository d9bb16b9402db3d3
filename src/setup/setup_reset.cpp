#include "setup/setup_reset.h"

#include "setup/autogroups.h"
#include "setup/help_screen.h"
#include "setup/main_menu.h"
#include "setup/setup_pattern.h"
#include "setup/setup_services.h"

namespace zn {

void ResetSetupState() {
  ResetSetupServices();
  ResetSetupPattern();
  ResetMainMenu();
  ResetAutogroups();
  ResetHelpState();
}

}  // namespace zn
