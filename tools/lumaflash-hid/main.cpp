// lumaflash-hid: what the HID layer sees.
//   lumaflash-hid list [--json]                     every HID interface on the bus
//   lumaflash-hid caps FILE|- [--collection N] [--json]
//                                                   capabilities of a raw report descriptor
//   lumaflash-hid caps --device PATH [--json]       capabilities of a live interface
// Failures print the result code and a reason on stderr and exit with 1.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "base/result_codes.h"
#include "build_settings.h"
#include "platform/hid/descriptor_parser.h"
#include "platform/hid/hid_bus.h"
#include "platform/hid/hid_transfer.h"
#include "tools/lumaflash-hid/caps_report.h"

namespace {

using lf::ResultCode;

struct Options {
  std::string command;
  std::string file;
  std::string device;
  int collection = 0;
  bool json = false;
};

int Fail(ResultCode code, const std::string& reason) {
  char text[11];
  lf::FormatResultCode(code, text);
  std::cerr << "lumaflash-hid: " << text << " " << lf::DescribeResult(code) << ": " << reason
            << "\n";
  return 1;
}

void PrintUsage() {
  std::cerr << "usage: lumaflash-hid list [--json]\n"
               "       lumaflash-hid caps FILE|- [--collection N] [--json]\n"
               "       lumaflash-hid caps --device PATH [--json]\n";
}

bool ParseOptions(int argc, char** argv, Options* options) {
  if (argc < 2) {
    return false;
  }
  options->command = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--json") {
      options->json = true;
    } else if (arg == "--device" && i + 1 < argc) {
      options->device = argv[++i];
    } else if (arg == "--collection" && i + 1 < argc) {
      try {
        options->collection = std::stoi(argv[++i]);
      } catch (const std::exception&) {
        return false;
      }
    } else if (options->file.empty() && (arg == "-" || arg.rfind("--", 0) != 0)) {
      options->file = arg;
    } else {
      return false;
    }
  }
  if (options->command == "list") {
    return options->file.empty() && options->device.empty();
  }
  return options->command == "caps" && options->file.empty() != options->device.empty() &&
         options->collection >= 0;
}

// Reads at most one byte more than the parser accepts, so that an oversized file is refused
// rather than cut.
bool ReadDescriptor(const std::string& file, std::vector<std::uint8_t>* bytes) {
  std::ifstream stream;
  std::istream* in = &std::cin;
  if (file != "-") {
    stream.open(file, std::ios::binary);
    if (!stream) {
      return false;
    }
    in = &stream;
  }
  char c = 0;
  while (bytes->size() <= lf::hid::kMaxDescriptorBytes && in->get(c)) {
    bytes->push_back(static_cast<std::uint8_t>(c));
  }
  return !in->bad();
}

int PrintCaps(const std::vector<std::uint8_t>& descriptor, int collection, bool json) {
  lf::hid::HidPreparsedData data;
  const lf::hid::ParseResult result = lf::hid::ParseReportDescriptor(descriptor, collection, &data);
  if (!result.ok()) {
    return Fail(lf::kErrInvalid, std::string(lf::hid::DescribeParseError(result.error)) +
                                     " (at byte " + std::to_string(result.offset) + ")");
  }
  if (json) {
    std::cout << lf::hid::CapsToJson(data).dump(2) << "\n";
  } else {
    std::cout << lf::hid::CapsToText(data);
  }
  return 0;
}

int CapsCommand(const Options& options) {
  std::vector<std::uint8_t> descriptor;
  if (!options.device.empty()) {
    auto transport = lf::hid::GetHidBus().Open(options.device);
    if (transport == nullptr) {
      return Fail(lf::kErrCannotOpen, "cannot open " + options.device);
    }
    if (transport->GetReportDescriptor(&descriptor) != lf::hid::TransferResult::kOk) {
      return Fail(lf::kErrFailed, "cannot read the report descriptor of " + options.device);
    }
    return PrintCaps(descriptor, transport->TopLevelCollection(), options.json);
  }
  if (!ReadDescriptor(options.file, &descriptor)) {
    return Fail(lf::kErrCannotOpen, "cannot read " + options.file);
  }
  return PrintCaps(descriptor, options.collection, options.json);
}

bool IsMakerVendor(std::uint16_t vendorId) {
  for (std::uint16_t id : lf::kMakerVendorIds) {
    if (id == vendorId) {
      return true;
    }
  }
  return false;
}

nlohmann::json DescribeInterface(const std::string& path) {
  nlohmann::json row = {{"path", path}, {"opened", false}};
  auto transport = lf::hid::GetHidBus().Open(path);
  lf::hid::HidAttributes attributes;
  if (transport == nullptr ||
      lf::hid::GetAttributes(*transport, &attributes) != lf::hid::TransferResult::kOk) {
    return row;
  }
  row["opened"] = true;
  row["vendor_id"] = attributes.vendorId;
  row["product_id"] = attributes.productId;
  row["version_number"] = attributes.versionNumber;
  row["maker_device"] = IsMakerVendor(attributes.vendorId);
  lf::hid::HidPreparsedData data;
  const lf::hid::ParseResult parsed = lf::hid::GetPreparsedData(*transport, &data);
  row["usage_page"] = data.usagePage;
  row["usage"] = data.usage;
  if (!parsed.ok()) {
    row["descriptor_error"] = std::string(lf::hid::DescribeParseError(parsed.error));
  }
  return row;
}

void PrintInterfaceText(const nlohmann::json& row) {
  const std::string path = row["path"];
  if (!row["opened"].get<bool>()) {
    std::printf("%-24s (cannot be opened)\n", path.c_str());
    return;
  }
  std::printf("%-24s VID_%04X&PID_%04X  version %5u  usage 0x%04X:0x%04X  %s%s\n", path.c_str(),
              row["vendor_id"].get<unsigned>(), row["product_id"].get<unsigned>(),
              row["version_number"].get<unsigned>(), row["usage_page"].get<unsigned>(),
              row["usage"].get<unsigned>(),
              row["maker_device"].get<bool>() ? "maker device" : "other device",
              row.contains("descriptor_error") ? "  (descriptor refused)" : "");
}

int ListCommand(const Options& options) {
  nlohmann::json rows = nlohmann::json::array();
  for (const std::string& path : lf::hid::GetHidBus().ListInterfaces()) {
    rows.push_back(DescribeInterface(path));
  }
  if (options.json) {
    std::cout << rows.dump(2) << "\n";
    return 0;
  }
  if (rows.empty()) {
    std::printf("no HID interfaces\n");
  }
  for (const nlohmann::json& row : rows) {
    PrintInterfaceText(row);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    PrintUsage();
    return Fail(lf::kErrInvalid, "bad command line");
  }
  return options.command == "list" ? ListCommand(options) : CapsCommand(options);
}
