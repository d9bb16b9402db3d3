#include "storage/block_codec.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/console_fixture.h"
#include "support/show_images.h"

namespace zn {
namespace {

using Bytes = std::vector<u8>;

Bytes Pack(const Bytes& source) {
  Bytes out(source.size() * 2 + 4096);
  const u32 n = PackBlock(source.data(), static_cast<u32>(source.size()), out.data(),
                          static_cast<u32>(out.size()));
  EXPECT_GT(n, 0u);
  out.resize(n);
  return out;
}

bool Unpack(const Bytes& packed, Bytes& out, u32 capacity) {
  out.assign(capacity, 0xA5);
  return UnpackBlock(packed.data(), static_cast<u32>(packed.size()), out.data(), capacity);
}

// Bytes from a string of '0' and '1' (other characters ignored), the last byte completed
// with zero bits.
Bytes FromBits(const std::string& bits) {
  Bytes out;
  u32 n = 0;
  for (char c : bits) {
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() = static_cast<u8>(out.back() | (0x80 >> (n % 8)));
    ++n;
  }
  return out;
}

// A whole block: its header (with the sums right) in front of the stream.
[[maybe_unused]] Bytes WithHeader(const Bytes& stream, u32 unpackedSize, u16 crc) {
  Bytes out(kPackedBlockHeaderSize);
  PackedBlockHeader h;
  h.packedSize = static_cast<u32>(stream.size());
  h.unpackedSize = unpackedSize;
  h.crc = crc;
  WritePackedBlockHeader(out.data(), h);
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

Bytes Text(const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); }

Bytes RandomBytes(u32 n, u32 seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (u8& b : out) b = static_cast<u8>(rng());
  return out;
}

TEST(BlockCodecTest, PacksToTheMethodsExactBytes) {
  struct Case {
    const char* name;
    Bytes source;
    Bytes expected;
  };
  const Case cases[] = {
      {"empty", {},
       {0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x07, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"A", Text("A"),
       {0x07, 0, 0, 0, 0x01, 0, 0, 0, 0xC0, 0x30, 0xF8, 0, 0, 0x01, 0, 0, 0x04, 0x10, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Pack(c.source), c.expected) << c.name;
    Bytes out;
    EXPECT_TRUE(Unpack(c.expected, out, 16)) << c.name;
    out.resize(c.source.size());
    EXPECT_EQ(out, c.source) << c.name;
  }
}

TEST(BlockCodecTest, WritesTheTableFormsOfTheMethod) {
  // "AU": two literals of code length 1. The LL lengths run 65 zeros (TL 2 and 9 bits 45),
  // length 1, exactly 19 zeros (TL 0, then TL 1 with 4 bits 15), length 1. TL code: 0 and
  // 1 three bits (110, 111), 2 two bits (10), 3 one bit (0).
  const Bytes au = FromBits(
      "0000000000000010"               // two codes
      "00100 011 011 010 00 001"       // TL: four lengths, no zeros after the third
      "001010110"                      // 86 LL lengths
      "10 000101101  0  110 111 1111  0"
      "0000 0000"                      // DS: one symbol, 0
      "0 1");                          // 'A', 'U'
  // "xxxx": a literal and a match of 3 at distance value 0. The only distance symbol is
  // written as 4 bits 0 and 4 bits the symbol, and takes no bits per code.
  const Bytes run = FromBits(
      "0000000000000010"
      "00100 000 000 001 00 001"       // TL: symbols 2 and 3, one bit each
      "100000001"                      // 257 LL lengths
      "0 001100100  1  0 001110011  1" // 120 zeros, length 1, 135 zeros, length 1
      "0000 0000"
      "0 1");
  struct Case {
    const char* name;
    Bytes source;
    Bytes stream;
  };
  for (const Case& c : {Case{"AU", Text("AU"), au}, Case{"xxxx", Text("xxxx"), run}}) {
    const Bytes packed = Pack(c.source);
    ASSERT_GE(packed.size(), kPackedBlockHeaderSize) << c.name;
    EXPECT_EQ(Bytes(packed.begin() + kPackedBlockHeaderSize, packed.end()), c.stream) << c.name;
  }
}

TEST(BlockCodecTest, Crc16IsTheArcCrc) {
  const Bytes check = Text("123456789");
  EXPECT_EQ(UpdateCrc16(0, check.data(), static_cast<u32>(check.size())), 0xBB3D);
  u16 table[256];
  BuildCrc16Table(table);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1], 0xC0C1);
  EXPECT_EQ(table[128], 0xA001);
  // Folded in pieces as the packer folds it in one run.
  const Bytes data = RandomBytes(1000, 7);
  const u16 whole = UpdateCrc16(0, data.data(), 1000);
  EXPECT_EQ(UpdateCrc16(UpdateCrc16(0, data.data(), 333), data.data() + 333, 667), whole);
}

// The inputs of the round trips: the edge shapes of data and shows as the stores hold them.
struct Sample {
  std::string name;
  Bytes bytes;
};

std::vector<Sample> DataSamples() {
  std::vector<Sample> out;
  out.push_back({"empty", {}});
  out.push_back({"one byte", Text("A")});
  out.push_back({"long run of one byte", Bytes(300'000, 0x5A)});
  out.push_back({"random", RandomBytes(200'000, 1)});
  // Short repeats at every distance of the window and just beyond it.
  Bytes far = RandomBytes(8192 + 600, 2);
  for (u32 i = 0; i < 600; ++i) far.push_back(far[i]);
  for (u32 i = 0; i < 600; ++i) far.push_back(far[far.size() - 8192]);
  out.push_back({"window edge", far});
  // Text-like: many blocks, every table form.
  Bytes words;
  std::mt19937 rng(3);
  const char* vocabulary[] = {"cue ", "group ", "palette ", "fixture ", "level ", "fade ", "\n", "at "};
  while (words.size() < 120'000) {
    const char* w = vocabulary[rng() % 8];
    words.insert(words.end(), w, w + std::char_traits<char>::length(w));
    if (rng() % 3 == 0) words.push_back(static_cast<u8>('0' + rng() % 10));
  }
  out.push_back({"words", words});
  return out;
}

class BlockCodecShowTest : public test::ConsoleFixture {
 protected:
  // The empty show of a fresh start and a show with every store in use.
  std::vector<Sample> ShowSamples() {
    std::vector<Sample> out;
    StartConsole();
    out.push_back({"empty show", test::ShowMemoryImage()});
    EXPECT_TRUE(test::FillShow(test::ShowContents{}));
    out.push_back({"show", test::ShowMemoryImage()});
    return out;
  }
};

void ExpectRoundTrip(const Sample& s) {
  const Bytes packed = Pack(s.bytes);
  const PackedBlockHeader h = ReadPackedBlockHeader(packed.data());
  EXPECT_EQ(h.packedSize + kPackedBlockHeaderSize, packed.size()) << s.name;
  EXPECT_EQ(h.unpackedSize, s.bytes.size()) << s.name;
  EXPECT_EQ(h.crc, UpdateCrc16(0, s.bytes.data(), static_cast<u32>(s.bytes.size()))) << s.name;
  // Exactly the unpacked size is written: the byte behind it keeps its value.
  Bytes out;
  ASSERT_TRUE(Unpack(packed, out, static_cast<u32>(s.bytes.size() + 1))) << s.name;
  EXPECT_EQ(out.back(), 0xA5) << s.name;
  out.pop_back();
  EXPECT_TRUE(out == s.bytes) << s.name;
}

TEST(BlockCodecTest, UnpacksWhatItPacked) {
  for (const Sample& s : DataSamples()) ExpectRoundTrip(s);
  // A run of one byte packs to next to nothing; random bytes grow only a little.
  EXPECT_LT(Pack(Bytes(300'000, 0x5A)).size(), 400u);
  EXPECT_LT(Pack(RandomBytes(200'000, 1)).size(), 200'000u * 102 / 100);
}

TEST_F(BlockCodecShowTest, UnpacksShowImages) {
  for (const Sample& s : ShowSamples()) ExpectRoundTrip(s);
}

}  // namespace
}  // namespace zn
