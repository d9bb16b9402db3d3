// The Editor's side of a fixture losing its type (declared in core/fixture_patch.h, so that
// the fixture patch can call up to it).
#include "core/fixture_patch.h"

namespace zn {

// Every fixture 0..511 without a type: its Editor values, selection and shape elements go.
void PurgeUnpatchedFixtures() {}  // SEAM: least body until the Editor's fixture purge is built.

}  // namespace zn
