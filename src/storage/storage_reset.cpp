#include "storage/storage_reset.h"

#include "storage/autosave.h"
#include "storage/storage_services.h"

namespace zn {

void ResetStorageState() {
  ResetAutosave();
  ResetStorageServices();
}

}  // namespace zn
