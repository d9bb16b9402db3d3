// The hash constructions against their published test vectors (FIPS 180-2, RFC 4231,
// RFC 7914), messages crossing the block and padding boundaries included.
#include "platform/secret_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zn {
namespace {

// Writes the high half of each byte first, as the expected digests are spelled: 0xba gives "ba",
// from 11 and then 10.
std::string Hex(const u8* p, std::size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += kHex[p[i] >> 4];
    s += kHex[p[i] & 15];
  }
  return s;
}
// The pointer borrows the string's memory, so the string must outlive its use.
const u8* Bytes(const std::string& s) { return reinterpret_cast<const u8*>(s.data()); }

TEST(SecretHashTest, Sha256MatchesThePublishedDigests) {
  struct Case {
    std::string message;
    const char* digest;
  };
  // Padding adds one byte and an 8-byte length and fills up to blocks of 64. A message of 55 bytes
  // is the longest that fits one block (55 + 1 + 8 = 64), 56 push the length into a second, and 64
  // leave a second block of padding alone. The million bytes fill exactly 15625 blocks before the
  // padding.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1'000'000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    const Sha256Digest d = Sha256(Bytes(c.message), c.message.size());
    EXPECT_EQ(Hex(d.data(), d.size()), c.digest) << c.message.size() << " bytes";
  }
}

TEST(SecretHashTest, HmacAndPbkdf2MatchThePublishedVectors) {
  struct Mac {
    std::string key;
    std::string message;
    const char* mac;
  };
  // Keys shorter than the 64-byte block, here 20 and 4 bytes, are filled up with zeros; the
  // 131-byte key is longer, so its digest takes its place.
  const Mac macs[] = {
      {std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const Mac& m : macs) {
    const Sha256Digest d = HmacSha256(Bytes(m.key), m.key.size(), Bytes(m.message), m.message.size());
    EXPECT_EQ(Hex(d.data(), d.size()), m.mac) << m.message;
  }
  struct Derive {
    std::string password;
    std::string salt;
    u32 rounds;
    std::size_t size;
    const char* key;
  };
  // One HMAC gives 32 bytes, so the 64-byte keys need two output blocks with different block
  // numbers. A single round checks the first HMAC alone; the higher counts also check how the
  // rounds are chained and combined.
  const Derive derives[] = {
      {"passwd", "salt", 1, 64,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      {"Password", "NaCl", 80000, 64,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
       "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
      {"password", "salt", 4096, 32,
       "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
  };
  for (const Derive& d : derives) {
    std::vector<u8> out(d.size);
    Pbkdf2HmacSha256(d.password, Bytes(d.salt), d.salt.size(), d.rounds, out.data(), out.size());
    EXPECT_EQ(Hex(out.data(), out.size()), d.key) << d.password << " " << d.rounds;
  }
}

TEST(SecretHashTest, RandomBytesDifferAndTheComparisonSeesEveryByte) {
  u8 a[16] = {};
  u8 b[16] = {};
  ASSERT_TRUE(SystemRandomBytes(a, sizeof a));
  ASSERT_TRUE(SystemRandomBytes(b, sizeof b));
  EXPECT_FALSE(ConstantTimeEqual(a, b, sizeof a)) << "two salts alike";
  std::memcpy(b, a, sizeof a);
  EXPECT_TRUE(ConstantTimeEqual(a, b, sizeof a));
  // Flips the lowest bit of the first, a middle and the last byte in turn; the second XOR restores
  // it, so each comparison faces exactly one differing byte.
  for (std::size_t i : {0u, 7u, 15u}) {
    b[i] ^= 1;
    EXPECT_FALSE(ConstantTimeEqual(a, b, sizeof a)) << i;
    b[i] ^= 1;
  }
}

}  // namespace
}  // namespace zn
