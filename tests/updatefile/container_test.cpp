/*
 * A container is a two-byte little-endian checksum followed by the ciphertext of the plaintext
 * zero-padded to whole eight-byte blocks. The checksum is NegativeByteSum of the ciphertext, so it
 * cancels the ciphertext's byte sum modulo 65536. EncodeContainer and DecodeContainer work in
 * memory; EncodeFile and DecodeFile add a size limit and open failures. Writes to disk go through
 * AtomicFileWriter: it writes a temporary file in the target's folder and renames it over the
 * target, and it removes the temporary if it is dropped before the rename. WriteFileAtomically
 * follows links, keeps an existing file's mode, and writes pipes and device nodes in place. Each
 * test works inside its own TempFolder.
 */
#include "updatefile/container.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/updatefile/update_fixtures.h"
#include "updatefile/atomic_file.h"
#include "updatefile/negative_byte_sum.h"

namespace lf {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// EXPECT is used because ASSERT cannot return from a function that returns a value. A failed
// encode is recorded and whatever file results is still returned.
std::vector<std::uint8_t> Encoded(const std::vector<std::uint8_t>& plain) {
  std::vector<std::uint8_t> file;
  EXPECT_EQ(EncodeContainer(plain, &file), kResultOk);
  return file;
}

TEST(Container, RoundTripPadsToWholeBlocksAndChecksumsTheCiphertext) {
  for (std::size_t n : {1u, 7u, 8u, 13u, 2048u + 5u}) {
    const std::vector<std::uint8_t> plain = Bytes(n, 0x30);
    const std::vector<std::uint8_t> file = Encoded(plain);
    // For example, 13 bytes give 2 + 16 = 18, and 2053 bytes give 2 + 2056 = 2058.
    ASSERT_EQ(file.size(), 2 + (n + 7) / 8 * 8);
    const std::span<const std::uint8_t> cipher = std::span(file).subspan(2);
    // The checksum is read low byte first and covers only the ciphertext, not the checksum field
    // itself.
    EXPECT_EQ(file[0] | (file[1] << 8), NegativeByteSum(cipher));

    std::vector<std::uint8_t> decoded;
    ASSERT_EQ(DecodeContainer(file, &decoded), kResultOk);
    // The decoded size includes the padding, so it is the ciphertext length and not n. The caller
    // has to know the real length.
    ASSERT_EQ(decoded.size(), file.size() - 2);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), decoded.begin()));
    EXPECT_TRUE(std::all_of(decoded.begin() + static_cast<std::ptrdiff_t>(n), decoded.end(),
                            [](std::uint8_t b) { return b == 0; }));
  }
}

TEST(Container, NegativeByteSumCancelsTheSum) {
  // The sum 255000 is 58392 modulo 65536, so the checksum must be 65536 - 58392 = 7144.
  const std::vector<std::uint8_t> bytes(1000, 0xFF);  // sum 255000 wraps past 65536
  EXPECT_EQ((NegativeByteSum(bytes) + 255000u) % 65536u, 0u);
  // An empty input gives 0. That is why a two-byte file with a zero checksum decodes below.
  EXPECT_EQ(NegativeByteSum({}), 0);
}

TEST(Container, BrokenFilesAreRefused) {
  std::vector<std::uint8_t> good = Encoded(Bytes(24, 1));
  std::vector<std::uint8_t> badChecksum = good;
  badChecksum[0] ^= 1;
  std::vector<std::uint8_t> flippedCipher = good;
  // Offset 10 is the ninth ciphertext byte, inside the second block.
  flippedCipher[10] ^= 0x80;
  // 7 ciphertext bytes with a matching checksum: not whole blocks.
  std::vector<std::uint8_t> partial = {0, 0, 1, 2, 3, 4, 5, 6, 7};
  // The checksum is stored low byte first, so the only flaw in this file is its seven-byte
  // ciphertext. A partial block is reported as kErrChecksum, with no separate code.
  const std::uint16_t sum = NegativeByteSum(std::span(partial).subspan(2));
  partial[0] = static_cast<std::uint8_t>(sum);
  partial[1] = static_cast<std::uint8_t>(sum >> 8);
  const struct {
    const char* name;
    std::vector<std::uint8_t> file;
    ResultCode expected;
    std::size_t plainSize;
  } cases[] = {
      {"empty", {}, kErrChecksum, 0},
      {"one byte", {0}, kErrChecksum, 0},
      {"two bytes, checksum 0", {0, 0}, kResultOk, 0},
      {"two bytes, checksum 1", {1, 0}, kErrChecksum, 0},
      {"checksum field changed", badChecksum, kErrChecksum, 0},
      {"ciphertext changed", flippedCipher, kErrChecksum, 0},
      {"partial block", partial, kErrChecksum, 0},
      {"intact", good, kResultOk, 24},
  };
  // The output starts as {1, 2, 3}, so every failing case must leave it empty. A success must size
  // it to the whole decoded ciphertext.
  for (const auto& c : cases) {
    std::vector<std::uint8_t> plain = {1, 2, 3};
    EXPECT_EQ(DecodeContainer(c.file, &plain), c.expected) << c.name;
    EXPECT_EQ(plain.size(), c.plainSize) << c.name;
  }
}

TEST(Container, EncodingNothingIsRefused) {
  std::vector<std::uint8_t> file = {1};
  // Even when refused, the output is emptied instead of keeping its old byte.
  EXPECT_EQ(EncodeContainer({}, &file), kErrNothingToWrite);
  EXPECT_TRUE(file.empty());
}

TEST(ContainerFile, RoundTripThroughDisk) {
  TempFolder folder;
  const std::vector<std::uint8_t> plain = Bytes(300, 5);
  ASSERT_EQ(EncodeFile(plain, folder / "a.pnu"), kResultOk);
  // The file on disk must match the in-memory container byte for byte.
  EXPECT_EQ(ReadBytes(folder / "a.pnu"), Encoded(plain));
  std::vector<std::uint8_t> decoded;
  ASSERT_EQ(DecodeFile(folder / "a.pnu", &decoded), kResultOk);
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), decoded.begin()));
  // Only the file itself is left in the folder: no temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(ContainerFile, UnreadablePathsCannotBeOpened) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "dir");
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  {
    // One byte over the limit; sparse, so it costs no disk space.
    std::filesystem::path big = folder / "big";
    WriteBytes(big, {});
    // This grows the empty file to one byte past kMaxContainerFileSize.
    std::filesystem::resize_file(big, kMaxContainerFileSize + 1);
  }
  // A missing path, a folder, a pipe and an oversized file all give kErrCannotOpen. Each also
  // empties the output vector.
  for (const char* name : {"missing", "dir", "fifo", "big"}) {
    std::vector<std::uint8_t> plain = {1};
    EXPECT_EQ(DecodeFile(folder / name, &plain), kErrCannotOpen) << name;
    EXPECT_TRUE(plain.empty()) << name;
  }
}

TEST(ContainerFile, AFailedEncodeLeavesTheTargetAsItWas) {
  TempFolder folder;
  const std::vector<std::uint8_t> old = Encoded(Bytes(16, 1));
  WriteBytes(folder / "keep.pnu", old);
  // An empty encode aimed at the existing file, a missing parent folder, and a folder given as the
  // target all fail. The check at the end shows the existing file is untouched by any of them.
  EXPECT_EQ(EncodeFile({}, folder / "keep.pnu"), kErrNothingToWrite);
  EXPECT_EQ(EncodeFile(Bytes(8, 1), folder / "no-such-folder" / "x.pnu"), kErrCannotOpen);
  EXPECT_EQ(EncodeFile(Bytes(8, 1), folder.path()), kErrCannotOpen);
  EXPECT_EQ(ReadBytes(folder / "keep.pnu"), old);
}

TEST(AtomicFile, AbandonedWriteKeepsTheOldFileAndRemovesTheTemporary) {
  TempFolder folder;
  WriteBytes(folder / "record", {1, 2, 3});
  std::filesystem::path temporary;
  {
    // The writer leaves scope without committing, so its destruction must remove the temporary and
    // keep the target unchanged.
    AtomicFileWriter writer;
    ASSERT_EQ(writer.Open(folder / "record"), kResultOk);
    ASSERT_EQ(writer.Write(Bytes(64, 9)), kResultOk);
    temporary = writer.TemporaryPath();
    EXPECT_EQ(temporary.parent_path(), folder.path()) << "same folder, so rename is atomic";
    EXPECT_EQ(ReadBytes(folder / "record"), (std::vector<std::uint8_t>{1, 2, 3}));
    // The process stops here, before the rename.
  }
  EXPECT_EQ(ReadBytes(folder / "record"), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(temporary));
}

TEST(AtomicFile, CommitReplacesTheFileWithTheUmaskMode) {
  TempFolder folder;
  WriteBytes(folder / "record", {1, 2, 3});
  // With umask 022, a newly created file gets 0666 & ~022 = 0644. The old mask is restored
  // afterwards.
  const mode_t old = ::umask(022);
  ASSERT_EQ(WriteFileAtomically(folder / "record", Bytes(5, 4)), kResultOk);
  ASSERT_EQ(WriteFileAtomically(folder / "new", Bytes(5, 4)), kResultOk);
  ::umask(old);
  EXPECT_EQ(ReadBytes(folder / "record"), Bytes(5, 4));
  struct stat info {};
  ASSERT_EQ(::stat((folder / "new").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// A user's output path names the file to be written, whatever stands there: a link leads
// to the file it points to, an existing file keeps its permissions, and a pipe or device
// node takes the bytes in place.
TEST(AtomicFile, AUsersTargetIsWrittenWhereItPoints) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "real");
  WriteBytes(folder / "real" / "file", {1});
  // A relative link target resolves against the link's own folder, not the working directory.
  std::filesystem::create_symlink("real/file", folder / "link");  // relative to its folder
  std::filesystem::create_symlink(folder / "link", folder / "link-to-link");
  // The target of this link does not exist yet, so writing through it creates real/new.
  std::filesystem::create_symlink("real/new", folder / "dangling");
  ASSERT_EQ(WriteFileAtomically(folder / "link", Bytes(4, 1)), kResultOk);
  // The link stays a link; only the file it points to gets the new bytes.
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link"));
  EXPECT_EQ(ReadBytes(folder / "real" / "file"), Bytes(4, 1));
  ASSERT_EQ(WriteFileAtomically(folder / "link-to-link", Bytes(6, 2)), kResultOk);
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link-to-link"));
  EXPECT_EQ(ReadBytes(folder / "real" / "file"), Bytes(6, 2));
  ASSERT_EQ(WriteFileAtomically(folder / "dangling", Bytes(3, 3)), kResultOk);
  EXPECT_EQ(ReadBytes(folder / "real" / "new"), Bytes(3, 3));

  WriteBytes(folder / "private", {1});
  ASSERT_EQ(::chmod((folder / "private").c_str(), 0600), 0);
  const mode_t old = ::umask(022);
  ASSERT_EQ(WriteFileAtomically(folder / "private", Bytes(5, 4)), kResultOk);
  ::umask(old);
  struct stat info {};
  ASSERT_EQ(::stat((folder / "private").c_str(), &info), 0);
  // An existing 0600 file stays 0600, although the umask would give a new file 0644.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadBytes(folder / "private"), Bytes(5, 4));

  // A pipe: its reader gets the bytes and the pipe stays.
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  // The read end is opened first so the pipe has a reader when it is written. O_NONBLOCK lets this
  // open return without waiting for a writer.
  const int reader = ::open((folder / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(WriteFileAtomically(folder / "fifo", Bytes(100, 5)), kResultOk);
  // The buffer is larger than the 100 bytes sent, so any extra bytes would show in the comparison.
  std::vector<std::uint8_t> received(200);
  const ssize_t n = ::read(reader, received.data(), received.size());
  ::close(reader);
  // A failed read returns a negative count, which becomes an empty vector so the comparison fails
  // plainly.
  received.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_EQ(received, Bytes(100, 5));
  // lstat inspects the path itself, confirming the pipe was not replaced by a regular file.
  ASSERT_EQ(::lstat((folder / "fifo").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));

  // A device node, reached through a link: written in place, never replaced.
  std::filesystem::create_symlink("/dev/null", folder / "null");
  ASSERT_EQ(WriteFileAtomically(folder / "null", Bytes(10, 6)), kResultOk);
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "null"));

  // After a folder is refused as a target, the listing of real shows that no write left a
  // temporary beside its target.
  EXPECT_EQ(WriteFileAtomically(folder / "real", Bytes(1, 1)), kErrCannotOpen) << "a folder";
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "real")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"file", "new"})) << "no temporaries left";
}

}  // namespace
}  // namespace lf
