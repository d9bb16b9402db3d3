// Least bodies of the entry points that cues and groups call in the effect and page stores, which
// are built on their own; they go when those stores define them.
#include "core/cues.h"
#include "core/groups.h"

namespace zn {

void RemoveGroupFromEffects(u16, u16) {}  // SEAM: least body until the effect store is built.
void RemoveGroupFromPages(u16, u16) {}  // SEAM: least body until the page store is built.
void RemoveCueFromEffects(u16, u16) {}  // SEAM: least body until the effect store is built.
void RemoveCueFromPages(u16, u16) {}  // SEAM: least body until the page store is built.

}  // namespace zn
