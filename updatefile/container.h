// The container of every update and backup file: a little-endian 16-bit checksum (the
// negative byte sum of the ciphertext), then the enciphered plaintext, whose length is a
// multiple of the cipher's block size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/result_codes.h"

namespace lf {

// Files larger than this are no update files; they are refused before anything is read.
inline constexpr std::uintmax_t kMaxContainerFileSize = 256u * 1024u * 1024u;

// Checks and deciphers the bytes of a whole file. On failure `plain` is left empty:
// kErrChecksum for a file shorter than the checksum, a ciphertext that is not made of
// whole blocks, or a checksum that does not match.
ResultCode DecodeContainer(std::span<const std::uint8_t> file, std::vector<std::uint8_t>* plain);

// Pads the plaintext with zeros to whole blocks, enciphers it and puts the checksum in
// front. kErrNothingToWrite for an empty plaintext.
ResultCode EncodeContainer(std::span<const std::uint8_t> plain, std::vector<std::uint8_t>* file);

// Reads and decodes a file. kErrCannotOpen when it cannot be opened or read, is not a
// regular file, or is larger than kMaxContainerFileSize; otherwise as DecodeContainer.
ResultCode DecodeFile(const std::filesystem::path& path, std::vector<std::uint8_t>* plain);

// Encodes the plaintext and replaces the file at `path` atomically: either the complete
// new file is there afterwards or the previous one is left untouched. kErrCannotOpen when
// the file cannot be written; nothing is written for an empty plaintext.
ResultCode EncodeFile(std::span<const std::uint8_t> plain, const std::filesystem::path& path);

}  // namespace lf
