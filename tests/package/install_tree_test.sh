#!/usr/bin/env bash
# Installs the build into a scratch root the way the Debian package does (prefix /usr, stripped)
# and checks what a user gets: exactly the files of installed-files.txt, none of them naming the
# build or source folder, a menu entry that desktop-file-validate accepts, a manual page that
# man renders without warnings, icons of the size their folder says, and a program that runs from
# there on the bundled example.
#
#   install_tree_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/trellion-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! DESTDIR=$root cmake --install "$build" --prefix /usr --strip >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  echo "FAIL: cmake --install into a scratch root" >&2
  exit 1
fi

# The file list. A new installed file belongs in installed-files.txt, on purpose.
(cd "$root" && find . -type f -o -type l | sed 's|^\./|/|' | LC_ALL=C sort) >"$scratch/actual"
LC_ALL=C sort "$source/tests/package/installed-files.txt" >"$scratch/expected"
if ! diff -u "$scratch/expected" "$scratch/actual" >"$scratch/list.diff"; then
  cat "$scratch/list.diff" >&2
  fail "the installed files differ from tests/package/installed-files.txt (- expected, + installed)"
fi
other=$(cd "$root" && find . -type d -o -type f \( -path ./usr/bin/trellion -o -path ./usr/libexec/trellion/trellion-gui -o -print \) | grep -v '^\.$' |
  while read -r f; do
    mode=$(stat -c %a "$f")
    [[ -d $f && $mode == 755 ]] || [[ -f $f && $mode == 644 ]] || echo "$f $mode"
  done)
[[ -z $other ]] || fail "unexpected permissions: $other"
for program in usr/bin/trellion usr/libexec/trellion/trellion-gui; do
  [[ $(stat -c %a "$root/$program") == 755 ]] || fail "$program is not mode 755"
done

# No installed file may name where it was built: that path does not exist on a user's machine.
for dir in "$build" "$source"; do
  leaks=$(grep -rlaF "$dir" "$root" | sed "s|^$root||")
  [[ -z $leaks ]] || fail "files naming $dir: $leaks"
done
for program in usr/bin/trellion usr/libexec/trellion/trellion-gui; do
  readelf -S "$root/$program" | grep -qE "\.(symtab|debug_info)" && fail "$program is not stripped"
done

# The menu entry: errors and warnings fail; hints (two main categories, on purpose) do not.
entry=$root/usr/share/applications/example.trellion.Trellion.desktop
if ! out=$(desktop-file-validate "$entry" 2>&1) || grep -qE ': (error|warning):' <<<"$out"; then
  fail "desktop-file-validate: $out"
fi

# The manual page, as lintian checks one: any warning from man/groff fails.
page=$root/usr/share/man/man1/trellion.1.gz
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "man page warnings: $warnings"
grep -q "TRELLION 1 .*\"Trellion $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")\"" \
  <(gzip -dc "$page") || fail "the man page does not carry the project's version"

# Each PNG is as large as its folder's name says (width and height from the PNG header).
for png in "$root"/usr/share/icons/hicolor/*x*/apps/example.trellion.Trellion.png; do
  folder=$(basename "$(dirname "$(dirname "$png")")")
  read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$png")
  [[ "${w}x${h}" == "$folder" ]] || fail "$folder/apps/example.trellion.Trellion.png is ${w}x${h}"
done

# The installed program runs on its own, away from the source tree, and sorts like the built one.
work=$scratch/work
cp -r "$root/usr/share/doc/trellion/examples" "$work"
if ! (cd "$work" && "$root/usr/bin/trellion" --quiet --script contacts.tsc --files contacts.csv \
  --output out >"$scratch/run.log" 2>&1); then
  fail "the installed trellion did not run the example: $(cat "$scratch/run.log")"
fi
(cd "$work" && "$build/trellion" --quiet --script contacts.tsc --files contacts.csv --output expected)
cmp -s "$work/out/contacts.csv" "$work/expected/contacts.csv" ||
  fail "the installed trellion wrote a different out/contacts.csv"

# Both installed programs find the installed translations (share/locale from bin/ and from
# libexec/trellion/).
for program in usr/bin/trellion usr/libexec/trellion/trellion-gui; do
  message=$(env -u LC_ALL -u LANGUAGE -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LANG=de_DE.UTF-8 \
    "$root/$program" --skip x a.csv 2>&1 | head -n 1)
  [[ $message == "trellion: ungültiges --skip 'x'"* ]] || fail "$program in German: $message"
done

exit $((failures > 0))
