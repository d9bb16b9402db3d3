/*
 * Keeps the list of clickable cells and turns a left click on one of them into the typing its
 * entry stands for.
 */
#include "ui/popup_items.h"

#include "ui/input_fields.h"
#include "ui/screen_manager.h"

namespace zn {

PopupItem PopupItems[kPopupItemCapacity];

namespace {

u32 PopupItemCount() {
  u32 n = 0;
  while (n < kPopupItemCapacity && PopupItems[n].kind != kPopupItemEnd) ++n;
  return n;
}

}  // namespace

void ClearPopupItems() {
  for (PopupItem& item : PopupItems) item = PopupItem{};
}

bool AddPopupItem(const PopupItem& item) {
  const u32 n = PopupItemCount();
  // One slot stays reserved for the end mark: of 48 slots the last item goes in at n = 46, and n =
  // 47 is refused. An item of kind 0 is refused because it would end the list early.
  if (item.kind == kPopupItemEnd || n + 1 >= kPopupItemCapacity) return false;
  PopupItems[n] = item;
  PopupItems[n + 1] = PopupItem{};
  return true;
}

void ClickPopupItem() {
  if ((g_Mouse.buttons & 1) == 0) return;
  const u8 column = g_Mouse.column;
  const u8 row = g_Mouse.row;
  for (u32 i = 0; i < kPopupItemCapacity && PopupItems[i].kind != kPopupItemEnd; ++i) {
    // A copy: typing may open another screen, which writes the list again.
    const PopupItem item = PopupItems[i];
    if (item.row != row || column < item.firstColumn || column >= item.endColumn) continue;
    if (item.kind == kPopupItemNumber) {
      TypeNumber(static_cast<u16>(item.value < 0 ? 0 : item.value), 1);
    } else {
      TypeItemCode(item.value);
    }
    TypeItemCode(item.followUp);
    SelectPopupFromCommandLine();
    // The first match ends the search, so where areas overlap the earlier item wins.
    return;
  }
}

}  // namespace zn
