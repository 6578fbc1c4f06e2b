// lumaflash-hid: what the HID layer sees.
//   lumaflash-hid list [--json]                     every HID interface on the bus
//   lumaflash-hid caps FILE|- [--collection N] [--json]
//                                                   capabilities of a raw report descriptor
//   lumaflash-hid caps --device PATH [--json]       capabilities of a live interface
//   lumaflash-hid record [--device PATH | --emulated[=STATE_FILE]] [--anonymize] [-o FILE]
//                                                   a recording of the monitor, read-only
// Exit status: 0 done, 1 a failure (its result code and reason on standard error), 2 a
// usage error (naming the option).
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result_codes.h"
#include "build_settings.h"
#include "platform/hid/descriptor_parser.h"
#include "platform/hid/hid_bus.h"
#include "platform/hid/hid_transfer.h"
#include "text/terminal_text.h"
#include "tools/lumaflash-hid/caps_report.h"
#include "tools/lumaflash-hid/record_command.h"

namespace {

using lf::ResultCode;

// The parsed command line. command is set after parsing from the subcommand that matched; file and
// collection serve caps on a descriptor, device serves caps on a live interface, and record holds
// what the record subcommand takes.
struct Options {
  std::string command;
  std::string file;
  std::string device;
  int collection = 0;
  bool json = false;
  lf::hid_tool::RecordOptions record;
};

// These are the values main returns and that kExitStatuses explains in the help footer.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kExitStatuses =
    "Exit status:\n"
    "  0  done\n"
    "  1  a failure: its result code and reason on standard error\n"
    "  2  the command line is wrong (the message names the option)\n";

// Writes one line on standard error: "lumaflash-hid: ", the formatted code, its description and
// the reason. It returns the failure status, so callers can return its result directly.
int Fail(ResultCode code, const std::string& reason) {
  char text[11];
  lf::FormatResultCode(code, text);
  std::cerr << "lumaflash-hid: " << text << " " << lf::DescribeResult(code) << ": " << reason
            << "\n";
  return kExitFailed;
}

// A top-level collection number: decimal digits only ("0x1", "1x", "-1" and "" are refused).
std::string CheckCollection(std::string& text) {
  // Allowing at most four digits keeps the later std::stoi in range. An empty return tells CLI11
  // the value passes; any other text is the error it shows.
  if (text.empty() || text.size() > 4 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return "a collection is a decimal number from 0 to 9999, not \"" + text + "\"";
  }
  return {};
}

// The read-only recording of the connected monitor (or the emulated one).
CLI::App* AddRecordCommand(CLI::App& app, lf::hid_tool::RecordOptions* options) {
  CLI::App* record = app.add_subcommand(
      "record",
      "a recording of the monitor (its interfaces, descriptors and the answers to the reads "
      "an update makes before it changes anything); it changes nothing on the monitor");
  CLI::Option* device =
      record->add_option("--device", options->device, "record only this interface (a path)");
  // The {} lets the flag stand bare or take =STATE_FILE. When it stands bare, stateFile can stay
  // empty, so ParseOptions takes the flag's presence from its count instead.
  CLI::Option* emulated = record
                              ->add_flag("--emulated{}", options->stateFile,
                                         "record the built-in emulated monitor (its state kept "
                                         "in STATE_FILE, which stays unchanged)")
                              ->type_name("[=STATE_FILE]");
  // A recording has one source, either a chosen interface or the emulated monitor, never both on
  // one command line.
  device->excludes(emulated);
  record->add_flag("--anonymize", options->anonymize,
                   "replace the serial number everywhere by a stand-in, for a public bug report");
  record->add_option("-o,--output", options->output, "write to FILE (default: standard output)")
      ->type_name("FILE");
  return record;
}

// nullopt to run with options; else the exit status after the help or a usage error.
std::optional<int> ParseOptions(int argc, char** argv, Options* options) {
  CLI::App app{"What the HID layer sees: HID interfaces and report descriptor capabilities.",
               "lumaflash-hid"};
  app.footer(kExitStatuses);
  app.require_subcommand(1);
  CLI::App* list = app.add_subcommand("list", "every HID interface on the bus");
  list->add_flag("--json", options->json, "print a JSON array");
  CLI::App* caps = app.add_subcommand(
      "caps",
      "capabilities of a raw report descriptor (FILE, - for standard input) or of a live "
      "interface (--device)");
  // Kept as text so that CheckCollection sees the raw argument; it is turned into a number only
  // after parsing succeeds.
  std::string collection;
  CLI::Option* file = caps->add_option("FILE", options->file, "the descriptor file, or -");
  CLI::Option* device = caps->add_option("--device", options->device, "a live interface path");
  CLI::Option* collectionOption =
      caps->add_option("--collection", collection, "the top-level collection of FILE (default 0)")
          ->check(CLI::Validator(CheckCollection, "N"));
  caps->add_flag("--json", options->json, "print JSON");
  // FILE and --device exclude each other, and --collection only goes with FILE, so a live
  // interface is never given a collection.
  device->excludes(file);
  collectionOption->excludes(device);
  CLI::App* record = AddRecordCommand(app, &options->record);
  try {
    // A first argument that is neither an option nor a known subcommand is refused here, with the
    // list of commands, as a usage error.
    if (argc > 1 && argv[1][0] != '-' && std::string_view(argv[1]) != "list" &&
        std::string_view(argv[1]) != "caps" && std::string_view(argv[1]) != "record") {
      throw CLI::ExtrasError(std::string("unknown command ") + argv[1] + " (list, caps or record)",
                             CLI::ExitCodes::ExtrasError);
    }
    app.parse(argc, argv);
    // caps needs one of two options, neither required on its own, so the pair is checked here
    // after parsing.
    if (caps->parsed() && options->file.empty() && options->device.empty()) {
      throw CLI::RequiredError("caps needs FILE (or -) or --device");
    }
  } catch (const CLI::CallForHelp& help) {
    // --help lands here; app.exit prints it and gives 0, which becomes the success status.
    return app.exit(help, std::cout, std::cerr) == 0 ? kExitOk : kExitUsage;
  } catch (const CLI::ParseError& error) {
    std::cerr << "lumaflash-hid: " << error.what() << "\n"
              << "Run with --help for more information.\n";
    return kExitUsage;
  }
  options->command = list->parsed() ? "list" : record->parsed() ? "record" : "caps";
  options->record.emulated = record->get_option("--emulated")->count() > 0;
  // CheckCollection lets only one to four digits through, so std::stoi gets a value from 0 to
  // 9999.
  options->collection = collection.empty() ? 0 : std::stoi(collection);
  return std::nullopt;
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
  // The size check runs before each read, so at most kMaxDescriptorBytes + 1 bytes are kept; an
  // empty file gives an empty vector and true.
  while (bytes->size() <= lf::hid::kMaxDescriptorBytes && in->get(c)) {
    bytes->push_back(static_cast<std::uint8_t>(c));
  }
  // Reaching the end of input sets eof and fail but not bad, so only a read error counts as a
  // failure.
  return !in->bad();
}

int PrintCaps(const std::vector<std::uint8_t>& descriptor, int collection, bool json) {
  lf::hid::HidPreparsedData data;
  const lf::hid::ParseResult result = lf::hid::ParseReportDescriptor(descriptor, collection, &data);
  // A parse error is reported as invalid input, with its description and the byte offset where
  // parsing stopped.
  if (!result.ok()) {
    return Fail(lf::kErrInvalid, std::string(lf::hid::DescribeParseError(result.error)) +
                                     " (at byte " + std::to_string(result.offset) + ")");
  }
  if (json) {
    std::cout << lf::hid::CapsToJson(data).dump(2) << "\n";
  } else {
    std::cout << lf::hid::CapsToText(data);
  }
  return kExitOk;
}

int CapsCommand(const Options& options) {
  std::vector<std::uint8_t> descriptor;
  // With --device, the descriptor and the collection both come from the opened interface, not from
  // FILE or --collection.
  if (!options.device.empty()) {
    auto transport = lf::hid::GetHidBus().Open(options.device);
    if (transport == nullptr) {
      // The path comes from the command line and may hold control characters, so it is escaped
      // before it reaches the terminal.
      return Fail(lf::kErrCannotOpen, "cannot open " + lf::EscapeControls(options.device));
    }
    if (transport->GetReportDescriptor(&descriptor) != lf::hid::TransferResult::kOk) {
      return Fail(lf::kErrFailed,
                  "cannot read the report descriptor of " + lf::EscapeControls(options.device));
    }
    return PrintCaps(descriptor, transport->TopLevelCollection(), options.json);
  }
  if (!ReadDescriptor(options.file, &descriptor)) {
    return Fail(lf::kErrCannotOpen, "cannot read " + lf::EscapeControls(options.file));
  }
  return PrintCaps(descriptor, options.collection, options.json);
}

bool IsMakerVendor(std::uint16_t vendorId) {
  // A linear scan of the maker's vendor IDs; a device counts as the maker's by vendor ID alone,
  // whatever its product ID.
  for (std::uint16_t id : lf::kMakerVendorIds) {
    if (id == vendorId) {
      return true;
    }
  }
  return false;
}

// Where the user may not open an interface's node: the udev rule grants access to the
// maker's devices.
constexpr const char* kUdevRuleHint =
    "the udev rule 70-lumaflash.rules gives the user at the seat access to the maker's devices "
    "(README, \"HID interfaces on Linux\")";

nlohmann::json DescribeInterface(const std::string& path,
                                 const std::vector<lf::hid::RefusedInterface>& refused) {
  nlohmann::json row = {{"path", path}, {"opened", false}};
  auto transport = lf::hid::GetHidBus().Open(path);
  lf::hid::HidAttributes attributes;
  if (transport == nullptr ||
      lf::hid::GetAttributes(*transport, &attributes) != lf::hid::TransferResult::kOk) {
    // The refused list explains why an interface would not open; if a path appears more than once,
    // the last entry's text is kept.
    for (const lf::hid::RefusedInterface& interface : refused) {
      if (interface.path == path) {
        row["interface"] = interface.interfaceText;
        row["refused"] = interface.reason;
      }
    }
    return row;
  }
  row["opened"] = true;
  row["vendor_id"] = attributes.vendorId;
  row["product_id"] = attributes.productId;
  row["version_number"] = attributes.versionNumber;
  row["maker_device"] = IsMakerVendor(attributes.vendorId);
  lf::hid::HidPreparsedData data;
  const lf::hid::ParseResult parsed = lf::hid::GetPreparsedData(*transport, &data);
  // usage_page and usage are written even when parsing failed, from whatever data holds, and
  // descriptor_error then gives the reason.
  row["usage_page"] = data.usagePage;
  row["usage"] = data.usage;
  if (!parsed.ok()) {
    row["descriptor_error"] = std::string(lf::hid::DescribeParseError(parsed.error));
  }
  return row;
}

void PrintInterfaceText(const nlohmann::json& row) {
  const std::string path = row["path"];
  // A refused interface is printed with its reason and the udev hint; one that failed without a
  // listed reason only says it cannot be opened.
  if (row.contains("refused")) {
    const std::string interface = row["interface"];
    const std::string reason = row["refused"];
    std::printf("%-24s %s  (cannot be opened by this user: %s; %s)\n", path.c_str(),
                interface.c_str(), reason.c_str(), kUdevRuleHint);
    return;
  }
  if (!row["opened"].get<bool>()) {
    std::printf("%-24s (cannot be opened)\n", lf::EscapeControls(path).c_str());
    return;
  }
  // IDs print as four hex digits, as in VID_1234&PID_0001; an interface whose descriptor was
  // refused is marked after the device kind.
  std::printf("%-24s VID_%04X&PID_%04X  version %5u  usage 0x%04X:0x%04X  %s%s\n",
              lf::EscapeControls(path).c_str(), row["vendor_id"].get<unsigned>(),
              row["product_id"].get<unsigned>(), row["version_number"].get<unsigned>(),
              row["usage_page"].get<unsigned>(), row["usage"].get<unsigned>(),
              row["maker_device"].get<bool>() ? "maker device" : "other device",
              row.contains("descriptor_error") ? "  (descriptor refused)" : "");
}

int ListCommand(const Options& options) {
  nlohmann::json rows = nlohmann::json::array();
  const std::vector<lf::hid::RefusedInterface> refused = lf::hid::GetHidBus().RefusedInterfaces();
  for (const std::string& path : lf::hid::GetHidBus().ListInterfaces()) {
    rows.push_back(DescribeInterface(path, refused));
  }
  if (options.json) {
    // The replace handler writes invalid UTF-8 in a string as U+FFFD instead of letting dump
    // throw.
    std::cout << rows.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return kExitOk;
  }
  // An empty bus still prints a line in text, while JSON prints an empty array.
  if (rows.empty()) {
    std::printf("no HID interfaces\n");
  }
  for (const nlohmann::json& row : rows) {
    PrintInterfaceText(row);
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  // With SIGPIPE ignored, output to a closed pipe, such as one into head, fails as a write error
  // instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  Options options;
  if (const auto status = ParseOptions(argc, argv, &options)) {
    return *status;
  }
  if (options.command == "record") {
    return lf::hid_tool::RecordCommand(options.record);
  }
  return options.command == "list" ? ListCommand(options) : CapsCommand(options);
}
