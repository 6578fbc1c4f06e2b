// Known answers come from data/blowfish_reference.py, an independent implementation that
// checks itself against the published vectors before printing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/updatefile/update_fixtures.h"
#include "updatefile/blowfish.h"
#include "updatefile/file_cipher.h"

namespace lf {
namespace {

// Two hex digits make one byte, so "0A1B" gives {0x0A, 0x1B}; the loop needs i + 1 < size, so an
// odd trailing digit is dropped and an empty string gives no bytes.
std::vector<std::uint8_t> Hex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Reverses the bytes of each half: turns the usual big-endian packing into ours.
std::vector<std::uint8_t> SwapHalves(std::vector<std::uint8_t> block) {
  // The block needs at least eight bytes, since nothing is checked. For example, 00 00 00 00 01 00
  // 00 00 becomes 00 00 00 00 00 00 00 01. Swapping twice restores the block, so the same call
  // converts in either direction.
  std::swap(block[0], block[3]);
  std::swap(block[1], block[2]);
  std::swap(block[4], block[7]);
  std::swap(block[5], block[6]);
  return block;
}

// Key, plaintext and ciphertext of one answer, each held as hex and decoded by Hex where it is
// used.
struct Vector {
  std::string key;
  std::string plain;
  std::string cipher;
};

// SwapHalves takes its argument by value. The swap at the comparison leaves block in the cipher's
// own packing, so DecipherBlock gets the ciphertext exactly as EncipherBlock wrote it.
TEST(Blowfish, PublishedVectorsHoldWithTheHalvesByteSwapped) {
  const Vector published[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
  };
  for (const Vector& v : published) {
    const Blowfish cipher(Hex(v.key));
    std::vector<std::uint8_t> block = SwapHalves(Hex(v.plain));
    cipher.EncipherBlock(block.data());
    EXPECT_EQ(SwapHalves(block), Hex(v.cipher)) << v.key;
    cipher.DecipherBlock(block.data());
    EXPECT_EQ(SwapHalves(block), Hex(v.plain)) << v.key;
  }
}

// These go through the whole-buffer Encipher and Decipher rather than the block calls. The value
// returned is the number of bytes written, here one block.
TEST(Blowfish, LittleEndianKnownAnswers) {
  const Vector vectors[] = {
      {"0000000000000000", "0000000000000000", "4597F94E78DD9861"},
      {"0123456789ABCDEF", "0000000000000001", "1131DAFCA2CF61BF"},
      // A trailing NUL is part of the key and changes every answer.
      {"74657374206B657900", "0011223344556677", "434AFA3559A4E945"},
      {"74657374206B6579", "0011223344556677", "8229CA95CE207457"},
      // 37 bytes: the key words wrap around the key's end.
      {"000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F2021222324",
       "FFFFFFFFFFFFFFFF", "28821EB2A15E71E0"},
  };
  for (const Vector& v : vectors) {
    const Blowfish cipher(Hex(v.key));
    // Exactly one block of room, matching the eight-byte plaintext.
    std::vector<std::uint8_t> out(8);
    ASSERT_EQ(cipher.Encipher(Hex(v.plain), out), 8u);
    EXPECT_EQ(out, Hex(v.cipher)) << v.key;
    // Input and output are the same vector, so this also checks that deciphering in place works.
    ASSERT_EQ(cipher.Decipher(out, out), 8u);
    EXPECT_EQ(out, Hex(v.plain)) << v.key;
  }
}

#ifdef LF_TEST_DEFAULT_CIPHER_KEY
// Only built when the build uses the default key: the answers of the files' key.
TEST(Blowfish, FileCipherUsesTheBuildKeyWithItsNul) {
  // The key field stays empty and unused, because FileCipher brings its own key.
  const Vector vectors[] = {
      {"", "0000000000000000", "CD06C89061760111"},
      {"", "0000000000000001", "D78BCF4D5F738143"},
  };
  for (const Vector& v : vectors) {
    std::vector<std::uint8_t> out(8);
    FileCipher().Encipher(Hex(v.plain), out);
    EXPECT_EQ(out, Hex(v.cipher)) << v.plain;
  }
}
#endif

// The expected bytes are the answer for the same key and plaintext in LittleEndianKnownAnswers.
// The EXPECT_NE shows that the packing of the halves changes the result.
TEST(Blowfish, BlockEntersAsLittleEndianHalves) {
  // 00 00 00 00 00 00 00 01 is left half 0 and right half 0x01000000; the same pair in the
  // usual packing is the block 00 00 00 00 01 00 00 00.
  const Blowfish cipher(Hex("0123456789ABCDEF"));
  std::vector<std::uint8_t> ours = Hex("0000000000000001");
  std::vector<std::uint8_t> usual = Hex("0000000001000000");
  cipher.EncipherBlock(ours.data());
  cipher.EncipherBlock(usual.data());
  EXPECT_NE(ours, usual);
  EXPECT_EQ(ours, Hex("1131DAFCA2CF61BF"));
}

// Thirteen bytes round up to (13 + 7) / 8 * 8 = 16. The output starts as 0xEE, so bytes 13 to 15
// reading zero after the round trip show that zeros were enciphered as padding. They are not
// leftover output.
TEST(Blowfish, EncipherPadsTheLastBlockWithZeros) {
  const Blowfish& cipher = FileCipher();
  const std::vector<std::uint8_t> plain = testing::Bytes(13, 0x41);
  std::vector<std::uint8_t> out(16, 0xEE);
  ASSERT_EQ(cipher.Encipher(plain, out), 16u);
  ASSERT_EQ(cipher.Decipher(out, out), 16u);
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin()));
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 13, out.end()),
            std::vector<std::uint8_t>(3, 0));

  std::vector<std::uint8_t> small(8);
  // Thirteen bytes need sixteen bytes of output. Eight is refused with 0 rather than filled in
  // part.
  EXPECT_EQ(cipher.Encipher(plain, small), 0u) << "an output too small is refused";
  EXPECT_EQ(cipher.Encipher({}, small), 0u) << "nothing in, nothing out";
}

// Bytes 0 to 7 are copied over bytes 40 to 47, making blocks 0 and 5 equal. Each block is
// enciphered alone, so their ciphertexts match too.
TEST(Blowfish, EcbGivesEqualBlocksEqualCiphertext) {
  std::vector<std::uint8_t> plain = testing::Bytes(48, 3);
  std::copy(plain.begin(), plain.begin() + 8, plain.begin() + 40);
  std::vector<std::uint8_t> out(48);
  FileCipher().Encipher(plain, out);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 8, out.begin() + 40));
  // Blocks 0 and 1 must differ, so output that repeats one block everywhere cannot pass.
  EXPECT_FALSE(std::equal(out.begin(), out.begin() + 8, out.begin() + 8));
}

TEST(Blowfish, RoundTripsEveryLengthThroughBothDecipherPaths) {
  // Lengths around the eight-block stride of the interleaved decipher.
  const Blowfish& cipher = FileCipher();
  // With a stride of 64 bytes: 56 is below one stride, 72 is one stride plus a block, and 136 is
  // two strides plus a block. 4120 is 64 strides with three blocks left over.
  for (std::size_t n : {8u, 16u, 56u, 64u, 72u, 120u, 128u, 136u, 4096u + 24u}) {
    const std::vector<std::uint8_t> plain = testing::Bytes(n, static_cast<std::uint8_t>(n));
    std::vector<std::uint8_t> cipherText(n);
    ASSERT_EQ(cipher.Encipher(plain, cipherText), n);
    // Deciphering one block at a time is the reference for the whole-buffer Decipher. Both must
    // give back the plaintext.
    std::vector<std::uint8_t> oneByOne = cipherText;
    for (std::size_t at = 0; at < n; at += 8) {
      cipher.DecipherBlock(oneByOne.data() + at);
    }
    std::vector<std::uint8_t> inPlace = cipherText;
    ASSERT_EQ(cipher.Decipher(inPlace, inPlace), n);
    EXPECT_EQ(inPlace, plain) << n;
    EXPECT_EQ(oneByOne, plain) << n;
  }
}

// Twenty-one bytes hold two whole blocks, so 16 bytes are deciphered and returned. The five bytes
// past them keep their 0xAA fill.
TEST(Blowfish, DecipherIgnoresATrailingPartialBlock) {
  const Blowfish& cipher = FileCipher();
  std::vector<std::uint8_t> buffer = testing::Bytes(21, 9);
  std::vector<std::uint8_t> out(21, 0xAA);
  EXPECT_EQ(cipher.Decipher(buffer, out), 16u);
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 16, out.end()),
            std::vector<std::uint8_t>(5, 0xAA));
  std::vector<std::uint8_t> tooSmall(8);
  // Eight bytes of output cannot hold the 16 bytes of whole blocks, so nothing is written and 0
  // comes back.
  EXPECT_EQ(cipher.Decipher(buffer, tooSmall), 0u);
}

}  // namespace
}  // namespace lf
