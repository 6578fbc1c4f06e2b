#!/usr/bin/env bash
# Builds the Debian package lumaflash_<version>_amd64.deb into the repository's top folder:
# an optimised build for the /usr prefix with Debian's hardening flags, in build-package/, packed
# by CPack. Install it with: sudo apt-get install ./lumaflash_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=build-package
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DLF_MAN_PAGES=ON -DLF_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${launcher[@]}" \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j "$(nproc)" --target lf_install_contents
rm -f "$build"/package/lumaflash_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
rm -f lumaflash_*.deb
mv "$build"/package/lumaflash_*_amd64.deb .
ls lumaflash_*_amd64.deb
