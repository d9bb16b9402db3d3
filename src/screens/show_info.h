// The show information screen (49): the show's title and its ShowStatistics
// (storage/show_statistics.h), filled when the screen opens.
#pragma once

#include "storage/show_statistics.h"

namespace zn {

// The screen's own copy, filled on entering screen 49.
extern u8 ShowInfoStatistics[kShowStatisticsSize];
// Program-start state of the copy: all zero.
void ResetShowInfo();

}  // namespace zn
