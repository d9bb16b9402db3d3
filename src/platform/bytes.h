// Little-endian byte access and a bounds-checked reader for untrusted bytes.
//
// Every stored record of the console is packed and little-endian, often unaligned, so
// fields are read and written through these helpers, never through references into the
// bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zn {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i8 = std::int8_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using i64 = std::int64_t;

// On a little-endian machine a word is copied whole, which the compiler makes one load
// or store (it does not always merge the byte-wise form of a store).
inline constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;

inline u8 LoadLE8(const u8* p) { return p[0]; }
inline u16 LoadLE16(const u8* p) {
  if constexpr (kLittleEndianHost) {
    u16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  return static_cast<u16>(p[0] | (p[1] << 8));
}
inline u32 LoadLE32(const u8* p) {
  if constexpr (kLittleEndianHost) {
    u32 v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
         (static_cast<u32>(p[3]) << 24);
}
inline void StoreLE8(u8* p, u8 v) { p[0] = v; }
inline void StoreLE16(u8* p, u16 v) {
  if constexpr (kLittleEndianHost) {
    std::memcpy(p, &v, sizeof v);
    return;
  }
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
}
inline void StoreLE32(u8* p, u32 v) {
  if constexpr (kLittleEndianHost) {
    std::memcpy(p, &v, sizeof v);
    return;
  }
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
  p[2] = static_cast<u8>(v >> 16);
  p[3] = static_cast<u8>(v >> 24);
}

// Reads a byte buffer from outside (files, snapshots, datagrams). Every read checks the
// remaining length first; after an overrun the reader is failed, further reads return 0
// and the caller tests Ok() once at the end.
class ByteReader {
 public:
  ByteReader(const u8* data, std::size_t size) : data_(data), size_(size) {}

  bool Ok() const { return ok_; }
  std::size_t Position() const { return pos_; }
  std::size_t Remaining() const { return ok_ ? size_ - pos_ : 0; }
  bool Has(std::size_t n) const { return ok_ && n <= size_ - pos_; }

  u8 Read8() { return Take(1) ? data_[pos_ - 1] : 0; }
  u16 Read16() { return Take(2) ? LoadLE16(data_ + pos_ - 2) : 0; }
  u32 Read32() { return Take(4) ? LoadLE32(data_ + pos_ - 4) : 0; }
  bool ReadBytes(u8* out, std::size_t n) {
    if (!Take(n)) return false;
    std::memcpy(out, data_ + pos_ - n, n);
    return true;
  }
  bool Skip(std::size_t n) { return Take(n); }
  bool Seek(std::size_t pos) {
    if (!ok_ || pos > size_) return ok_ = false;
    pos_ = pos;
    return true;
  }
  // Bytes at the current position, valid for Remaining() bytes.
  const u8* Cursor() const { return data_ + pos_; }

 private:
  bool Take(std::size_t n) {
    if (!Has(n)) {
      ok_ = false;
      return false;
    }
    pos_ += n;
    return true;
  }
  const u8* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace zn
