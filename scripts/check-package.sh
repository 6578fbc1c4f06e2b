#!/usr/bin/env bash
# Builds the Debian package and checks it the way a user meets it: lintian, the desktop
# entry, the AppStream metainfo and the udev rule; then, as root on a disposable machine,
# installs it, runs the installed programs from PATH on the emulated monitor, purges it and
# checks that nothing of ours is left outside the user's state folder.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
fail() { echo "check-package: $*" >&2; exit 1; }

scripts/package.sh
deb="$(ls lumaflash_*_amd64.deb)"

echo "-- lintian"
# Errors fail the run; the warnings we keep are listed with their reasons in the README.
lintian --fail-on error --tag-display-limit 0 "$deb"

echo "-- the files the package installs"
contents="$(mktemp -d)"
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$deb" "$contents"
desktop-file-validate "$contents"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$contents"/usr/share/metainfo/*.metainfo.xml
xmllint --noout "$contents"/usr/share/mime/packages/lumaflash.xml
rule="$contents/usr/lib/udev/rules.d/70-lumaflash.rules"
if udevadm verify --help >/dev/null 2>&1; then
  udevadm verify "$rule"
else
  # udev before 253 has no verify: the rule's coverage is the test udev_rule_test, and
  # after the install below udev itself parses it.
  echo "udevadm verify not available (udev $(udevadm --version))"
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "check-package: not root, the install check is left out"
  exit 0
fi

echo "-- install"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "./$deb" >/dev/null
installed="$(dpkg-query -L lumaflash)"

# udev reads every rules file when it tests a device; a line it cannot parse is logged
# with the file's name.
parse_log="$(udevadm test /devices/virtual/mem/null 2>&1 || true)"
if grep -i '70-lumaflash.rules' <<<"$parse_log" | grep -i -E 'invalid|error|fail'; then
  fail "udev does not accept the installed rule"
fi
grep -q '70-lumaflash.rules' <<<"$parse_log" || echo "(udev did not name the rule file while testing)"

echo "-- the installed programs from PATH, as a user without rights on /usr"
home="$(mktemp -d)"
chown nobody:nogroup "$home"
as_user() {
  (cd "$home" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
     env HOME="$home" LANGUAGE=en PATH=/usr/bin:/bin "$@")
}
for program in lumaflash-update pnutool lumaflash-hid; do
  [ "$(as_user sh -c "command -v $program")" = "/usr/bin/$program" ] ||
    fail "$program is not /usr/bin/$program"
done
as_user pnutool inspect /usr/share/lumaflash/sample.pnu >/dev/null
out="$(as_user lumaflash-update --emulated /usr/share/lumaflash/sample.pnu 2>&1)" ||
  fail "the installed lumaflash-update failed on the sample: $out"
grep -q "Complete" <<<"$out" || fail "the installed lumaflash-update did not complete: $out"
if [ -x /usr/bin/lumaflash ] && [ -x scripts/acceptance.sh ]; then
  HOME="$home" scripts/acceptance.sh "$(command -v lumaflash)"
fi
rm -rf "$home"

echo "-- purge"
apt-get purge -y -qq lumaflash >/dev/null
while IFS= read -r path; do
  if [ -f "$path" ] || [ -L "$path" ]; then
    fail "$path is left after the purge"
  fi
done <<<"$installed"
left="$(find /usr /etc /opt /var/lib/dpkg/info -name '*lumaflash*' 2>/dev/null || true)"
[ -z "$left" ] || fail "left after the purge: $left"
echo "package installed, ran and purged cleanly"
