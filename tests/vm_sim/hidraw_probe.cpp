/*
 * Finds a hidraw node by vendor and product ID and moves raw HID reports through it with ioctls.
 * FindNode walks /sys/class/hidraw and opens each entry through OpenNode, which makes a character
 * node in /tmp from the sysfs major:minor pair when /dev has none. The first node whose
 * HIDIOCGRAWINFO IDs match stays open, and Hidraw owns that descriptor until a reopen or its
 * destructor. Descriptor, GetFeature and SetFeature need a successful OpenWhenPresent first.
 */
#include "tests/vm_sim/hidraw_probe.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace lf::vmtest {
namespace {

// Opens /dev/NAME, or a node made in /tmp from sysfs when no device manager made it.
int OpenNode(const std::string& name, std::string* node) {
  *node = "/dev/" + name;
  int fd = open(node->c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0) {
    return fd;
  }
  std::ifstream dev("/sys/class/hidraw/" + name + "/dev");
  unsigned major = 0;
  unsigned minor = 0;
  char colon = 0;
  // The sysfs dev file reads as major:minor, for example "241:0"; the colon is read into a char
  // and its value is not checked.
  if (!(dev >> major >> colon >> minor)) {
    return -1;
  }
  *node = "/tmp/" + name;
  // A node left from an earlier run would make mknod fail, so any old one is removed first.
  unlink(node->c_str());
  if (mknod(node->c_str(), S_IFCHR | 0600, makedev(major, minor)) != 0) {
    return -1;
  }
  return open(node->c_str(), O_RDWR | O_CLOEXEC);
}

// The first hidraw node with these IDs: its open descriptor, or -1.
int FindNode(std::uint16_t vendor, std::uint16_t product, std::string* node) {
  DIR* dir = opendir("/sys/class/hidraw");
  if (dir == nullptr) {
    return -1;
  }
  int found = -1;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.rfind("hidraw", 0) != 0) {
      continue;
    }
    int fd = OpenNode(name, node);
    hidraw_devinfo info{};
    // OpenNode rewrites node on every attempt, so after a miss it names the last node tried, not a
    // match.
    if (fd >= 0 && ioctl(fd, HIDIOCGRAWINFO, &info) == 0 &&
        static_cast<std::uint16_t>(info.vendor) == vendor &&
        static_cast<std::uint16_t>(info.product) == product) {
      found = fd;
      break;
    }
    if (fd >= 0) {
      close(fd);
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

Hidraw::~Hidraw() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

bool Hidraw::OpenWhenPresent(std::uint16_t vendor, std::uint16_t product, int timeoutMs) {
  // Drops any node already held, so a reopen after a mode switch does not keep the old descriptor;
  // fd_ stays -1 when nothing matches before the deadline.
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    fd_ = FindNode(vendor, product, &node_);
    if (fd_ >= 0) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool Hidraw::Absent(std::uint16_t vendor, std::uint16_t product) {
  std::string node;
  int fd = FindNode(vendor, product, &node);
  if (fd >= 0) {
    close(fd);
    return false;
  }
  return true;
}

std::vector<std::uint8_t> Hidraw::Descriptor() {
  int size = 0;
  // Asks for the size first and then fetches that many bytes; if either ioctl fails, the result is
  // empty.
  if (ioctl(fd_, HIDIOCGRDESCSIZE, &size) != 0) {
    return {};
  }
  hidraw_report_descriptor descriptor{};
  descriptor.size = static_cast<std::uint32_t>(size);
  if (ioctl(fd_, HIDIOCGRDESC, &descriptor) != 0) {
    return {};
  }
  return std::vector<std::uint8_t>(descriptor.value, descriptor.value + size);
}

int Hidraw::GetFeature(std::vector<std::uint8_t>& report) {
  // HIDIOCGFEATURE carries the buffer length in the request itself, so the caller sizes report to
  // the longest answer it expects.
  return ioctl(fd_, HIDIOCGFEATURE(report.size()), report.data());
}

int Hidraw::SetFeature(const std::vector<std::uint8_t>& report) {
  return ioctl(fd_, HIDIOCSFEATURE(report.size()), report.data());
}

}  // namespace lf::vmtest
