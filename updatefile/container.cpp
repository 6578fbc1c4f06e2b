/*
 * Checks, deciphers and enciphers the container: CheckContainer validates the length and the
 * checksum before anything is deciphered, DecodeContainer and DecodeFile decipher what passes, and
 * EncodeContainer builds the checksum over the ciphertext, which EncodeFile then writes
 * atomically.
 */
#include "updatefile/container.h"

#include "base/byte_order.h"
#include "updatefile/atomic_file.h"
#include "updatefile/file_cipher.h"
#include "updatefile/negative_byte_sum.h"
#include "updatefile/whole_file.h"

namespace lf {

namespace {

constexpr std::size_t kChecksumSize = 2;

// The checks of a file before it is deciphered.
ResultCode CheckContainer(std::span<const std::uint8_t> file) {
  if (file.size() < kChecksumSize) {
    return kErrChecksum;
  }
  const std::span<const std::uint8_t> cipher = file.subspan(kChecksumSize);
  if (cipher.size() % kCipherBlockSize != 0) {
    return kErrChecksum;  // never written by the encoder: a broken file
  }
  // The checksum covers the ciphertext, not the plaintext, so it can be checked before
  // deciphering.
  return NegativeByteSum(cipher) == LoadLe16(file.data()) ? kResultOk : kErrChecksum;
}

}  // namespace

ResultCode DecodeContainer(std::span<const std::uint8_t> file, std::vector<std::uint8_t>* plain) {
  // Cleared first so that every failure leaves `plain` empty.
  plain->clear();
  const ResultCode checked = CheckContainer(file);
  if (Failed(checked)) {
    return checked;
  }
  const std::span<const std::uint8_t> cipher = file.subspan(kChecksumSize);
  // The ciphertext is already a whole number of blocks, so Decipher fills all of `plain`.
  plain->resize(cipher.size());
  FileCipher().Decipher(cipher, *plain);
  return kResultOk;
}

ResultCode EncodeContainer(std::span<const std::uint8_t> plain, std::vector<std::uint8_t>* file) {
  file->clear();
  if (plain.empty()) {
    return kErrNothingToWrite;
  }
  // A 10-byte plaintext gives 2 + 16 = 18 bytes.
  file->resize(kChecksumSize + RoundUpToCipherBlock(plain.size()));
  const std::span<std::uint8_t> cipher = std::span(*file).subspan(kChecksumSize);
  FileCipher().Encipher(plain, cipher);
  // Stored only after enciphering, since it sums the ciphertext.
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
  // Deciphered where it was read, so that an update file is held once, not twice.
  const ResultCode checked = CheckContainer(file);
  if (Failed(checked)) {
    return checked;
  }
  const std::span<std::uint8_t> cipher = std::span(file).subspan(kChecksumSize);
  FileCipher().Decipher(cipher, cipher);
  // The checksum is dropped only after deciphering; erasing it shifts the plaintext to the front
  // of the same buffer.
  file.erase(file.begin(), file.begin() + kChecksumSize);
  *plain = std::move(file);
  return kResultOk;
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
