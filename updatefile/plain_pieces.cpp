/*
 * Measures and concatenates pieces in order, reading each one through Bytes so that header bytes
 * and shared payloads are handled alike.
 */
#include "updatefile/plain_pieces.h"

namespace lf {

std::uint64_t PiecesSize(const PlainPieces& pieces) {
  std::uint64_t size = 0;
  for (const PlainPiece& piece : pieces) {
    size += piece.Bytes().size();
  }
  return size;
}

void JoinPieces(const PlainPieces& pieces, std::vector<std::uint8_t>* out) {
  // Earlier contents are dropped, and the total is reserved once before the inserts.
  out->clear();
  out->reserve(static_cast<std::size_t>(PiecesSize(pieces)));
  for (const PlainPiece& piece : pieces) {
    const std::span<const std::uint8_t> bytes = piece.Bytes();
    out->insert(out->end(), bytes.begin(), bytes.end());
  }
}

}  // namespace lf
