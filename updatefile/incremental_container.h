// The container of a file that is saved again and again as its object changes a little (the
// backup record): the file's bytes from the last encoding are kept, and the next encoding
// enciphers again only the cipher blocks whose plaintext changed. The cipher runs block by
// block with no chaining, so a block's ciphertext depends on its own eight plaintext bytes
// alone and the bytes are always those EncodeContainer gives for the same plaintext.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/result_codes.h"
#include "updatefile/plain_pieces.h"

namespace lf {

class CIncrementalContainer {
 public:
  // Encodes the plaintext the pieces make. A piece counts as unchanged when the last
  // encoding had a piece at the same offset with the same size and the same own bytes or
  // the same payload object (alive since). kErrNothingToWrite for an empty plaintext;
  // nothing is kept then.
  ResultCode Encode(const PlainPieces& pieces);
  // The whole file of the last encoding: its checksum and ciphertext.
  std::span<const std::uint8_t> File() const { return file_; }
  // Forgets the last encoding and gives its memory back.
  void Clear();

 private:
  struct KeptPiece {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::vector<std::uint8_t> bytes;
    std::weak_ptr<const std::vector<std::uint8_t>> payload;
  };

  bool Unchanged(const PlainPiece& piece, std::uint64_t offset, std::size_t* keptAt) const;
  // Enciphers every block that holds a byte of the piece.
  void EncipherPiece(const PlainPieces& pieces, std::size_t index);
  // Enciphers the one block that starts there, gathered from the pieces it spans.
  void EncipherBlockAt(const PlainPieces& pieces, std::uint64_t blockStart);
  std::span<std::uint8_t> Cipher();
  void Keep(const PlainPieces& pieces);

  std::vector<KeptPiece> kept_;
  std::vector<std::uint64_t> starts_;  // of the pieces being encoded
  std::uint64_t plainSize_ = 0;
  std::vector<std::uint8_t> file_;
  std::uint32_t cipherSum_ = 0;  // of the ciphertext's bytes
};

}  // namespace lf
