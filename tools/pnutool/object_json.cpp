/*
 * Converts each alternative of an update object into an ordered JSON object whose key order is the
 * order later printed. ObjectToJson dispatches through std::visit to one builder per kind.
 * Packages and state records nest BlockJson, which nests one SubImageJson per sub-image. Every
 * text field passes through Text.
 */
#include "tools/pnutool/object_json.h"

#include "updatefile/text_field.h"

namespace lf::pnutool {

namespace {

using Json = nlohmann::ordered_json;

// Returns an owned copy of the part CutAtNul keeps.
std::string Text(const std::string& field) {
  return std::string(CutAtNul(field));
}

Json SubImageJson(const CSubImage& image) {
  return Json{{"id", image.id},
              {"duration", image.duration},
              {"start", image.start},
              {"end", image.end},
              {"payload_size", image.PayloadSize()}};
}

// The key is passed in separately: packages give the map key the block is stored under, and state
// records give the block's own key. Sub-images follow the container's iteration order.
Json BlockJson(const CFirmwareBlock& block, const std::string& tableKey) {
  Json images = Json::array();
  for (const auto& [id, image] : block.images) {
    images.push_back(SubImageJson(image));
  }
  return Json{{"key", Text(tableKey)}, {"sub_images", images}};
}

Json PackageJson(const CUpdatePackage& package) {
  Json blocks = Json::array();
  for (const auto& [key, block] : package.blocks) {
    blocks.push_back(BlockJson(block, key));
  }
  return Json{{"kind", package.Kind()},
              {"model", Text(package.model)},
              {"target_version", Text(package.targetVersion)},
              {"blocks", blocks}};
}

// The image file is flattened: the sub-image's fields sit beside model and text, with its id shown
// as sub_image_id.
Json ImageFileJson(const CImageFile& file) {
  const CSubImage& image = file.image;
  return Json{{"kind", kKindImageFile},   {"model", Text(file.model)},
              {"sub_image_id", image.id}, {"duration", image.duration},
              {"text", Text(file.text)},  {"start", image.start},
              {"end", image.end},         {"payload_size", image.PayloadSize()}};
}

// A record without a block shows block as null, which the text printer shows as none.
Json StateRecordJson(const CMonitorStateRecord& r) {
  return Json{{"kind", kKindStateRecord},
              {"monitor_kind", r.monitorKind},
              {"model", Text(r.model)},
              {"serial", Text(r.serial)},
              {"stage", r.stage},
              {"target_version", Text(r.targetVersion)},
              {"previous_version", Text(r.previousVersion)},
              {"setting_b8", r.settingB8},
              {"setting_54", r.setting54},
              {"setting_45", r.setting45},
              {"setting_53", r.setting53},
              {"setting_22", r.setting22},
              {"block", r.block ? BlockJson(*r.block, r.block->key) : Json(nullptr)}};
}

}  // namespace

// There is one operator() per alternative, so std::visit fails to compile if UpdateObject gains a
// kind that has no builder here.
nlohmann::ordered_json ObjectToJson(const UpdateObject& object) {
  struct Visitor {
    Json operator()(const CImageFile& f) const { return ImageFileJson(f); }
    Json operator()(const CUpdatePackage& p) const { return PackageJson(p); }
    Json operator()(const CMonitorStateRecord& r) const { return StateRecordJson(r); }
  };
  return std::visit(Visitor{}, object);
}

}  // namespace lf::pnutool
