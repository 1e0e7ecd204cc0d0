#!/usr/bin/env bash
# The Debian package through the distribution's checker: lintian must report no error and no
# warning (informational tags are printed, not failed). Without a .deb given, one is made from the
# build into a scratch folder (cpack, as `make package` does, a few seconds).
# Exits 77 (ctest's skip) only when lintian is missing (scripts/install-deps.sh installs it).
#
#   lintian_test.sh BUILD_DIR [DEB]
set -uo pipefail
build=$(cd "$1" && pwd)
if ! command -v lintian >/dev/null; then
  echo "SKIP: lintian is not installed (Debian package lintian; scripts/install-deps.sh installs it)"
  exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/trellion-lintian.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
deb=${2:-}
if [[ -z $deb ]]; then
  if ! (cd "$build" && cpack -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1); then
    cat "$scratch/cpack.log" >&2
    echo "FAIL: cpack -G DEB" >&2
    exit 1
  fi
  deb=$(ls "$scratch"/trellion_*.deb)
fi

# --display-info shows the informational tags too; only errors and warnings fail.
report=$(lintian --no-cfg --display-info "$deb" 2>&1)
status=$?
echo "lintian $(basename "$deb"):"
echo "${report:-(nothing reported)}"
if [[ $status -ne 0 && -z $report ]] || grep -qE '^(E|W): ' <<<"$report"; then
  echo "FAIL: lintian reports errors or warnings on $(basename "$deb")" >&2
  exit 1
fi
exit 0
