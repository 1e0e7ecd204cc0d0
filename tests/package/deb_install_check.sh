#!/usr/bin/env bash
# Checks the Debian package built by `make package`: its file list against installed-files.txt,
# lintian (no error, no warning; when lintian is installed) and its computed dependencies; then,
# as root, installs it with apt-get, runs the installed program on the bundled example, finds its
# manual page, and removes it again, leaving no file behind.
# Needs root for the install step and refuses to touch a trellion that is already installed.
#
#   deb_install_check.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/trellion_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { echo "deb_install_check: $deb not found; run 'make package'" >&2; exit 1; }
step() { echo "-- $*"; }
die() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/trellion-deb.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

step "file list of $(basename "$deb")"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | LC_ALL=C sort >"$scratch/actual"
LC_ALL=C sort "$source/tests/package/installed-files.txt" >"$scratch/expected"
diff -u "$scratch/expected" "$scratch/actual" || die "the package's files differ from installed-files.txt"

step "lintian $(basename "$deb")"
lintian_status=0
"$source/tests/package/lintian_test.sh" "$build" "$deb" || lintian_status=$?
case $lintian_status in
0) ;;
77) echo "deb_install_check: lintian is not installed; the package was not checked by it" >&2 ;;
*) die "lintian reports errors or warnings" ;;
esac

step "dependencies: $(dpkg-deb -f "$deb" Depends)"
names=" $(dpkg-deb -f "$deb" Depends | sed 's/([^)]*)//g; s/,/ /g' | tr -s ' ') "
for computed in libc6 libqt6core6 libqt6widgets6 libstdc++6; do
  [[ $names == *" $computed "* ]] || die "Depends lacks $computed (dpkg-shlibdeps did not run?)"
done
for name in $names; do
  apt-cache show "$name" >/dev/null 2>&1 || die "no package $name in the archive"
done

if [[ $(id -u) -ne 0 ]]; then
  echo "deb_install_check: not root; skipped installing the package" >&2
  exit 0
fi
if dpkg-query -W -f='${Status}' trellion 2>/dev/null | grep -q 'install ok installed'; then
  die "a trellion package is installed already; remove it first (this check does not replace it)"
fi

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$scratch/" # apt's _apt user must be able to read it
chmod 644 "$scratch/$(basename "$deb")"
chmod 755 "$scratch"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$scratch/$(basename "$deb")" >"$scratch/apt.log" 2>&1 ||
  { cat "$scratch/apt.log" >&2; die "apt-get install"; }
removed=0
cleanup() {
  if [[ $removed -eq 0 ]]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq trellion >/dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

step "the installed program"
[[ $(command -v trellion) == /usr/bin/trellion ]] || die "trellion is not /usr/bin/trellion on PATH"
[[ $(trellion --version) == "trellion $version" ]] || die "trellion --version: $(trellion --version)"
cp -r /usr/share/doc/trellion/examples "$scratch/work"
(cd "$scratch/work" && env -u DISPLAY -u WAYLAND_DISPLAY trellion --script contacts.tsc --files contacts.csv \
  --output out) || die "the installed trellion did not run the example"
head -n 3 "$scratch/work/out/contacts.csv"
[[ $(man -w trellion) == /usr/share/man/man1/trellion.1.gz ]] || die "man -w trellion: $(man -w trellion)"
MANWIDTH=80 man trellion 2>/dev/null | grep -q -- '--buffer-size' || die "man trellion does not render"
dpkg -L trellion | while read -r path; do [[ -e $path ]] || echo "missing: $path"; done | grep . && die "files listed but not there"

step "apt-get purge trellion"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq trellion >"$scratch/apt.log" 2>&1 ||
  { cat "$scratch/apt.log" >&2; die "apt-get purge"; }
removed=1
left=$(while read -r path; do if [[ -e $path ]]; then echo "$path"; fi; done <"$scratch/expected")
[[ -z $left ]] || die "left behind after removal: $left"
for dir in /usr/share/doc/trellion; do [[ ! -e $dir ]] || die "left behind after removal: $dir"; done
! command -v trellion >/dev/null || die "trellion still on PATH: $(command -v trellion)"
step "installed, ran and removed cleanly"
