/*
 * Compares a stored field with the new bytes and writes them only when they differ, then marks the
 * show modified and posts the update event. The byte, word and text forms build their stored image
 * first and pass through the same comparison.
 */
#include "core/object_edit.h"

#include <cstring>

#include "core/arena.h"
#include "core/events.h"
#include "core/heap.h"

namespace zn {

bool EditObjectField(u32 field, const u8* bytes, u32 count, u16 updateEvent) {
  bool same = true;
  // Stops at the first difference. A count of 0 finds none and returns false.
  for (u32 i = 0; i < count && same; ++i) same = Load8(field + i) == bytes[i];
  if (same) return false;
  for (u32 i = 0; i < count; ++i) Store8(field + i, bytes[i]);
  NoteObjectEdited(updateEvent);
  return true;
}

void NoteObjectEdited(u16 updateEvent) {
  MarkShowModified();
  PostEventSet(UpdateQueue, updateEvent, 0);
}

bool EditObjectField8(u32 field, u8 value, u16 updateEvent) {
  return EditObjectField(field, &value, 1, updateEvent);
}

bool EditObjectField16(u32 field, u16 value, u16 updateEvent) {
  u8 bytes[2];
  StoreLE16(bytes, value);
  return EditObjectField(field, bytes, 2, updateEvent);
}

bool EditObjectText(u32 field, const char* text, u32 width, u16 updateEvent) {
  u8 bytes[82] = {};
  // A field wider than the buffer has just its first 82 bytes compared and written.
  if (width > sizeof bytes) width = sizeof bytes;
  u32 length = 0;
  while (length < width && text[length] != 0) ++length;
  // Trailing blanks are not kept, so an all-blank text is empty.
  while (length > 0 && text[length - 1] == ' ') --length;
  // "AB  " in a width of 5 becomes A, B and three NULs.
  std::memcpy(bytes, text, length);
  return EditObjectField(field, bytes, width, updateEvent);
}

}  // namespace zn
