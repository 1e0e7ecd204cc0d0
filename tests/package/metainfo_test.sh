#!/usr/bin/env bash
# What software centres read of Trellion, checked as installed (prefix /usr in a scratch root):
# the metainfo passes `appstreamcli validate --no-net` and `validate-tree` with no error or warning,
# its newest release is the project's version, its screenshots are the pictures of docs/ by their
# place in the source tree, and the desktop entry, icon and binary it names are installed.
# Exits 77 (ctest's skip) only when appstreamcli is missing (scripts/install-deps.sh installs it).
#
#   metainfo_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
if ! command -v appstreamcli >/dev/null; then
  echo "SKIP: appstreamcli is not installed (Debian package appstream; scripts/install-deps.sh installs it)"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/trellion-metainfo.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! DESTDIR=$root cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  echo "FAIL: cmake --install into a scratch root" >&2
  exit 1
fi

id=example.trellion.Trellion
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
[[ -f $metainfo ]] || { echo "FAIL: no $metainfo" >&2; exit 1; }

# Infos and pedantic hints pass (the validator does not know the .example domain); warnings and
# errors do not.
for check in "validate --no-net $metainfo" "validate-tree --no-net $root/usr"; do
  # shellcheck disable=SC2086 # the words of $check are the command's arguments
  out=$(cd "$scratch" && appstreamcli $check 2>&1)
  status=$?
  if [[ $status -ne 0 ]] || grep -qE '^(E|W):' <<<"$out"; then
    fail "appstreamcli $check (status $status):
$out"
  fi
done

# One value of the XML, by an XPath-like tag path (enough for this file's flat structure).
xml_values() { sed -n "s|.*<$1[^>]*>\([^<]*\)</$1>.*|\1|p" "$metainfo"; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[[ $newest == "$version" ]] || fail "the newest <release> is '$newest', the project's version is $version"

[[ $(xml_values id) == "$id" ]] || fail "<id> is '$(xml_values id)', not $id"
shots=$(xml_values image)
[[ -n $shots ]] || fail "no <screenshot> images"
while read -r url; do
  [[ -z $url ]] && continue
  path=${url#https://trellion.example/}
  [[ $path != "$url" && -f $source/$path ]] || fail "screenshot $url is not a picture of the source tree"
done <<<"$shots"

launchable=$(xml_values launchable)
entry=$root/usr/share/applications/$launchable
[[ $launchable == "$id.desktop" && -f $entry ]] || fail "<launchable> $launchable is not the installed desktop entry"
grep -qx "Icon=$id" "$entry" 2>/dev/null || fail "the desktop entry's Icon is not $id"
[[ -f $root/usr/share/icons/hicolor/scalable/apps/$id.svg ]] || fail "no scalable icon named $id"
for binary in $(xml_values binary); do
  [[ -x $root/usr/bin/$binary ]] || fail "<binary> $binary is not installed in /usr/bin"
done
grep -qx "Exec=trellion" "$entry" || fail "the desktop entry does not start the command trellion"

exit $((failures > 0))
