#include "setup/setup_reset.h"

#include "setup/main_menu.h"
#include "setup/setup_services.h"
#include "ui/setup_pattern.h"

namespace zn {

void ResetSetupState() {
  ResetSetupServices();
  ResetSetupPattern();
  ResetMainMenu();
}

}  // namespace zn
