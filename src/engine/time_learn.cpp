#include "engine/time_learn.h"

namespace zn {

u8 TimeLearnActive = 0;
u8 TimeLearnState = kTimeLearnNone;
u16 TimeLearnCounter = 0;

void ResetTimeLearn() {
  TimeLearnActive = 0;
  TimeLearnState = kTimeLearnNone;
  TimeLearnCounter = 0;
}

void CancelTimeLearn() {
  TimeLearnActive = 0;
  TimeLearnState = kTimeLearnNone;
  TimeLearnCounter = 0;
}

}  // namespace zn
