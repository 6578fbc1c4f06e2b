/*
 * Parses and serialises the plaintext of an image file: a header of kImageFileHeaderSize bytes
 * with little-endian fields at fixed offsets, followed by one sub-image payload. The parser fills
 * a local object and assigns it only once every check passes; the serialiser writes the same
 * offsets back.
 */
#include <algorithm>
#include <limits>

#include "base/byte_order.h"
#include "updatefile/layout_parts.h"
#include "updatefile/layouts.h"
#include "updatefile/supported_models.h"
#include "updatefile/text_field.h"

namespace lf {

namespace {

constexpr std::size_t kKindAt = 0x00;
constexpr std::size_t kIdAt = 0x02;
constexpr std::size_t kModelAt = 0x04;
constexpr std::size_t kDurationAt = 0x15;
constexpr std::size_t kTextAt = 0x17;
constexpr std::size_t kStartAt = 0x1D;
constexpr std::size_t kEndAt = 0x21;
constexpr std::size_t kPayloadSizeAt = 0x25;
constexpr std::uint8_t kFiller = 0xFF;

}  // namespace

ResultCode ParseImageFile(std::span<const std::uint8_t> plain, CImageFile* file) {
  // Refused before any field is read, so each read below stays inside the span.
  if (plain.size() < kImageFileHeaderSize) {
    return kErrInvalid;
  }
  const std::uint8_t* h = plain.data();
  CImageFile parsed;
  parsed.model = ReadTextField(h + kModelAt, kModelFieldWidth);
  parsed.text = ReadTextField(h + kTextAt, kImageTextWidth);
  CSubImage& image = parsed.image;
  image.id = LoadLe16(h + kIdAt);
  image.duration = LoadLe16(h + kDurationAt);
  image.start = LoadLe32(h + kStartAt);
  image.end = LoadLe32(h + kEndAt);
  const std::uint32_t payloadSize = LoadLe32(h + kPayloadSizeAt);
  // Bytes past the payload size are ignored.
  const std::span<const std::uint8_t> data = plain.subspan(kImageFileHeaderSize);
  // The id must lie in 1 to 3, the payload must be non-empty and inside the data, and the model,
  // cut at its first NUL, must be supported.
  if (image.id < 1 || image.id > 3 || payloadSize == 0 || payloadSize > data.size() ||
      !IsSupportedModel(CutAtNul(parsed.model))) {
    return kErrInvalid;
  }
  image.payload = CopyPayload(data.first(payloadSize));
  *file = std::move(parsed);
  return kResultOk;
}

ResultCode SerialiseImageFile(const CImageFile& file, std::vector<std::uint8_t>* out) {
  // Cleared first, so a refused object leaves `out` empty.
  out->clear();
  const CSubImage& image = file.image;
  if (image.id < 1 || image.id > 3 || image.PayloadSize() == 0) {
    return kErrInvalid;
  }
  // Every header byte that no field writes keeps the 0xFF filler.
  out->assign(kImageFileHeaderSize, kFiller);
  std::uint8_t* h = out->data();
  StoreLe16(h + kKindAt, kKindImageFile);
  StoreLe16(h + kIdAt, image.id);
  WriteTextField(h + kModelAt, kModelFieldWidth, file.model);
  StoreLe16(h + kDurationAt, image.duration);
  WriteTextField(h + kTextAt, kImageTextWidth, file.text);
  StoreLe32(h + kStartAt, image.start);
  StoreLe32(h + kEndAt, image.end);
  StoreLe32(h + kPayloadSizeAt, image.PayloadSize());
  // The output is exactly the header plus the payload size stored above.
  out->insert(out->end(), image.payload->begin(), image.payload->end());
  return kResultOk;
}

}  // namespace lf
