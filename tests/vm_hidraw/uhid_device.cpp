/*
 * Serves a virtual HID device through /dev/uhid. Create opens the node, sends a UHID_CREATE2 event
 * carrying the descriptor and IDs, and then starts a thread running Serve. Serve answers each
 * GET_REPORT from the features_ table, and records each SET_REPORT and stores it as the next
 * answer for that report ID. The tables are guarded by mutex_, so a test thread can read and
 * change them while Serve runs. Destroy joins the thread before it sends UHID_DESTROY and closes
 * the node, so no reply is written after that.
 */
#include "tests/vm_hidraw/uhid_device.h"

#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lf::vmtest {

UhidDevice::~UhidDevice() {
  Destroy();
}

// Succeeds only when the whole event went out in one write; a short write counts as a failure.
bool UhidDevice::Write(const void* event, std::size_t size) {
  return ::write(fd_, event, size) == static_cast<ssize_t>(size);
}

bool UhidDevice::Create(const Bytes& descriptor, std::uint16_t vendor, std::uint16_t product,
                        std::uint16_t version) {
  fd_ = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
  // A descriptor longer than HID_MAX_DESCRIPTOR_SIZE would not fit in rd_data, so it is refused
  // before the copy below.
  if (fd_ < 0 || descriptor.size() > HID_MAX_DESCRIPTOR_SIZE) {
    return false;
  }
  uhid_event ev{};
  ev.type = UHID_CREATE2;
  std::strcpy(reinterpret_cast<char*>(ev.u.create2.name), "vmtest monitor");
  std::strcpy(reinterpret_cast<char*>(ev.u.create2.uniq), "VM000001");
  ev.u.create2.rd_size = static_cast<__u16>(descriptor.size());
  ev.u.create2.bus = 0x03;  // USB
  ev.u.create2.vendor = vendor;
  ev.u.create2.product = product;
  ev.u.create2.version = version;
  std::copy(descriptor.begin(), descriptor.end(), ev.u.create2.rd_data);
  if (!Write(&ev, sizeof ev)) {
    return false;
  }
  // The thread captures this, which is why copying is deleted; the destructor's Destroy joins it.
  server_ = std::thread([this] { Serve(); });
  return true;
}

void UhidDevice::Destroy() {
  if (fd_ < 0) {
    return;
  }
  // Serve checks stop_ once per pass, so with its 100 ms poll timeout the join waits about one
  // poll period.
  stop_ = true;
  if (server_.joinable()) {
    server_.join();
  }
  uhid_event ev{};
  ev.type = UHID_DESTROY;
  Write(&ev, sizeof ev);
  ::close(fd_);
  fd_ = -1;
}

bool UhidDevice::SendInput(const Bytes& report) {
  uhid_event ev{};
  ev.type = UHID_INPUT2;
  ev.u.input2.size = static_cast<__u16>(report.size());
  std::copy(report.begin(), report.end(), ev.u.input2.data);
  return Write(&ev, sizeof ev);
}

void UhidDevice::SetFeature(std::uint8_t id, Bytes answer) {
  std::lock_guard lock(mutex_);
  features_[id] = std::move(answer);
}

std::vector<Bytes> UhidDevice::SetRequests() {
  std::lock_guard lock(mutex_);
  return sets_;
}

std::vector<Bytes> UhidDevice::GetRequests() {
  std::lock_guard lock(mutex_);
  return gets_;
}

void UhidDevice::Serve() {
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    // The timeout lets the loop see stop_ even when no request arrives; timeouts and errors just
    // go round again.
    if (::poll(&p, 1, 100) <= 0) {
      continue;
    }
    uhid_event ev{};
    if (::read(fd_, &ev, sizeof ev) <= 0) {
      continue;
    }
    uhid_event reply{};
    if (ev.type == UHID_GET_REPORT) {
      std::lock_guard lock(mutex_);
      gets_.push_back({ev.u.get_report.rnum, ev.u.get_report.rtype});
      reply.type = UHID_GET_REPORT_REPLY;
      reply.u.get_report_reply.id = ev.u.get_report.id;
      const auto found = features_.find(ev.u.get_report.rnum);
      // An unknown report ID, or a request for a type other than feature, is answered with EIO.
      // The test's get of report 9 relies on this.
      if (found == features_.end() || ev.u.get_report.rtype != UHID_FEATURE_REPORT) {
        reply.u.get_report_reply.err = EIO;
      } else {
        reply.u.get_report_reply.size = static_cast<__u16>(found->second.size());
        std::copy(found->second.begin(), found->second.end(), reply.u.get_report_reply.data);
      }
      Write(&reply, sizeof reply);
    } else if (ev.type == UHID_SET_REPORT) {
      std::lock_guard lock(mutex_);
      Bytes data(ev.u.set_report.data, ev.u.set_report.data + ev.u.set_report.size);
      sets_.push_back(data);
      if (!data.empty()) {
        // The written bytes, ID first, become the answer to later gets of that ID, so a set
        // followed by a get reads back what was written. An empty set is recorded but stores
        // nothing.
        features_[data[0]] = data;
      }
      reply.type = UHID_SET_REPORT_REPLY;
      reply.u.set_report_reply.id = ev.u.set_report.id;
      reply.u.set_report_reply.err = 0;
      Write(&reply, sizeof reply);
    }
  }
}

}  // namespace lf::vmtest
