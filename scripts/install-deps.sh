#!/usr/bin/env bash
# Installs the Debian packages the build needs. Idempotent, and quiet when everything is there.
set -euo pipefail

packages=(cmake ninja-build g++ make libgtest-dev libgmock-dev libcli11-dev strace)
if [[ "${TRELLION_EXTRA_PACKAGES:-}" != "" ]]; then
  read -r -a extra <<<"$TRELLION_EXTRA_PACKAGES"
  packages+=("${extra[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "install-deps: installing ${missing[*]}" >&2
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
