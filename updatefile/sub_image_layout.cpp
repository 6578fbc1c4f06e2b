/*
 * Reads and writes one sub-image as a fixed header at the offsets below, followed directly by its
 * payload. ParseSubImage checks the header against the block's table entry and copies the payload
 * out. WriteSubImageHeader writes the same fields back and takes the size from the payload.
 */
#include <algorithm>
#include <memory>

#include "base/byte_order.h"
#include "updatefile/layout_parts.h"
#include "updatefile/layouts.h"

namespace lf {

namespace {

constexpr std::size_t kIdAt = 0x00;
constexpr std::size_t kDurationAt = 0x02;
constexpr std::size_t kStartAt = 0x06;
constexpr std::size_t kEndAt = 0x0A;
constexpr std::size_t kPayloadSizeAt = 0x12;

bool IsSubImageId(std::uint16_t id) {
  return id >= 1 && id <= 3;
}

}  // namespace

PayloadBytes CopyPayload(std::span<const std::uint8_t> bytes) {
  // The vector is const, so no holder can change the payload through this pointer.
  return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

ResultCode ParseSubImage(std::span<const std::uint8_t> bytes, std::uint16_t tableId,
                         CSubImage* image) {
  // At least one byte beyond the header is needed.
  if (bytes.size() <= kSubImageHeaderSize) {
    return kErrInvalid;
  }
  const std::uint8_t* h = bytes.data();
  const std::uint16_t id = LoadLe16(h + kIdAt);
  // The declared size must exactly equal the bytes after the header, so a span that is shorter or
  // longer is refused.
  const std::uint32_t payloadSize = LoadLe32(h + kPayloadSizeAt);
  // The header must agree with the block's table about the id and the size.
  if (!IsSubImageId(tableId) || id != tableId || payloadSize == 0 ||
      payloadSize != bytes.size() - kSubImageHeaderSize) {
    return kErrInvalid;
  }
  image->id = id;
  image->duration = LoadLe16(h + kDurationAt);
  image->start = LoadLe32(h + kStartAt);
  image->end = LoadLe32(h + kEndAt);
  image->payload = CopyPayload(bytes.subspan(kSubImageHeaderSize));
  return kResultOk;
}

std::uint64_t SubImageLayoutSize(const CSubImage& image) {
  // The sum is done in 64 bits, so a payload near 4 GiB does not wrap.
  return kSubImageHeaderSize + std::uint64_t{image.PayloadSize()};
}

void WriteSubImageHeader(const CSubImage& image, std::uint8_t* out) {
  StoreLe16(out + kIdAt, image.id);
  StoreLe16(out + kDurationAt, image.duration);
  StoreLe32(out + kStartAt, image.start);
  StoreLe32(out + kEndAt, image.end);
  StoreLe32(out + kPayloadSizeAt, image.PayloadSize());
}

}  // namespace lf
