// A plaintext laid out as pieces, one after the other: the bytes a layout writes itself
// (its headers), or a payload that an object holds, referred to and not copied. A payload is
// never changed in place, so the same payload object at the same offset stands for the same
// bytes, which lets a save that comes again compare pieces instead of every byte.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "updatefile/update_objects.h"

namespace lf {

struct PlainPiece {
  std::vector<std::uint8_t> bytes;  // the piece's own bytes, when it holds no payload
  PayloadBytes payload;             // or a whole payload

  std::span<const std::uint8_t> Bytes() const {
    return payload ? std::span<const std::uint8_t>(*payload) : std::span(bytes);
  }
};
using PlainPieces = std::vector<PlainPiece>;

// The number of bytes the pieces make.
std::uint64_t PiecesSize(const PlainPieces& pieces);
// The plaintext the pieces make, in one buffer.
void JoinPieces(const PlainPieces& pieces, std::vector<std::uint8_t>* out);

}  // namespace lf
