// The security code locks the show: while it is set no command changes a stored object.
// Every token passes this one check before it joins the command line, whatever put it
// there (a console key, the PC keyboard, a hot spot, a pop-up item, a macro).
#pragma once

#include "platform/bytes.h"

namespace zn {

// True while a security code is set.
bool StoredObjectsLocked();
// True, with message 164 shown, when `token` (the kind of a value token) would begin or
// complete a change of stored objects while they are locked: REC, MODIFY, DELETE, COPY or
// EXCHANGE of stored objects, and a master behind a LOAD that records the Editor as a new
// group (the lone LOAD is then cut as well).
bool RefusesStoredChange(u16 token);

}  // namespace zn
