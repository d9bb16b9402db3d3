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
Bytes WithHeader(const Bytes& stream, u32 unpackedSize, u16 crc) {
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
  // Every call starts afresh: what an earlier call packed leaves nothing behind.
  Pack(RandomBytes(50'000, 9));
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
  // The empty show of a fresh start, a show with every store in use, and one whose heap
  // its cues fill.
  std::vector<Sample> ShowSamples() {
    std::vector<Sample> out;
    StartConsole();
    out.push_back({"empty show", test::ShowMemoryImage()});
    EXPECT_TRUE(test::FillShow(test::ShowContents{}));
    out.push_back({"show", test::ShowMemoryImage()});
    StartConsole();
    test::ShowContents full;
    full.fillHeap = true;
    EXPECT_TRUE(test::FillShow(full));
    out.push_back({"full show", test::ShowMemoryImage()});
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

TEST(BlockCodecTest, RefusesAHeaderChangedWithoutItsSum) {
  const Bytes packed = Pack(Text("the header guards the block"));
  for (u32 i = 0; i < kHeaderSumOffset; ++i) {
    Bytes bad = packed;
    bad[i] ^= 0x10;
    Bytes out;
    EXPECT_FALSE(Unpack(bad, out, 64)) << "byte " << i;
    EXPECT_EQ(out, Bytes(64, 0xA5)) << "decoded despite a bad sum, byte " << i;
  }
}

TEST(BlockCodecTest, RefusesAFlippedBodyBit) {
  Bytes source;
  for (const Sample& s : DataSamples()) {
    if (s.name == "words") source.assign(s.bytes.begin(), s.bytes.begin() + 20'000);
  }
  const Bytes packed = Pack(source);
  const u32 body = static_cast<u32>(packed.size()) - kPackedBlockHeaderSize;
  for (u32 k = 0; k < 64; ++k) {
    Bytes bad = packed;
    // Spread over the stream, but not in the first block's code count (a last block
    // that counts more codes than it holds still ends at the unpacked size) nor in the
    // last byte, whose low bits may be padding.
    const u32 at = kPackedBlockHeaderSize + 2 + k * (body - 3) / 64;
    bad[at] ^= static_cast<u8>(1u << (k % 8));
    Bytes out;
    EXPECT_FALSE(Unpack(bad, out, static_cast<u32>(source.size()))) << "byte " << at;
  }
}

TEST(BlockCodecTest, ChecksSizesAgainstTheBytesReallyThere) {
  const Bytes source = Text("sizes come from outside: each is checked before it is used");
  const Bytes packed = Pack(source);
  const u32 n = static_cast<u32>(source.size());
  Bytes out;
  // A packed size beyond the bytes given.
  out.assign(n, 0xA5);
  EXPECT_FALSE(UnpackBlock(packed.data(), static_cast<u32>(packed.size() - 1), out.data(), n));
  EXPECT_FALSE(UnpackBlock(packed.data(), kPackedBlockHeaderSize - 1, out.data(), n));
  // An unpacked size beyond the destination: nothing is written.
  EXPECT_FALSE(Unpack(packed, out, n - 1));
  EXPECT_EQ(out, Bytes(n - 1, 0xA5));
  // Bytes after the packed size are never read: what follows the block does not matter.
  Bytes followed = packed;
  followed.insert(followed.end(), 100, 0xFF);
  ASSERT_TRUE(Unpack(followed, out, n));
  EXPECT_EQ(out, source);
  // "A" with its packed size cut to 4 bytes: the symbol's bits, still there behind, are
  // read as zeros, so the block holds the byte 0.
  const u8 zero = 0;
  Bytes cut = WithHeader(Bytes{0x00, 0x01, 0x00, 0x00}, 1, UpdateCrc16(0, &zero, 1));
  cut.insert(cut.end(), {0x04, 0x10, 0x00});
  ASSERT_TRUE(Unpack(cut, out, 1));
  EXPECT_EQ(out, Bytes{0x00});
  // Packing stops at the destination's capacity and says so.
  Bytes dest(packed.size() + 16, 0x5C);
  for (u32 capacity = 0; capacity < packed.size(); ++capacity) {
    EXPECT_EQ(PackBlock(source.data(), n, dest.data(), capacity), 0u) << capacity;
    for (u32 i = capacity; i < dest.size(); ++i) ASSERT_EQ(dest[i], 0x5C) << capacity;
  }
  EXPECT_EQ(PackBlock(source.data(), n, dest.data(), static_cast<u32>(packed.size())), packed.size());
}

TEST(BlockCodecTest, RefusesDamagedCodeTables) {
  // Blocks of one code that unpack to zeros when sound (CRC 0). With one TL symbol (5 bits
  // 0, 5 bits the symbol) every LL length is that symbol's length and costs no bits; TL
  // symbol 3 is length 1.
  const std::string dsOne = "0000 0000";  // DS: the single symbol 0
  const std::string count = "0000000000000001";
  struct Case {
    const char* name;
    std::string bits;
    bool sound;
    u32 size = 1;
  };
  const Case cases[] = {
      {"two LL codes of length 1", count + "00000 00011" + "000000010" + dsOne + "0", true},
      {"LL sum twice 65536", count + "00000 00011" + "000000100" + dsOne + "0", false},
      {"LL sum half 65536", count + "00000 00011" + "000000001" + dsOne + "0", false},
      {"TL sum twice 65536", count + "00100 001 001 001 00 001" + "000000010" + dsOne, false},
      {"DS sum twice 65536", count + "00000 00011" + "000000010" + "0100 001 001 001 001" + "0", false},
      {"TL single symbol 19", count + "00000 10011" + "000000010" + dsOne, false},
      {"LL single symbol 510", count + "00000 00000" + "000000000 111111110" + dsOne, false},
      {"DS single symbol 14", count + "00000 00011" + "000000010" + "0000 1110" + "0", false},
      {"TL count 20", count + "10100" + std::string(20 * 3, '0'), false},
      {"LL count 511", count + "00000 00011" + "111111111" + dsOne, false},
      {"DS count 15", count + "00000 00011" + "000000010" + "1111" + std::string(45, '0'), false},
      {"TL length 17", count + "00001 11111111111110" + "000000010" + dsOne, false},
      // TL symbol 2 alone: a zero run of 9 bits + 20; 511 + 20 passes the 510 symbols.
      {"LL zero run past the end", count + "00000 00010" + "000000010 111111111" + dsOne, false},
      // Matches from before the first byte copy the window's first zeros: one of 256 at
      // distance 1, and ten of 3 at distance 5 (DS symbol 3, two extra bits 00), each
      // wholly before the byte it starts at.
      {"LL single symbol 509", count + "00000 00000" + "000000000 111111101" + dsOne, true, 256},
      {"matches before the start",
       "0000000000001010" "00000 00000" "000000000 100000000" "0000 0011" + std::string(20, '0'), true, 30},
  };
  for (const Case& c : cases) {
    const Bytes zeros(c.size, 0);
    const Bytes block = WithHeader(FromBits(c.bits), c.size, UpdateCrc16(0, zeros.data(), c.size));
    Bytes out;
    EXPECT_EQ(Unpack(block, out, c.size), c.sound) << c.name;
    if (c.sound) {
      EXPECT_EQ(out, zeros) << c.name;
    }
  }
}

// LHA archives as Debian's lhasa reads them: a level-0 header (size of the header after
// its first two bytes, their sum, "-lh5-", packed and original size, DOS time, attribute,
// level 0, the name, the CRC), the packed stream, a zero byte ending the archive.
Bytes LhaArchive(const Bytes& packed, const std::string& name) {
  const PackedBlockHeader h = ReadPackedBlockHeader(packed.data());
  Bytes a = {static_cast<u8>(22 + name.size()), 0, '-', 'l', 'h', '5', '-'};
  auto put32 = [&a](u32 v) {
    for (u32 i = 0; i < 4; ++i) a.push_back(static_cast<u8>(v >> (8 * i)));
  };
  put32(h.packedSize);
  put32(h.unpackedSize);
  put32((((2026 - 1980) << 9 | 12 << 5 | 19) << 16) | (12 << 11));  // 19 Dec 2026 12:00
  a.push_back(0x20);
  a.push_back(0);
  a.push_back(static_cast<u8>(name.size()));
  a.insert(a.end(), name.begin(), name.end());
  a.push_back(static_cast<u8>(h.crc));
  a.push_back(static_cast<u8>(h.crc >> 8));
  u32 sum = 0;
  for (std::size_t i = 2; i < a.size(); ++i) sum += a[i];
  a[1] = static_cast<u8>(sum);
  a.insert(a.end(), packed.begin() + kPackedBlockHeaderSize, packed.end());
  a.push_back(0);
  return a;
}

class LhaExtractTest : public BlockCodecShowTest {
 protected:
  void SetUp() override {
    BlockCodecShowTest::SetUp();
    lha_ = FindLha();
  }
  static std::string FindLha() {
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
      for (const char* name : {"lha", "lhasa"}) {
        const std::string path = std::string(dir) + name;
        if (access(path.c_str(), X_OK) == 0) return path;
      }
    }
    return "";
  }
  // What lha prints of the archive's one entry.
  Bytes Extract(const Bytes& archive) {
    const std::string file = DataPath("block.lzh");
    const std::string out = DataPath("block.out");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()),
                                                static_cast<std::streamsize>(archive.size()));
    const std::string command = lha_ + " pq '" + file + "' > '" + out + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    std::ifstream in(out, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string lha_;
};

TEST_F(LhaExtractTest, LhaExtractsExactlyWhatWasPacked) {
  if (lha_.empty()) GTEST_SKIP() << "no lha program (Debian package lhasa) to check the stream against";
  std::vector<Sample> samples = ShowSamples();
  for (Sample& s : DataSamples()) {
    if (s.name != "empty") samples.push_back(std::move(s));
  }
  samples.push_back({"two literals", Text("AU")});
  samples.push_back({"a literal and a match", Text("xxxx")});
  for (const Sample& s : samples) {
    const Bytes extracted = Extract(LhaArchive(Pack(s.bytes), "SHOW.BIN"));
    EXPECT_EQ(extracted.size(), s.bytes.size()) << s.name;
    EXPECT_TRUE(extracted == s.bytes) << s.name;
  }
}

}  // namespace
}  // namespace zn
