#include "updatefile/incremental_container.h"

#include <algorithm>
#include <cstring>

#include "base/byte_order.h"
#include "updatefile/file_cipher.h"
#include "updatefile/negative_byte_sum.h"

namespace lf {

namespace {

constexpr std::size_t kChecksumSize = 2;

std::uint64_t BlockStartOf(std::uint64_t offset) {
  return offset / kCipherBlockSize * kCipherBlockSize;
}

std::uint32_t ByteSum(std::span<const std::uint8_t> bytes) {
  return 0u - NegativeByteSum(bytes);  // modulo 65536, all the checksum needs
}

}  // namespace

ResultCode CIncrementalContainer::Encode(const PlainPieces& pieces) {
  const std::uint64_t size = PiecesSize(pieces);
  if (size == 0) {
    Clear();
    return kErrNothingToWrite;
  }
  starts_.clear();
  std::uint64_t offset = 0;
  for (const PlainPiece& piece : pieces) {
    starts_.push_back(offset);
    offset += piece.Bytes().size();
  }
  // The checksum follows every block that is enciphered again, instead of a pass over all.
  const std::size_t length = RoundUpToCipherBlock(static_cast<std::size_t>(size));
  if (length < Cipher().size()) {
    cipherSum_ -= ByteSum(Cipher().subspan(length));
  }
  file_.resize(kChecksumSize + length);
  std::size_t keptAt = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!Unchanged(pieces[i], starts_[i], &keptAt)) {
      EncipherPiece(pieces, i);
    }
  }
  // Past a plaintext's end its last block holds zeros: where the end moved, that block is
  // another even when every piece in it stayed.
  if (size != plainSize_) {
    EncipherBlockAt(pieces, BlockStartOf(size - 1));
  }
  StoreLe16(file_.data(), static_cast<std::uint16_t>(0u - cipherSum_));
  Keep(pieces);
  plainSize_ = size;
  return kResultOk;
}

void CIncrementalContainer::Clear() {
  kept_ = {};
  starts_ = {};
  file_ = {};
  plainSize_ = 0;
  cipherSum_ = 0;
}

std::span<std::uint8_t> CIncrementalContainer::Cipher() {
  return file_.empty() ? std::span<std::uint8_t>() : std::span(file_).subspan(kChecksumSize);
}

bool CIncrementalContainer::Unchanged(const PlainPiece& piece, std::uint64_t offset,
                                      std::size_t* keptAt) const {
  while (*keptAt < kept_.size() && kept_[*keptAt].offset < offset) {
    ++*keptAt;
  }
  if (*keptAt == kept_.size()) {
    return false;
  }
  const KeptPiece& kept = kept_[*keptAt];
  if (kept.offset != offset || kept.size != piece.Bytes().size()) {
    return false;
  }
  // A payload that was freed since can never equal a live one, whatever its address was.
  const PayloadBytes keptPayload = kept.payload.lock();
  if (piece.payload || keptPayload) {
    return piece.payload == keptPayload;
  }
  return kept.bytes == piece.bytes;
}

void CIncrementalContainer::EncipherPiece(const PlainPieces& pieces, std::size_t index) {
  const std::span<const std::uint8_t> bytes = pieces[index].Bytes();
  const std::uint64_t start = starts_[index];
  const std::uint64_t end = start + bytes.size();
  if (bytes.empty()) {
    return;
  }
  // The blocks the piece shares with its neighbours are gathered; those wholly inside it
  // are enciphered straight from its bytes.
  std::uint64_t inner = start;
  if (start % kCipherBlockSize != 0) {
    EncipherBlockAt(pieces, BlockStartOf(start));
    inner = BlockStartOf(start) + kCipherBlockSize;
  }
  const std::uint64_t innerEnd = BlockStartOf(end);
  if (inner < innerEnd) {
    const std::size_t length = static_cast<std::size_t>(innerEnd - inner);
    const std::span<std::uint8_t> out = Cipher().subspan(static_cast<std::size_t>(inner), length);
    cipherSum_ -= ByteSum(out);
    FileCipher().Encipher(bytes.subspan(static_cast<std::size_t>(inner - start), length), out);
    cipherSum_ += ByteSum(out);
  }
  if (end % kCipherBlockSize != 0 && innerEnd >= inner) {
    EncipherBlockAt(pieces, innerEnd);
  }
}

void CIncrementalContainer::EncipherBlockAt(const PlainPieces& pieces, std::uint64_t blockStart) {
  std::uint8_t block[kCipherBlockSize] = {};
  // The last piece that starts at or before the block, then on while the block lasts.
  std::size_t i = static_cast<std::size_t>(
      std::upper_bound(starts_.begin(), starts_.end(), blockStart) - starts_.begin() - 1);
  std::uint64_t at = blockStart;
  for (; i < pieces.size() && at < blockStart + kCipherBlockSize; ++i) {
    const std::span<const std::uint8_t> bytes = pieces[i].Bytes();
    const std::uint64_t end = starts_[i] + bytes.size();
    if (end <= at) {
      continue;  // an empty piece
    }
    const std::uint64_t n = std::min(end, blockStart + kCipherBlockSize) - at;
    std::memcpy(block + (at - blockStart), bytes.data() + (at - starts_[i]),
                static_cast<std::size_t>(n));
    at += n;
  }
  FileCipher().EncipherBlock(block);
  const std::span<std::uint8_t> out =
      Cipher().subspan(static_cast<std::size_t>(blockStart), kCipherBlockSize);
  cipherSum_ += ByteSum(block) - ByteSum(out);
  std::memcpy(out.data(), block, kCipherBlockSize);
}

void CIncrementalContainer::Keep(const PlainPieces& pieces) {
  kept_.clear();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    KeptPiece kept;
    kept.offset = starts_[i];
    kept.size = pieces[i].Bytes().size();
    if (pieces[i].payload) {
      kept.payload = pieces[i].payload;
    } else {
      kept.bytes = pieces[i].bytes;
    }
    kept_.push_back(std::move(kept));
  }
}

}  // namespace lf
