# Shared by the desktop tests and `make screenshots`: a private X server (Xvfb) and helpers that
# wait for windows and send keys to them through xdotool. Source it; then call start_x.
# Every wait is bounded by STEP_SECONDS and fails naming the step that did not happen.
# Exits 77 (ctest's skip) only when no X server can be started here.

SKIP=77
STEP_SECONDS=${STEP_SECONDS:-15}

work=$(mktemp -d "${TMPDIR:-/tmp}/trellion-xvfb.XXXXXX")
xvfb_pid=""
app_pid=""

stop() {
  # The program and the server are run under `timeout`: killing that forwards the signal, and
  # should this script itself be killed, they still end by themselves.
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [[ -n "${wm_pid:-}" ]] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAIL: $*" >&2
  if [[ -n "$xvfb_pid" ]] && command -v xdotool >/dev/null; then
    echo "visible windows:" >&2
    for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
      echo "  $w '$(xdotool getwindowname "$w" 2>/dev/null)'" >&2
    done
  fi
  # FAILURE_PICTURE=<file.png> keeps a picture of the screen as it was (needs ImageMagick).
  if [[ -n "${FAILURE_PICTURE:-}" && -n "$xvfb_pid" ]] && command -v import >/dev/null; then
    import -window root "$FAILURE_PICTURE" && echo "screen saved as $FAILURE_PICTURE" >&2
  fi
  [[ -s "$work/app.log" ]] && { echo "program output:" >&2; cat "$work/app.log" >&2; }
  exit 1
}

command -v Xvfb >/dev/null || { echo "SKIP: no X server: Xvfb is not installed (scripts/install-deps.sh)"; exit $SKIP; }
for tool in xdotool timeout; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps.sh)" >&2; exit 1; }
done

# The X server, on a display number it chooses itself; the environment of a fresh user whose
# home is in the temporary folder.
start_x() {
  timeout -k 5 300 Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  deadline=$((SECONDS + 10))
  while [[ ! -s "$work/display" ]]; do
    if ! kill -0 "$xvfb_pid" 2>/dev/null || ((SECONDS > deadline)); then
      echo "SKIP: the X server (Xvfb) did not start: $(tail -n 3 "$work/xvfb.log" | tr '\n' ' ')"
      exit $SKIP
    fi
    sleep 0.1
  done
  export DISPLAY=":$(head -n 1 "$work/display")"
  unset WAYLAND_DISPLAY XAUTHORITY SESSION_MANAGER
  export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  xdotool getmouselocation >/dev/null 2>&1 || fail "xdotool cannot reach the X server on $DISPLAY"
}

# A window manager on the server (openbox), as users have one: it places the windows and gives
# them the focus. Fails when it is not installed or does not come up.
wm_pid=""
start_wm() {
  command -v openbox >/dev/null || fail "openbox is not installed (scripts/install-deps.sh)"
  timeout -k 5 300 openbox --sm-disable >"$work/wm.log" 2>&1 &
  wm_pid=$!
  local deadline=$((SECONDS + STEP_SECONDS))
  # A window manager announces itself on the root window.
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    kill -0 "$wm_pid" 2>/dev/null || fail "the window manager ended: $(tail -n 3 "$work/wm.log")"
    ((SECONDS > deadline)) && fail "the window manager did not come up within ${STEP_SECONDS}s"
    sleep 0.1
  done
}

# The centre of window $1 as "x y", frame excluded.
window_centre() {
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$((X + WIDTH / 2)) $((Y + HEIGHT / 2))"
}

# Fails unless window $1 is centred on window $2 within a few pixels (a frame's difference).
check_centred() {
  read -r x1 y1 <<<"$(window_centre "$1")"
  read -r x2 y2 <<<"$(window_centre "$2")"
  local dx=$((x1 - x2)) dy=$((y1 - y2))
  ((dx < 0)) && dx=$((-dx))
  ((dy < 0)) && dy=$((-dy))
  ((dx <= 16 && dy <= 32)) || fail "$3: centred at $x1,$y1, its window at $x2,$y2"
}

# --- helpers ------------------------------------------------------------------------------------
# Sets `win` to the first visible window titled exactly $1, waiting up to STEP_SECONDS; fails at
# once if the program has ended meanwhile.
wait_window() {
  local deadline=$((SECONDS + STEP_SECONDS))
  while :; do
    win=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [[ -n "$win" ]] && return 0
    [[ -n "$app_pid" ]] && ! kill -0 "$app_pid" 2>/dev/null && fail "$2: the program ended before a window titled '$1' appeared"
    ((SECONDS > deadline)) && fail "$2: no window titled '$1' within ${STEP_SECONDS}s"
    sleep 0.1
  done
}

# Waits until window $1 is titled $2 (the wizard's title names its page).
wait_title() {
  local deadline=$((SECONDS + STEP_SECONDS))
  until [[ "$(xdotool getwindowname "$1" 2>/dev/null)" == "$2" ]]; do
    ((SECONDS > deadline)) && fail "$3: the wizard did not reach '$2' (title '$(xdotool getwindowname "$1" 2>/dev/null)')"
    sleep 0.1
  done
}

# Waits until window $1 (titled $2) is no longer visible: another window of the same title may
# have taken its place.
wait_gone() {
  local deadline=$((SECONDS + STEP_SECONDS))
  while xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | grep -qx "$1"; do
    ((SECONDS > deadline)) && fail "$3: the window '$2' is still open after ${STEP_SECONDS}s"
    sleep 0.1
  done
}

# Gives window $1 the keyboard focus (there is no window manager to do it).
focus() {
  timeout "$STEP_SECONDS" xdotool windowfocus --sync "$1" 2>/dev/null || fail "$2: window $1 would not take the focus"
}

keys() { xdotool key --delay 40 "$@"; }
type_text() { xdotool type --delay 15 -- "$1"; }
# Replaces the text of the focused line edit or combo box.
replace_text() {
  keys ctrl+a BackSpace
  type_text "$1"
}

# Waits for the program to end and checks its exit status.
wait_exit() {
  local deadline=$((SECONDS + STEP_SECONDS))
  while kill -0 "$app_pid" 2>/dev/null; do
    ((SECONDS > deadline)) && fail "$1: the program is still running ${STEP_SECONDS}s after its last window"
    sleep 0.1
  done
  wait "$app_pid"
  local status=$?
  app_pid=""
  ((status == 0)) || fail "$1: the program exited with status $status"
}

