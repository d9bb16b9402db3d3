/*
 * Chains the storage modules' own resets into one call, autosave first.
 */
#include "storage/storage_reset.h"

#include "storage/autosave.h"
#include "storage/file_tools.h"
#include "storage/printer.h"
#include "storage/remote_disk.h"
#include "storage/show_loader.h"
#include "storage/storage_services.h"

namespace zn {

void ResetStorageState() {
  ResetAutosave();
  // Zeroes g_NextRestoreSlot too, so it follows the autosave's wait for an outstanding write.
  ResetStorageServices();
  ResetRemoteDisk();
  ResetFileTools();
  ResetPrinter();
  ResetLoadSelectedTable();
}

}  // namespace zn
