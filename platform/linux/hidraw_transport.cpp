/*
 * Opens one hidraw node for one top-level collection and carries HID exchanges over it with hidraw
 * ioctls, poll and read. Open checks that the node is a hidraw character device, opens it
 * non-blocking and confirms that the opened descriptor is the same device. It then reads the
 * report descriptor and, where the parser accepts it, checks the collection index and learns
 * whether reports are numbered. That flag decides whether ReadInput puts a zero ID byte in front
 * of each report. Every failed system call goes through Failure, which notes it and maps ENODEV
 * and ESHUTDOWN to kNotConnected.
 */
#include "platform/linux/hidraw_transport.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>

#include "platform/hid/descriptor_parser.h"
#include "platform/hid/transport_failure.h"
#include "platform/linux/usb_version.h"

namespace lf::hid {
namespace {

// hidraw gives vendor and product IDs as signed 16-bit values. The conversion keeps the bit
// pattern, so -1 becomes 0xFFFF.
std::uint16_t Id16(__s16 id) {
  return static_cast<std::uint16_t>(id);
}

unsigned long FeatureRequest(bool set, std::size_t length) {
  // The feature request numbers encode the buffer length, so each call needs the request built for
  // its own size.
  return set ? static_cast<unsigned long>(HIDIOCSFEATURE(length))
             : static_cast<unsigned long>(HIDIOCGFEATURE(length));
}

// Only hidraw nodes are opened: opening some other device can have effects of its own.
bool IsHidrawDevice(dev_t device) {
  // For device 240:3 this reads the symlink /sys/dev/char/240:3/subsystem, whose target's last
  // component is hidraw for a hidraw node.
  const std::string subsystem = "/sys/dev/char/" + std::to_string(major(device)) + ":" +
                                std::to_string(minor(device)) + "/subsystem";
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink(subsystem, error);
  return !error && target.filename() == "hidraw";
}

}  // namespace

std::unique_ptr<HidrawTransport> HidrawTransport::Open(const std::string& node, int collection) {
  struct stat st {};
  // These checks run before any open, so a negative collection or a node that is not a hidraw
  // character device is never opened.
  if (collection < 0 || ::stat(node.c_str(), &st) != 0 || !S_ISCHR(st.st_mode) ||
      !IsHidrawDevice(st.st_rdev)) {
    return nullptr;
  }
  // Non-blocking means a read with nothing queued returns EAGAIN, which ReadInput reports as a
  // timeout, instead of hanging.
  const int fd = ::open(node.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    NoteTransportFailure(node, errno);
    return nullptr;
  }
  // The descriptor is wrapped at once, so every early return below closes it through the
  // destructor.
  std::unique_ptr<HidrawTransport> transport(new HidrawTransport(fd, collection, node));
  struct stat opened {};
  // Comparing the device number of the checked path with that of the open descriptor catches a
  // node that was swapped in between.
  if (::fstat(fd, &opened) != 0 || opened.st_rdev != st.st_rdev) {
    return nullptr;  // the node changed between the check and the open
  }
  std::vector<std::uint8_t> descriptor;
  if (transport->GetReportDescriptor(&descriptor) != TransferResult::kOk) {
    return nullptr;
  }
  // A descriptor the parser refuses still opens, so that tools can say why it is refused.
  int count = 0;
  const bool parsed = CountTopLevelCollections(descriptor, &count).ok();
  // Collections are zero-based, so with a count of 2 only 0 and 1 are accepted.
  if (parsed && collection >= count) {
    return nullptr;
  }
  if (parsed) {
    HidPreparsedData data;
    ParseReportDescriptor(descriptor, collection, &data);
    // When the parser refuses the descriptor, numbered_ stays false and every input report gets a
    // leading zero byte.
    transport->numbered_ = data.usesReportIds;
  }
  hidraw_devinfo info{};
  if (::ioctl(fd, HIDIOCGRAWINFO, &info) == 0 && info.bustype == BUS_USB) {
    // Only USB devices get a version number here; on other buses it stays 0.
    transport->versionNumber_ = UsbVersionOfCharDevice(fd);
  }
  return transport;
}

HidrawTransport::~HidrawTransport() {
  ::close(fd_);
}

TransferResult HidrawTransport::Failure(int error) const {
  NoteTransportFailure(node_, error);
  // ENODEV and ESHUTDOWN mean the device has gone. Every other errno is an ordinary failure.
  if (error == ENODEV || error == ESHUTDOWN) {
    return TransferResult::kNotConnected;
  }
  return TransferResult::kFailed;
}

TransferResult HidrawTransport::GetAttributes(HidAttributes* attributes) {
  hidraw_devinfo info{};
  if (::ioctl(fd_, HIDIOCGRAWINFO, &info) != 0) {
    return Failure(errno);
  }
  attributes->vendorId = Id16(info.vendor);
  attributes->productId = Id16(info.product);
  attributes->versionNumber = versionNumber_;
  return TransferResult::kOk;
}

TransferResult HidrawTransport::GetReportDescriptor(std::vector<std::uint8_t>* descriptor) {
  descriptor->clear();
  int size = 0;
  if (::ioctl(fd_, HIDIOCGRDESCSIZE, &size) != 0) {
    return Failure(errno);
  }
  // The size is bounded before use because the raw structure holds at most HID_MAX_DESCRIPTOR_SIZE
  // bytes.
  if (size < 0 || size > HID_MAX_DESCRIPTOR_SIZE) {
    return TransferResult::kFailed;
  }
  hidraw_report_descriptor raw{};
  raw.size = static_cast<__u32>(size);
  if (::ioctl(fd_, HIDIOCGRDESC, &raw) != 0) {
    return Failure(errno);
  }
  descriptor->assign(raw.value, raw.value + size);
  return TransferResult::kOk;
}

TransferResult HidrawTransport::GetStrings(std::string* product, std::string* serial) {
  char text[256] = {};
  // Asking for one byte less than the buffer leaves the last byte zero, so the text is always
  // terminated.
  if (::ioctl(fd_, HIDIOCGRAWNAME(sizeof text - 1), text) < 0) {
    return Failure(errno);
  }
  *product = text;
  // Clearing the buffer keeps the tail of a longer product name from showing after a shorter
  // serial.
  std::fill(std::begin(text), std::end(text), '\0');
  // Kernels before 5.5 know no serial request; the product name alone is still an answer.
  serial->clear();
  if (::ioctl(fd_, HIDIOCGRAWUNIQ(sizeof text - 1), text) >= 0) {
    *serial = text;
  }
  return TransferResult::kOk;
}

TransferResult HidrawTransport::GetFeature(std::span<std::uint8_t> report, std::size_t* received) {
  *received = 0;
  if (report.empty()) {
    return TransferResult::kFailed;
  }
  // As hidraw requires, the first byte of report selects the report ID, and n is the number of
  // bytes the kernel filled.
  const int n = ::ioctl(fd_, FeatureRequest(false, report.size()), report.data());
  if (n < 0) {
    return Failure(errno);
  }
  *received = static_cast<std::size_t>(n);
  return TransferResult::kOk;
}

TransferResult HidrawTransport::SetFeature(std::span<const std::uint8_t> report) {
  if (report.empty()) {
    return TransferResult::kFailed;
  }
  const int n = ::ioctl(fd_, FeatureRequest(true, report.size()), report.data());
  if (n < 0) {
    return Failure(errno);
  }
  // A set that moves fewer bytes than the report holds counts as a failure.
  return static_cast<std::size_t>(n) == report.size() ? TransferResult::kOk
                                                      : TransferResult::kFailed;
}

// hidraw hands numbered reports over with their ID byte and unnumbered ones without any;
// the transport puts a 0 byte in front of the latter so that every report has the same
// layout.
TransferResult HidrawTransport::ReadInput(std::span<std::uint8_t> report, int timeoutMs,
                                          std::size_t* received) {
  *received = 0;
  const std::size_t offset = numbered_ ? 0 : 1;
  // There must be room for at least one data byte after the offset, so an unnumbered device given
  // a 1-byte buffer fails.
  if (report.size() <= offset) {
    return TransferResult::kFailed;
  }
  pollfd p{fd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, timeoutMs);
  if (ready == 0) {
    return TransferResult::kTimeout;
  }
  if (ready < 0) {
    // An interrupted poll is reported as a timeout, so the caller simply tries again.
    return errno == EINTR ? TransferResult::kTimeout : TransferResult::kFailed;
  }
  if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    return TransferResult::kNotConnected;
  }
  const ssize_t n = ::read(fd_, report.data() + offset, report.size() - offset);
  if (n < 0) {
    if (errno == EAGAIN || errno == EINTR) {
      return TransferResult::kTimeout;
    }
    // A node whose device has gone answers reads with EIO and ioctls with ENODEV.
    const int readError = errno;
    hidraw_devinfo info{};
    // EIO alone does not say that the device is gone. A follow-up info ioctl that fails reports
    // its own errno (ENODEV for a vanished device); otherwise the EIO is reported.
    if (readError == EIO && ::ioctl(fd_, HIDIOCGRAWINFO, &info) != 0) {
      return Failure(errno);
    }
    return Failure(readError);
  }
  if (offset == 1) {
    report[0] = 0;
  }
  *received = static_cast<std::size_t>(n) + offset;
  return TransferResult::kOk;
}

}  // namespace lf::hid
