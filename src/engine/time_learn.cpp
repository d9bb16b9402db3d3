#include "engine/time_learn.h"

namespace zn {

u8 TimeLearnActive = 0;
u8 TimeLearnState = kTimeLearnNone;

void ResetTimeLearn() {
  TimeLearnActive = 0;
  TimeLearnState = kTimeLearnNone;
}

}  // namespace zn
