/*
 * Holds the one shared ListWindow state and restores its defaults.
 */
#include "ui/list_window.h"

namespace zn {

ListWindowState ListWindow;

void ResetListWindow() { ListWindow = ListWindowState{}; }

}  // namespace zn
