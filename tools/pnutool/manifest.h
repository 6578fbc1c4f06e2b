// The JSON manifest from which `pnutool pack` builds an update file.
//
// A package (kind 16 with one block, 32 with more):
//   {"model": "KT301A", "target_version": "000010000200003",
//    "blocks": [{"key": "000010000000000",
//                "sub_images": [{"id": 1, "duration": 30, "start": "0x0", "end": "0xFFF",
//                                "payload": "main.bin"}]}]}
// A single-image file:
//   {"model": "KT301A", "text": "V1.00",
//    "sub_image": {"id": 2, "duration": 5, "start": 0, "end": 511, "payload": "loader.bin"}}
// Numbers are JSON integers or texts in hexadecimal beginning with "0x". Payload paths are
// relative to the manifest's folder and must stay inside it.
#pragma once

#include <filesystem>
#include <string>

#include "base/result_codes.h"
#include "updatefile/update_object.h"

namespace lf::pnutool {

// kErrCannotOpen when the manifest or a payload cannot be read; kErrInvalid when the
// manifest is not valid JSON or describes no valid update file. `error` says what is wrong.
ResultCode ReadManifest(const std::filesystem::path& manifest, UpdateObject* object,
                        std::string* error);

}  // namespace lf::pnutool
