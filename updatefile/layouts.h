// Reading and writing the plaintext layouts of update files. Every parser refuses bytes
// that break a layout rule with kErrInvalid, without reading outside the span it is given;
// every serialiser produces the exact size of its layout, without cipher padding.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result_codes.h"
#include "updatefile/plain_pieces.h"
#include "updatefile/update_objects.h"

namespace lf {

inline constexpr std::size_t kPackageHeaderSize = 0x800;
inline constexpr std::size_t kBlockHeaderSize = 0x100;
inline constexpr std::size_t kSubImageHeaderSize = 0x80;
inline constexpr std::size_t kImageFileHeaderSize = 0x80;
inline constexpr std::size_t kStateRecordHeaderSize = 0x80;
// Table entries that fit in a package header before the block data.
inline constexpr std::size_t kMaxPackageBlocks = 73;

// The kind at the start of a plaintext, or 0 when it is too short to hold one.
std::uint16_t PlaintextKind(std::span<const std::uint8_t> plain);

// Stage codes a state record may hold.
bool IsValidStageCode(std::uint32_t stage);

ResultCode ParseSubImage(std::span<const std::uint8_t> bytes, std::uint16_t tableId,
                         CSubImage* image);
ResultCode ParseFirmwareBlock(std::span<const std::uint8_t> bytes, CFirmwareBlock* block);
ResultCode ParsePackage(std::span<const std::uint8_t> plain, CUpdatePackage* package);
ResultCode ParseImageFile(std::span<const std::uint8_t> plain, CImageFile* file);
ResultCode ParseStateRecord(std::span<const std::uint8_t> plain, CMonitorStateRecord* record);

// The checks a package must pass however it was built: kind, supported model, target
// version of 15 or 16 characters.
bool PackageIsValid(const CUpdatePackage& package);
// The field checks of a state record: supported model, stage code, the four on/off
// settings 0 or 1.
bool StateRecordIsValid(const CMonitorStateRecord& record);

// kErrInvalid when the object cannot be laid out: a sub-image without payload or with an
// id outside 1 to 3, more than kMaxPackageBlocks blocks, sizes beyond 32 bits.
ResultCode SerialiseFirmwareBlock(const CFirmwareBlock& block, std::vector<std::uint8_t>* out);
ResultCode SerialisePackage(const CUpdatePackage& package, std::vector<std::uint8_t>* out);
ResultCode SerialiseImageFile(const CImageFile& file, std::vector<std::uint8_t>* out);
ResultCode SerialiseStateRecord(const CMonitorStateRecord& record, std::vector<std::uint8_t>* out);
// The same layouts as pieces appended to `out`, the payloads referred to and not copied;
// the serialisers above join them. On failure `out` may hold some of the pieces.
ResultCode FirmwareBlockPieces(const CFirmwareBlock& block, PlainPieces* out);
ResultCode StateRecordPieces(const CMonitorStateRecord& record, PlainPieces* out);

}  // namespace lf
