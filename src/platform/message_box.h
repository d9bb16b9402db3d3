// Message boxes: asked on the console thread, shown by the window thread.
//
// The console thread hands its question to the mailbox and waits for the answer; the
// window thread takes the question between two steps of its loop, shows it and answers.
// Without a window thread (no display, tests) a question takes the answer the caller
// gives for that case at once.
#pragma once

#include <string>

#include "platform/bytes.h"

namespace zn {

enum MessageBoxKind : u8 {
  kMessageBoxQuestion,  // Yes and No
  kMessageBoxError,     // one button
};

struct MessageBoxRequest {
  MessageBoxKind kind = kMessageBoxQuestion;
  std::string title;
  std::string text;
};

// Console thread: true for Yes (an error box answers true once dismissed). Waits until the
// window thread answers; answers `headlessAnswer` when no window thread shows boxes, or
// when it stops showing them while the question waits.
bool AskMessageBox(MessageBoxKind kind, const char* title, const char* text, bool headlessAnswer);

// Window thread: boxes are shown from now on / no longer (a waiting question then takes its
// headless answer).
void AttachMessageBoxHost();
void DetachMessageBoxHost();
// True while a window thread shows boxes.
bool MessageBoxHostAttached();
// Window thread: the waiting question, once; then AnswerMessageBox.
bool TakeMessageBoxRequest(MessageBoxRequest& out);
void AnswerMessageBox(bool yes);

void ResetMessageBoxes();

}  // namespace zn
