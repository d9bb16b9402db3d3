/*
 * Draws the two assignment pop-ups as list boxes over fixed texts, and holds the table that turns
 * a function choice into its assignment kind. Texts, row ids and kinds are parallel, so a change
 * to one has to be made in the others.
 */
#include "screens/assignment_popups.h"

#include "engine/masters.h"
#include "engine/used_channels.h"
#include "ui/input_fields.h"

namespace zn {

namespace {

// Rows have no separators: each must be exactly 20 characters, the width given to DrawListBox.
constexpr char kFunctionRows[] =
    "--------------------"
    "  0: GROUP          "
    "  1: GROUP Absolute "
    "  2: GROUP Inhibit  "
    "--------------------"
    "  3: CUE            "
    "  4: CUE Absolute   "
    "  5: CUE Inhibit    "
    "  6: CUE List       "
    "--------------------"
    "  7: EFFECT Rate    "
    "  8: EFFECT Level   "
    "--------------------"
    "  9: CHANNEL        "
    " 10: RATE           "
    " 11: LEVEL          ";
// One id per row, -1 for the dashed ones. The sixth row, CUE, has id 30, and 30 / 10 = 3 is the
// index of kAssignCue in kAssignmentChoiceKinds.
constexpr i16 kFunctionIds[16] = {-1, 0, 10, 20, -1, 30, 40, 50, 60, -1, 70, 80, -1, 90, 100, 110};
// Choice 9 cannot be picked while no channel is in use.
constexpr u8 kNoChannelAttributes[3] = {9, 0xC7, 0xFF};
constexpr i16 kBitsIds[3] = {-1, 0, 10};

}  // namespace

const u8 kAssignmentChoiceKinds[kAssignmentChoices] = {
    kAssignGroup,       kAssignGroupAbsolute, kAssignGroupInhibit, kAssignCue,
    kAssignCueAbsolute, kAssignCueInhibit,    kAssignCueListKind,  kAssignEffectRate,
    kAssignEffectLevel, kAssignChannel,       kAssignRateMaster,   kAssignLevelMaster};

void DrawAssignmentFunctionPopup(u8 column, u8 row) {
  DrawListBox(kFunctionRows, column, row, 20, 16, 1,
              UsedChannelList.count == 0 ? kNoChannelAttributes : nullptr, kFunctionIds);
}

void DrawAssignmentBitsPopup(u8 column, u8 row) {
  // The 27 characters are three rows of 9, matching the three kBitsIds.
  DrawListBox("--------- 0: NONE  1: X    ", column, row, 9, 3, 2, nullptr, kBitsIds);
}

}  // namespace zn
