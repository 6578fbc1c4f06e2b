#!/usr/bin/env bash
# Builds the Debian package and checks it the way a user meets it: lintian, the desktop
# entry, the AppStream metainfo and the udev rule; then, as root on a disposable machine,
# installs it, runs the installed programs from PATH on the emulated monitor, purges it and
# checks that nothing was written into /usr and nothing of ours is left outside the user's
# state folder.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "check-package: $*" >&2; exit 1; }

scripts/package.sh
deb="$(ls lumaflash_*_amd64.deb)"

echo "-- lintian"
# Errors and warnings fail the run; a warning we keep is overridden in the package and
# listed with its reason in the README.
lintian --fail-on error,warning --tag-display-limit 0 "$deb"

echo "-- the files the package installs"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
contents="$work/contents"
dpkg-deb -x "$deb" "$contents"
desktop-file-validate "$contents"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$contents"/usr/share/metainfo/*.metainfo.xml
# Every screenshot the metainfo names is one of those in docs/screenshots.
for image in $(sed -n 's|.*<image>.*/\([^/<]*\)</image>.*|\1|p' \
                 "$contents"/usr/share/metainfo/*.metainfo.xml); do
  [ -f "docs/screenshots/$image" ] || fail "the metainfo shows $image, not in docs/screenshots"
done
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

# What dpkg's triggers rebuild under /usr when a package brings or takes files of their
# kind: the MIME database from /usr/share/mime/packages (update-mime-database), the desktop
# entries' MIME cache (update-desktop-database) and the hicolor icon cache
# (gtk-update-icon-cache). man-db's trigger writes /var/cache/man, outside /usr.
system_cache() {
  case "$1" in
    /usr/share/mime/packages | /usr/share/mime/packages/*) return 1 ;;
    /usr/share/mime/*) return 0 ;;
    /usr/share/applications/mimeinfo.cache) return 0 ;;
    /usr/share/icons/hicolor/icon-theme.cache) return 0 ;;
  esac
  return 1
}
usr_paths() { find /usr -xdev -print | LC_ALL=C sort; }
package_versions() { dpkg-query -W -f='${Package} ${Version}\n' | LC_ALL=C sort; }

# The user's home lives until the purge has been checked: what the runs leave there is
# looked at last.
home="$(mktemp -d)"
chown nobody:nogroup "$home"
trap 'rm -rf "$work" "$home"' EXIT
stamp="$work/before-install"
touch "$stamp"
usr_paths >"$work/usr-before"
package_versions >"$work/packages-before"

echo "-- install"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "./$deb" >/dev/null
installed="$(dpkg-query -L lumaflash)"

echo "-- udev reads the installed rule"
# udevadm test reads every rules file, as udevd does, and names each file it reads; a
# line it cannot parse is logged as "FILE:LINE reason". It needs no running udevd, so it
# works in a container too (where it only logs that it cannot read PID 1's container
# type, and goes on). Any line naming our file other than the one saying it was read is a fault.
parse_log="$(udevadm test /devices/virtual/mem/null 2>&1)" ||
  fail "udevadm test could not run: $parse_log"
read_line="$(grep -E '^Reading rules file: .*/70-lumaflash\.rules$' <<<"$parse_log")" ||
  fail "udev did not read the installed rule: $(grep -i 'rules' <<<"$parse_log" | tail -5)"
echo "$read_line"
if grep -F '70-lumaflash.rules' <<<"$parse_log" | grep -v -F "$read_line"; then
  fail "udev does not accept the installed rule"
fi

echo "-- the installed programs from PATH, as a user without rights on /usr"
as_user() {
  (cd "$home" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
     env HOME="$home" LANGUAGE=en PATH=/usr/bin:/bin "$@")
}
for program in lumaflash lumaflash-update pnutool lumaflash-hid; do
  [ "$(as_user sh -c "command -v $program")" = "/usr/bin/$program" ] ||
    fail "$program is not /usr/bin/$program"
done
as_user pnutool inspect /usr/share/lumaflash/sample.pnu >/dev/null
out="$(as_user lumaflash-update --emulated /usr/share/lumaflash/sample.pnu 2>&1)" ||
  fail "the installed lumaflash-update failed on the sample: $out"
grep -q "Complete" <<<"$out" || fail "the installed lumaflash-update did not complete: $out"

echo "-- the installed Ansible collection"
collection=/usr/share/ansible/collections/ansible_collections/lumaflash/monitor
[ -f "$collection/plugins/modules/update.py" ] && [ -f "$collection/galaxy.yml" ] ||
  fail "the Ansible collection is not installed under $collection"
if command -v ansible-doc >/dev/null; then
  # Python keeps no byte code under /usr, and ansible-doc its own files in a home of its own.
  mkdir "$work/ansible-home"
  for module in update info; do
    HOME="$work/ansible-home" PYTHONDONTWRITEBYTECODE=1 ansible-doc "lumaflash.monitor.$module" \
      >/dev/null 2>"$work/ansible-doc.err" ||
      fail "ansible-doc does not render the installed lumaflash.monitor.$module: $(cat "$work/ansible-doc.err")"
  done
else
  echo "ansible-doc is not installed: the installed collection is not rendered"
fi

echo "-- the installed window program, run by root, whom nothing stops from writing /usr"
# The X server and the buses around the program keep their own files in a home of theirs.
mkdir "$work/harness-home"
HOME="$work/harness-home" scripts/acceptance.sh /usr/bin/lumaflash --home "$home" ||
  fail "the acceptance test of the installed lumaflash failed"

echo "-- purge"
apt-get purge -y -qq lumaflash >/dev/null
while IFS= read -r path; do
  if [ -f "$path" ] || [ -L "$path" ]; then
    fail "$path is left after the purge"
  fi
done <<<"$installed"
left="$(find /usr /etc /opt /var/lib/dpkg/info -name '*lumaflash*' 2>/dev/null || true)"
[ -z "$left" ] || fail "left after the purge: $left"

echo "-- nothing written into /usr"
# A path under /usr that is new since before the install, or a file there changed since,
# is a fault (a backup record beside the program would be /usr/bin/.backup) unless a
# trigger's cache holds it or it belongs to a package apt brought in for our dependencies.
LC_ALL=C comm -13 "$work/packages-before" <(package_versions) | cut -d' ' -f1 |
  while IFS= read -r dependency; do dpkg-query -L "$dependency"; done |
  LC_ALL=C sort -u >"$work/dependency-files"
written=()
while IFS= read -r path; do
  if [ -n "$path" ] && ! system_cache "$path"; then
    written+=("$path")
  fi
done < <({ LC_ALL=C comm -13 "$work/usr-before" <(usr_paths)
           find /usr -xdev ! -type d -newer "$stamp" -print; } | LC_ALL=C sort -u |
         LC_ALL=C comm -23 - "$work/dependency-files")
[ ${#written[@]} -eq 0 ] ||
  fail "written into /usr by the install, the runs or the purge: ${written[*]}"

echo "-- nothing of ours outside the user's state folder"
# The user's home may hold our state folder and what Qt and fontconfig keep for any
# program there: fontconfig's cache and the file dialog's last folder and view.
strays="$(cd "$home" && find . -mindepth 1 \
  ! -path ./.local ! -path ./.local/state ! -path './.local/state/lumaflash' \
  ! -path './.local/state/lumaflash/*' \
  ! -path ./.cache ! -path ./.cache/fontconfig ! -path './.cache/fontconfig/*' \
  ! -path ./.config ! -path ./.config/QtProject.conf -print)"
[ -z "$strays" ] || fail "left in the user's home outside ~/.local/state/lumaflash: $strays"
# The user's runs keep their temporary files in /tmp (an emulated monitor's record without
# a state file); each removes its own.
strays="$(find /tmp -xdev -path "$home" -prune -o -user nobody -newer "$stamp" \
  \( -name '*lumaflash*' -o -name 'Firmware Updater-*' \) -print 2>/dev/null || true)"
[ -z "$strays" ] || fail "left in /tmp by the user's runs: $strays"
echo "package installed, ran and purged cleanly"
