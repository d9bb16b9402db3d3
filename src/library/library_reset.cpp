#include "library/library_reset.h"

#include "library/library_services.h"

namespace zn {

void ResetLibraryState() { ResetLibraryServices(); }

}  // namespace zn
