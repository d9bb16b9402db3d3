#include "storage/storage_reset.h"

#include "storage/storage_services.h"

namespace zn {

void ResetStorageState() { ResetStorageServices(); }

}  // namespace zn
