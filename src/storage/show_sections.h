// What the show file's writer and reader share: the settings that the setup section
// carries, in their order, and the byte-wise writer of the body.
#pragma once

#include <cstring>

#include "platform/bytes.h"

namespace zn {

// One field of the setup section: its show memory offset and how it is written. kWord and
// kLong are copied as they are; kByte is a byte widened to a word; kRaw copies `size`
// bytes; kConstant writes `offset` itself as the word (the settings no screen shows).
enum SetupFieldKind : u8 { kSetupWord, kSetupByte, kSetupLong, kSetupRaw, kSetupConstant };
struct SetupField {
  SetupFieldKind kind;
  u32 offset;
  u32 size;
};
inline constexpr u32 kSetupFieldCount = 64;
extern const SetupField kSetupFields[kSetupFieldCount];
// The bytes a setup field takes in the file.
inline constexpr u32 SetupFieldBytes(const SetupField& f) {
  return f.kind == kSetupLong ? 4 : f.kind == kSetupRaw ? f.size : 2;
}

// Appends bytes to the image while they fit; once one does not, nothing more is written
// and Ok() stays false.
class ImageWriter {
 public:
  ImageWriter(u8* out, u32 capacity, u32 position) : out_(out), cap_(capacity), pos_(position) {}
  bool Ok() const { return ok_; }
  u32 Position() const { return pos_; }
  void W16(u16 v) {
    if (Room(2)) StoreLE16(out_ + pos_, v), pos_ += 2;
  }
  void W32(u32 v) {
    if (Room(4)) StoreLE32(out_ + pos_, v), pos_ += 4;
  }
  void Bytes(const u8* data, u32 n) {
    if (n != 0 && Room(n)) std::memcpy(out_ + pos_, data, n), pos_ += n;
  }
  // Room for a u32 whose value is filled in later; its position.
  u32 Reserve32() {
    const u32 at = pos_;
    W32(0);
    return at;
  }
  void Patch32(u32 at, u32 v) {
    if (ok_) StoreLE32(out_ + at, v);
  }

 private:
  bool Room(u32 n) {
    if (ok_ && n <= cap_ - pos_) return true;
    ok_ = false;
    return false;
  }
  u8* out_;
  u32 cap_;
  u32 pos_;
  bool ok_ = true;
};

}  // namespace zn
