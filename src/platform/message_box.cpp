#include "platform/message_box.h"

#include <condition_variable>
#include <mutex>

#include "platform/window_link.h"

namespace zn {

namespace {

struct Mailbox {
  std::mutex lock;
  std::condition_variable answered;
  bool host = false;
  bool pending = false;  // a question waits to be taken
  bool shown = false;    // taken by the window thread, not answered yet
  bool answer = false;
  u32 serial = 0;  // counts answers, so a waiter knows its own came
  MessageBoxRequest request;
};

// Never destroyed: a question may still wait on it while the process exits.
Mailbox& Box() {
  static Mailbox* box = new Mailbox;
  return *box;
}

}  // namespace

bool AskMessageBox(MessageBoxKind kind, const char* title, const char* text, bool headlessAnswer) {
  Mailbox& box = Box();
  std::unique_lock<std::mutex> hold(box.lock);
  if (!box.host) return headlessAnswer;
  // One question at a time: the console thread is the only asker.
  box.request = MessageBoxRequest{kind, title != nullptr ? title : "", text != nullptr ? text : ""};
  box.pending = true;
  box.shown = false;
  WakeWindowThread();
  const u32 serial = box.serial;
  box.answered.wait(hold, [&] { return box.serial != serial || !box.host; });
  if (box.serial == serial) {  // the host went away before answering
    box.pending = false;
    box.shown = false;
    return headlessAnswer;
  }
  return box.answer;
}

void AttachMessageBoxHost() {
  Mailbox& box = Box();
  std::lock_guard<std::mutex> hold(box.lock);
  box.host = true;
}

bool MessageBoxHostAttached() {
  Mailbox& box = Box();
  std::lock_guard<std::mutex> hold(box.lock);
  return box.host;
}

void DetachMessageBoxHost() {
  Mailbox& box = Box();
  {
    std::lock_guard<std::mutex> hold(box.lock);
    box.host = false;
  }
  box.answered.notify_all();
}

bool TakeMessageBoxRequest(MessageBoxRequest& out) {
  Mailbox& box = Box();
  std::lock_guard<std::mutex> hold(box.lock);
  if (!box.pending || box.shown) return false;
  box.shown = true;
  out = box.request;
  return true;
}

void AnswerMessageBox(bool yes) {
  Mailbox& box = Box();
  {
    std::lock_guard<std::mutex> hold(box.lock);
    if (!box.pending) return;
    box.pending = false;
    box.shown = false;
    box.answer = yes;
    ++box.serial;
  }
  box.answered.notify_all();
}

void ResetMessageBoxes() {
  Mailbox& box = Box();
  std::lock_guard<std::mutex> hold(box.lock);
  box.host = false;
  box.pending = false;
  box.shown = false;
  box.answer = false;
  box.request = MessageBoxRequest{};
}

}  // namespace zn
