#!/usr/bin/env bash
# Installs the Debian package built by `make package` on a freshly bootstrapped Debian 12 (a
# minimal root made with debootstrap, nothing of this machine's packages in it), runs the installed
# program on the bundled example, drives its wizard under Xvfb with the desktop test, and removes
# the package again, checking that nothing is left. Needs root and the Debian archive.
#
#   deb_clean_debian_check.sh BUILD_DIR
# TRELLION_DEBIAN_ROOT=<dir> keeps the bootstrapped root there and reuses it on the next run
# (the package is removed from it at the end either way); otherwise it is made in a temporary
# folder and deleted.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/trellion_${version}_$(dpkg --print-architecture).deb
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
step() { echo "-- $*"; }
die() { echo "FAIL: $*" >&2; exit 1; }

[[ -f $deb ]] || die "$deb not found; run 'make package'"
[[ $(id -u) -eq 0 ]] || die "needs root (debootstrap and chroot)"
command -v debootstrap >/dev/null ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null ||
  die "debootstrap is not installed and could not be installed"

if [[ -n ${TRELLION_DEBIAN_ROOT:-} ]]; then
  root=$TRELLION_DEBIAN_ROOT
  keep=1
else
  root=$(mktemp -d "${TMPDIR:-/tmp}/trellion-debian.XXXXXX")
  keep=0
fi
cleanup() {
  mountpoint -q "$root/proc" && umount "$root/proc"
  if [[ $keep -eq 0 ]]; then
    rm -rf "$root"
  elif [[ -x $root/usr/bin/apt-get ]]; then
    chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq trellion >/dev/null 2>&1 || true
  fi
}
trap cleanup EXIT

if [[ ! -x $root/usr/bin/apt-get ]]; then
  step "debootstrap --variant=minbase bookworm $root (a few minutes)"
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
    { tail -n 20 "$root.log" >&2; die "debootstrap"; }
  rm -f "$root.log"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive "$@"; }

work=/tmp/trellion-check
rm -rf "${root:?}$work" && mkdir -p "$root$work/desktop"
cp "$deb" "$root$work/"
chmod 644 "$root$work/$(basename "$deb")"
chmod 755 "$root$work"
cp "$source/tests/desktop/"*.sh "$root$work/desktop/"

step "apt-get install ./$(basename "$deb") on a bare Debian 12"
in_root apt-get update -qq || die "apt-get update in the new root"
in_root apt-get install -y -qq "$work/$(basename "$deb")" >"$root$work/apt.log" 2>&1 ||
  { tail -n 20 "$root$work/apt.log" >&2; die "apt-get install"; }

step "the installed program on the bundled example"
[[ $(in_root trellion --version) == "trellion $version" ]] || die "trellion --version"
in_root bash -c "cp -r /usr/share/doc/trellion/examples $work/ex && cd $work/ex &&
  trellion --script contacts.tsc --files contacts.csv --output out --quiet && head -n 3 out/contacts.csv" ||
  die "the installed trellion did not run the example"

step "the wizard and a /C /F run under Xvfb (the desktop test's own packages added to the root)"
in_root apt-get install -y -qq xvfb xauth xdotool >/dev/null 2>&1 || die "apt-get install xvfb xauth xdotool"
in_root bash "$work/desktop/wizard_xvfb.sh" /usr/bin/trellion || die "the desktop test on the installed program"

step "apt-get purge trellion"
in_root apt-get purge -y -qq trellion >/dev/null 2>&1 || die "apt-get purge"
left=$(while read -r path; do if [[ -e $root$path ]]; then echo "$path"; fi; done <"$source/tests/package/installed-files.txt")
[[ -z $left ]] || die "left behind after removal: $left"
[[ ! -e $root/usr/share/doc/trellion ]] || die "left behind after removal: /usr/share/doc/trellion"
rm -rf "${root:?}$work"
step "installed, ran and removed cleanly on a bare Debian 12"
