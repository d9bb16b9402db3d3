/*
 * Computes SHA-256 over a running stream of bytes and builds HMAC and PBKDF2 on it, next to a
 * reader of the kernel's random source and a comparison without an early exit. Hasher gathers
 * input into 64-byte blocks for Compress. HmacKey holds two Hashers that have each taken one
 * padded key block, and a MAC starts from copies of them. PBKDF2 runs the first round of an output
 * block through Hasher and the later rounds straight through Compress. Finish pads the state in
 * place, so a Hasher needed again must be copied before it.
 */
#include "platform/secret_hash.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace zn {

namespace {

constexpr std::size_t kBlock = 64;

constexpr u32 kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};
constexpr u32 kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit value.
constexpr u32 Rotr(u32 x, int n) { return (x >> n) | (x << (32 - n)); }

u32 LoadBE32(const u8* p) {
  return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) |
         (static_cast<u32>(p[2]) << 8) | static_cast<u32>(p[3]);
}
void StoreBE32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}

void Compress(u32 state[8], const u8* block) {
  u32 w[64];
  for (int i = 0; i < 16; ++i) w[i] = LoadBE32(block + 4 * i);
  // Words 16 to 63 each depend on earlier ones, as near as i - 2, so they are filled in rising
  // order.
  for (int i = 16; i < 64; ++i) {
    const u32 s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const u32 s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  u32 a = state[0], b = state[1], c = state[2], d = state[3];
  u32 e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    const u32 t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                   kRound[i] + w[i];
    const u32 t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // The result is added to the old state, not stored over it; this chains each block to those
  // before it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

// A running SHA-256.
class Hasher {
 public:
  Hasher() { std::memcpy(state_, kInitial, sizeof state_); }
  void Add(const u8* data, std::size_t size) {
    total_ += size;
    // A partly filled buffer is completed first, so that blocks are compressed in stream order.
    // With fill_ at 60 and 10 bytes coming, 4 complete the block and the other 6 land at the
    // buffer's start below.
    if (fill_ != 0) {
      const std::size_t take = size < kBlock - fill_ ? size : kBlock - fill_;
      std::memcpy(buffer_ + fill_, data, take);
      fill_ += take;
      data += take;
      size -= take;
      if (fill_ < kBlock) return;
      Compress(state_, buffer_);
      fill_ = 0;
    }
    for (; size >= kBlock; data += kBlock, size -= kBlock) Compress(state_, data);
    // Fewer than 64 bytes remain here, so fill_ stays below kBlock between calls.
    std::memcpy(buffer_, data, size);
    fill_ = size;
  }
  // The chaining state after whole blocks only (an HMAC key's padded block).
  const u32* State() const { return state_; }
  Sha256Digest Finish() {
    // Taken before the padding, because Add counts the padding bytes in total_ too.
    const u64 bits = static_cast<u64>(total_) * 8;
    static constexpr u8 kPad[kBlock] = {0x80};
    // Pads to 56 bytes within a block, leaving 8 for the length. With fill_ at 3 this adds 53
    // bytes; with 60 it adds 60, ending at byte 56 of the next block. The longest padding, 64
    // bytes at fill_ 56, is just the size of kPad.
    Add(kPad, fill_ < 56 ? 56 - fill_ : 120 - fill_);
    u8 length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<u8>(bits >> (56 - 8 * i));
    Add(length, 8);
    Sha256Digest out;
    for (int i = 0; i < 8; ++i) StoreBE32(out.data() + 4 * i, state_[i]);
    return out;
  }

 private:
  u32 state_[8];
  u8 buffer_[kBlock];
  std::size_t fill_ = 0;
  std::size_t total_ = 0;
};

// The HMAC key's two padded blocks, hashed once so that each HMAC of the same key costs
// only the message's blocks.
struct HmacKey {
  Hasher inner;
  Hasher outer;
  HmacKey(const u8* key, std::size_t keySize) {
    u8 block[kBlock] = {};
    // A key over 64 bytes is replaced by its digest; one of exactly 64 is used as it is, and a
    // shorter one is filled up with zeros. An empty key's pointer is not read.
    if (keySize > kBlock) {
      const Sha256Digest d = Sha256(key, keySize);
      std::memcpy(block, d.data(), d.size());
    } else if (keySize != 0) {
      std::memcpy(block, key, keySize);
    }
    u8 pad[kBlock];
    for (std::size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x36;
    inner.Add(pad, kBlock);
    for (std::size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x5c;
    outer.Add(pad, kBlock);
  }
  Sha256Digest Mac(const u8* data, std::size_t size) const {
    // Works on copies, so the keyed states stay as they were for the next message.
    Hasher in = inner;
    in.Add(data, size);
    const Sha256Digest d = in.Finish();
    Hasher out = outer;
    out.Add(d.data(), d.size());
    return out.Finish();
  }
};

}  // namespace

Sha256Digest Sha256(const u8* data, std::size_t size) {
  Hasher h;
  h.Add(data, size);
  return h.Finish();
}

Sha256Digest HmacSha256(const u8* key, std::size_t keySize, const u8* data, std::size_t size) {
  return HmacKey(key, keySize).Mac(data, size);
}

void Pbkdf2HmacSha256(std::string_view password, const u8* salt, std::size_t saltSize,
                      u32 iterations, u8* out, std::size_t outSize) {
  const HmacKey key(reinterpret_cast<const u8*>(password.data()), password.size());
  // The salt is hashed once here; each output block continues from a copy.
  Hasher first = key.inner;
  first.Add(salt, saltSize);
  // Block numbers start at 1 and enter the hash big-endian. An outSize of 0 writes nothing.
  for (u32 blockIndex = 1; outSize != 0; ++blockIndex) {
    u8 index[4];
    StoreBE32(index, blockIndex);
    Hasher in = first;
    in.Add(index, 4);
    const Sha256Digest inner = in.Finish();
    Hasher o = key.outer;
    o.Add(inner.data(), inner.size());
    Sha256Digest u = o.Finish();
    Sha256Digest t = u;
    // Each further round is the HMAC of one digest: a single padded block through the
    // key's inner state, then its digest through the outer state.
    u8 block[kBlock] = {};
    // The padding after a 32-byte digest is the same in every round, so it is set once. The length
    // counts the key block too: (64 + 32) * 8 = 768 bits, stored as bytes 3 and 0.
    block[kSha256Size] = 0x80;
    constexpr u32 kRoundBits = (kBlock + kSha256Size) * 8;
    block[kBlock - 2] = static_cast<u8>(kRoundBits >> 8);
    block[kBlock - 1] = static_cast<u8>(kRoundBits);
    // Round one is already in t, so the count starts at 1; iterations of 0 therefore gives the
    // same result as 1.
    for (u32 i = 1; i < iterations; ++i) {
      std::memcpy(block, u.data(), kSha256Size);
      u32 state[8];
      std::memcpy(state, key.inner.State(), sizeof state);
      Compress(state, block);
      // The inner digest replaces only the first 32 bytes; the outer message is equally long, so
      // the padding still fits.
      for (int j = 0; j < 8; ++j) StoreBE32(block + 4 * j, state[j]);
      std::memcpy(state, key.outer.State(), sizeof state);
      Compress(state, block);
      for (int j = 0; j < 8; ++j) StoreBE32(u.data() + 4 * j, state[j]);
      for (std::size_t j = 0; j < kSha256Size; ++j) t[j] ^= u[j];
    }
    // The last block is cut to what is still wanted: 40 bytes take 32, then 8.
    const std::size_t take = outSize < kSha256Size ? outSize : kSha256Size;
    std::memcpy(out, t.data(), take);
    out += take;
    outSize -= take;
  }
}

bool SystemRandomBytes(u8* out, std::size_t size) {
  while (size != 0) {
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
    // goes on until the buffer is full.
    const ssize_t got = getrandom(out, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool ConstantTimeEqual(const u8* a, const u8* b, std::size_t size) {
  // volatile keeps the compiler from ending the loop once a difference is known.
  volatile u8 diff = 0;
  for (std::size_t i = 0; i < size; ++i) diff = static_cast<u8>(diff | (a[i] ^ b[i]));
  return diff == 0;
}

}  // namespace zn
