#!/usr/bin/env bash
# Reads the preview grid through the real accessibility bus: the grid accessibility test's
# atSpiClientReadsTheGrid case under Xvfb, with a private D-Bus session (which starts the AT-SPI
# bus on demand) and accessibility turned on. It prints what the AT-SPI client read. Not part of
# `make test`: it needs an X server and the bus, and takes a few seconds.
#
#   tests/grid/atspi_check.sh [BUILD_DIR]
#
# Needs the Debian packages xvfb, xauth, dbus-x11, at-spi2-core and python3-pyatspi.
set -euo pipefail
build=${1:-build}
test_exe=$(find "$build" -name grid_grid_accessible_test -type f -perm -u+x | head -n 1)
if [[ -z "$test_exe" ]]; then
  echo "atspi_check: build the grid_grid_accessible_test target first" >&2
  exit 2
fi
for tool in xvfb-run dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "atspi_check: $tool is missing" >&2; exit 2; }
done
# The system's Python, where Debian installs pyatspi, may not be the first python3 on the PATH.
export TRELLION_ATSPI_PYTHON=""
for python in /usr/bin/python3 python3; do
  if "$python" -c 'import pyatspi' 2>/dev/null; then
    TRELLION_ATSPI_PYTHON=$python
    break
  fi
done
[[ -n "$TRELLION_ATSPI_PYTHON" ]] || { echo "atspi_check: python3-pyatspi is missing" >&2; exit 2; }

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0 LC_ALL=C.UTF-8
# Qt's bridge starts when the bus says accessibility is on (IsEnabled; newer Qt versions also
# honour QT_LINUX_ACCESSIBILITY_ALWAYS_ON). Asking the bus for it starts at-spi-bus-launcher.
exec xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- sh -c '
  dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled variant:boolean:true \
    >/dev/null || exit 2
  exec "$0" atSpiClientReadsTheGrid -maxwarnings 0' "$test_exe"
