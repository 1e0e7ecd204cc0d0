#!/usr/bin/env bash
# Installs the Debian packages the build needs. Idempotent, and quiet when everything is there.
# `install-deps.sh fuzz` also installs clang and its sanitizer and libFuzzer runtimes;
# `install-deps.sh screenshots` also installs ImageMagick (`import`) for `make screenshots`.
set -euo pipefail

packages=(cmake ninja-build g++ make libgtest-dev libgmock-dev libcli11-dev strace)
# Unicode's case mappings for the pattern language on UTF-8 text.
packages+=(libicu-dev)
# The desktop program: Qt 6 Widgets and Svg (the icon); Qt Test and the offscreen platform come with
# qt6-base-dev; a font so that widget tests measure and draw real text.
packages+=(qt6-base-dev qt6-svg-dev fonts-dejavu-core)
# Installing and packaging: the menu entry's validator, dpkg-shlibdeps for the package's
# dependencies, man to check the manual page.
packages+=(desktop-file-utils dpkg-dev man-db)
# The desktop test: a private X server and keyboard events sent to the program's windows.
packages+=(xvfb xauth xdotool)
# A window manager for the desktop tests that depend on one: where windows are placed, which has
# the focus.
packages+=(openbox x11-utils)
# The software centres' metainfo validator, the distribution's package checker, and the three shells
# whose completions are tested.
packages+=(appstream lintian bash-completion zsh fish)
# Translations: msgfmt and msgmerge for the catalogues, and Qt's own texts in the same languages.
packages+=(gettext qt6-translations-l10n)
# Runs larger than one machine: the test that splits a run into jobs under GNU parallel.
packages+=(parallel)
# The tests read the run report with Python's JSON parser.
packages+=(python3)
if [[ "${1:-}" == "screenshots" ]]; then
  packages+=(imagemagick)
fi
if [[ "${1:-}" == "fuzz" ]]; then
  packages+=(clang)
  # The runtimes come in a package named after clang's major version.
  if command -v clang >/dev/null; then
    version=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
    packages+=("libclang-rt-$version-dev")
  fi
fi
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
# clang was missing: its runtimes' package name was not known yet.
if [[ "${1:-}" == "fuzz" && " ${missing[*]} " == *" clang "* ]]; then
  exec "$0" fuzz
fi
