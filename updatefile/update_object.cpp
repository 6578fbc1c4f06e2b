/*
 * Turns a plaintext into the variant alternative its leading kind selects, and back again. Both
 * package kinds parse into CUpdatePackage, so which one the file held is not kept; Kind()
 * recomputes it from the block count.
 */
#include "updatefile/update_object.h"

#include "updatefile/layouts.h"

namespace lf {

namespace {

// Parses into a local so *object is replaced only on success; on failure it keeps its previous
// value and the parser's code is returned.
template <typename T>
ResultCode ParseAs(std::span<const std::uint8_t> plain, UpdateObject* object,
                   ResultCode (*parse)(std::span<const std::uint8_t>, T*)) {
  T parsed;
  const ResultCode code = parse(plain, &parsed);
  if (Succeeded(code)) {
    *object = std::move(parsed);
  }
  return code;
}

}  // namespace

ResultCode ParseUpdateObject(std::span<const std::uint8_t> plain, UpdateObject* object) {
  switch (PlaintextKind(plain)) {
    case kKindImageFile:
      return ParseAs<CImageFile>(plain, object, ParseImageFile);
    case kKindSingleBlockPackage:
    case kKindMultiBlockPackage:
      return ParseAs<CUpdatePackage>(plain, object, ParsePackage);
    case kKindStateRecord:
      return ParseAs<CMonitorStateRecord>(plain, object, ParseStateRecord);
    default:
      return kErrInvalid;
  }
}

ResultCode SerialiseUpdateObject(const UpdateObject& object, std::vector<std::uint8_t>* out) {
  struct Serialiser {
    std::vector<std::uint8_t>* out;
    ResultCode operator()(const CImageFile& f) const { return SerialiseImageFile(f, out); }
    ResultCode operator()(const CUpdatePackage& p) const { return SerialisePackage(p, out); }
    ResultCode operator()(const CMonitorStateRecord& r) const {
      return SerialiseStateRecord(r, out);
    }
  };
  return std::visit(Serialiser{out}, object);
}

}  // namespace lf
