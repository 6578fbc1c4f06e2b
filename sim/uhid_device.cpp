/*
 * Presents one emulated interface to the kernel as a HID device. Create takes the transport's
 * attributes and report descriptor, opens /dev/uhid and sends UHID_CREATE2; the object then owns
 * both the descriptor and the transport. The caller runs ServeOne whenever Fd() is readable. Each
 * call reads one kernel event and answers feature-report get and set requests through the
 * transport. The destructor sends UHID_DESTROY and closes the descriptor.
 */
#include "sim/uhid_device.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/uhid.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace lf::sim {
namespace {

// The kernel's bus number for USB, so the device is presented as a USB device.
constexpr std::uint16_t kBusUsb = 0x03;

// The write is retried when a signal interrupts it. A partial write counts as failure, because the
// kernel takes whole events.
bool WriteEvent(int fd, const uhid_event& event) {
  ssize_t written;
  do {
    written = write(fd, &event, sizeof event);
  } while (written < 0 && errno == EINTR);
  return written == static_cast<ssize_t>(sizeof event);
}

// The text is cut to capacity - 1 bytes and always terminated, so capacity must be at least 1.
void CopyText(std::uint8_t* out, std::size_t capacity, const std::string& text) {
  std::size_t n = std::min(text.size(), capacity - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

}  // namespace

UhidDevice::UhidDevice(int fd, std::unique_ptr<hid::HidTransport> transport)
    : fd_(fd), transport_(std::move(transport)) {}

std::unique_ptr<UhidDevice> UhidDevice::Create(std::unique_ptr<hid::HidTransport> transport,
                                               const std::string& name, const std::string& phys,
                                               const std::string& uniq, std::string* error) {
  hid::HidAttributes attributes;
  std::vector<std::uint8_t> descriptor;
  // rd_data is a fixed array of HID_MAX_DESCRIPTOR_SIZE bytes, so a larger descriptor cannot be
  // sent.
  if (transport == nullptr || transport->GetAttributes(&attributes) != hid::TransferResult::kOk ||
      transport->GetReportDescriptor(&descriptor) != hid::TransferResult::kOk ||
      descriptor.size() > HID_MAX_DESCRIPTOR_SIZE) {
    *error = "the interface left before it could be served";
    return nullptr;
  }
  int fd = open("/dev/uhid", O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    *error = std::string("cannot open /dev/uhid: ") + std::strerror(errno);
    return nullptr;
  }
  // The event is zeroed so that every field of the create request not set below is zero.
  auto event = std::make_unique<uhid_event>();
  std::memset(event.get(), 0, sizeof *event);
  event->type = UHID_CREATE2;
  uhid_create2_req& create = event->u.create2;
  CopyText(create.name, sizeof create.name, name);
  CopyText(create.phys, sizeof create.phys, phys);
  CopyText(create.uniq, sizeof create.uniq, uniq);
  // The descriptor was checked against HID_MAX_DESCRIPTOR_SIZE above, so its size fits in 16 bits.
  create.rd_size = static_cast<std::uint16_t>(descriptor.size());
  create.bus = kBusUsb;
  create.vendor = attributes.vendorId;
  create.product = attributes.productId;
  create.version = attributes.versionNumber;
  std::memcpy(create.rd_data, descriptor.data(), descriptor.size());
  if (!WriteEvent(fd, *event)) {
    *error = std::string("UHID_CREATE2 failed: ") + std::strerror(errno);
    // No object owns the descriptor yet, so it is closed here on failure.
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<UhidDevice>(new UhidDevice(fd, std::move(transport)));
}

UhidDevice::~UhidDevice() {
  auto event = std::make_unique<uhid_event>();
  std::memset(event.get(), 0, sizeof *event);
  event->type = UHID_DESTROY;
  // The result is ignored because a destructor has no way to report it. Closing follows in any
  // case.
  WriteEvent(fd_, *event);
  close(fd_);
}

bool UhidDevice::ServeOne() {
  auto request = std::make_unique<uhid_event>();
  std::memset(request.get(), 0, sizeof *request);
  ssize_t got = read(fd_, request.get(), sizeof *request);
  if (got < 0) {
    // An interrupted read, or no event ready, still counts as success so the caller keeps serving.
    // Any other read error returns false.
    return errno == EINTR || errno == EAGAIN;
  }
  auto reply = std::make_unique<uhid_event>();
  std::memset(reply.get(), 0, sizeof *reply);
  // The reply carries the request's id so the kernel can match it to the caller that is waiting.
  if (request->type == UHID_GET_REPORT) {
    const uhid_get_report_req& get = request->u.get_report;
    reply->type = UHID_GET_REPORT_REPLY;
    reply->u.get_report_reply.id = get.id;
    std::vector<std::uint8_t> report(UHID_DATA_MAX, 0);
    // The buffer starts with the report number. GetFeature sets received to the number of bytes it
    // filled.
    report[0] = get.rnum;
    std::size_t received = 0;
    // Only feature reports go to the transport; input and output report requests get EIO.
    bool ok = get.rtype == UHID_FEATURE_REPORT &&
              transport_->GetFeature(report, &received) == hid::TransferResult::kOk;
    reply->u.get_report_reply.err = ok ? 0 : EIO;
    reply->u.get_report_reply.size = static_cast<std::uint16_t>(ok ? received : 0);
    // A failed request sends zero bytes of data.
    std::memcpy(reply->u.get_report_reply.data, report.data(), ok ? received : 0);
    return WriteEvent(fd_, *reply);
  }
  if (request->type == UHID_SET_REPORT) {
    const uhid_set_report_req& set = request->u.set_report;
    // The kernel-given size is capped at the data array's length.
    std::size_t size = std::min<std::size_t>(set.size, UHID_DATA_MAX);
    std::vector<std::uint8_t> report(set.data, set.data + size);
    // An empty report is refused, since it has no report-number byte.
    bool ok = set.rtype == UHID_FEATURE_REPORT && !report.empty() &&
              transport_->SetFeature(report) == hid::TransferResult::kOk;
    reply->type = UHID_SET_REPORT_REPLY;
    reply->u.set_report_reply.id = set.id;
    reply->u.set_report_reply.err = ok ? 0 : EIO;
    return WriteEvent(fd_, *reply);
  }
  // Event types not listed here are also read and dropped.
  return true;  // start, stop, open, close and output reports need no answer
}

}  // namespace lf::sim
