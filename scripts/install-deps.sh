#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, test, fuzz and benchmark.
# Idempotent: packages already present are skipped, so a second run is quick.
set -euo pipefail

packages=(
  # toolchain and build
  build-essential cmake ninja-build g++ clang libclang-rt-14-dev clang-format pkg-config
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
  # libraries
  nlohmann-json3-dev libcli11-dev libudev-dev libasound2-dev qt6-base-dev qt6-base-dev-tools
  # Qt's own texts (file dialog, standard buttons) in Japanese
  qt6-translations-l10n
  # Japanese glyphs for the dialogs
  fonts-noto-cjk
  # the Debian package and its checks
  help2man lintian desktop-file-utils appstream libxml2-utils shared-mime-info udev
  # the acceptance test: an X server, the session and accessibility buses, AT-SPI from Python
  xvfb xauth dbus at-spi2-core python3-pyatspi
  # the fleet test: a real ansible-playbook, over SSH to an sshd of its own, and the
  # collection's Python checked by flake8
  ansible-core openssh-server flake8
  # the sleep inhibitor's tests: logind and the screen saver mocked on private buses
  python3-dbusmock
  # the VM that runs the real-kernel HID tests
  qemu-system-x86 linux-image-amd64 busybox-static cpio xz-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
