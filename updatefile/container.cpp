#include "updatefile/container.h"

#include "base/byte_order.h"
#include "updatefile/atomic_file.h"
#include "updatefile/file_cipher.h"
#include "updatefile/negative_byte_sum.h"
#include "updatefile/whole_file.h"

namespace lf {

namespace {

constexpr std::size_t kChecksumSize = 2;

}  // namespace

ResultCode DecodeContainer(std::span<const std::uint8_t> file, std::vector<std::uint8_t>* plain) {
  plain->clear();
  if (file.size() < kChecksumSize) {
    return kErrChecksum;
  }
  const std::span<const std::uint8_t> cipher = file.subspan(kChecksumSize);
  if (cipher.size() % kCipherBlockSize != 0) {
    return kErrChecksum;  // never written by the encoder: a broken file
  }
  if (NegativeByteSum(cipher) != LoadLe16(file.data())) {
    return kErrChecksum;
  }
  plain->resize(cipher.size());
  FileCipher().Decipher(cipher, *plain);
  return kResultOk;
}

ResultCode EncodeContainer(std::span<const std::uint8_t> plain, std::vector<std::uint8_t>* file) {
  file->clear();
  if (plain.empty()) {
    return kErrNothingToWrite;
  }
  file->resize(kChecksumSize + RoundUpToCipherBlock(plain.size()));
  const std::span<std::uint8_t> cipher = std::span(*file).subspan(kChecksumSize);
  FileCipher().Encipher(plain, cipher);
  StoreLe16(file->data(), NegativeByteSum(cipher));
  return kResultOk;
}

ResultCode DecodeFile(const std::filesystem::path& path, std::vector<std::uint8_t>* plain) {
  plain->clear();
  std::vector<std::uint8_t> file;
  const ResultCode read = ReadWholeFile(path, kMaxContainerFileSize, &file);
  if (Failed(read)) {
    return read;
  }
  return DecodeContainer(file, plain);
}

ResultCode EncodeFile(std::span<const std::uint8_t> plain, const std::filesystem::path& path) {
  std::vector<std::uint8_t> file;
  const ResultCode encoded = EncodeContainer(plain, &file);
  if (Failed(encoded)) {
    return encoded;
  }
  return WriteFileAtomically(path, file);
}

}  // namespace lf
