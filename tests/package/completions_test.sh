#!/usr/bin/env bash
# The shell completions as installed (prefix /usr in a scratch root), each loaded the way its shell
# finds it (bash-completion's loader and fish through XDG_DATA_DIRS, zsh through fpath) and asked
# to complete command lines in a folder of fixture files: options by prefix, files after -s and
# FILES, script names behind /C, directories after --output, nothing after --sort.
# Exits 77 (ctest's skip) only when none of bash-completion, zsh and fish is installed; a shell
# that is missing is reported and left out (scripts/install-deps.sh installs all three).
#
#   completions_test.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/trellion-completions.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
failures=0
tested=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! DESTDIR=$root cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  echo "FAIL: cmake --install into a scratch root" >&2
  exit 1
fi

work=$scratch/work
mkdir -p "$work/jobs" "$work/data" "$work/plain"
touch "$work/job.tsc" "$work/notes.txt" "$work/jobs/daily.tsc" "$work/plain/readme.txt"
export HOME=$scratch/home XDG_DATA_DIRS=$root/usr/share:/usr/share
mkdir -p "$HOME"

# expect SHELL LINE WANT...: the completions of LINE (cursor at its end), one per line and sorted,
# must be exactly WANT ("-" for none).
expect() {
  local shell=$1 line=$2 got want
  shift 2
  got=$(cd "$work" && "complete_$shell" "$line" | LC_ALL=C sort -u)
  if [[ $* == "-" ]]; then want=""; else want=$(printf '%s\n' "$@" | LC_ALL=C sort -u); fi
  [[ $got == "$want" ]] || fail "$shell completes '$line' to [$(echo $got)], expected [$(echo $want)]"
}

# bash: bash-completion's loader finds the file through XDG_DATA_DIRS, as for a user. compopt
# only works inside a real completion, which this call imitates.
complete_bash() {
  LINE=$1 bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    __load_completion trellion || { echo "not loaded"; exit; }
    compopt() { :; }
    read -r -a COMP_WORDS <<<"$LINE"
    [[ $LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$LINE COMP_POINT=${#LINE}
    _trellion trellion "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' 2>&1
}
if [[ -f /usr/share/bash-completion/bash_completion ]]; then
  tested=$((tested + 1))
  expect bash "trellion --sor" --sort
  expect bash "trellion --no-c" --no-clobber
  expect bash "trellion -s " job.tsc jobs data plain
  expect bash "trellion --script j" job.tsc jobs
  expect bash "trellion --script=j" job.tsc jobs
  expect bash "trellion -s plain/" plain/readme.txt
  expect bash "trellion /C" /Cjob.tsc /Cjobs/ /Cdata/ /Cplain/
  expect bash "trellion /Cj" /Cjob.tsc /Cjobs/
  expect bash "trellion /cjobs/" /cjobs/daily.tsc
  expect bash "trellion /Cjob.tsc /Fn" /Fnotes.txt
  expect bash "trellion --output " jobs data plain
  expect bash "trellion --sort " -
  expect bash "trellion --skip 1 n" notes.txt
else
  echo "bash-completion is not installed: the bash completion is not tested" >&2
fi

# zsh: an interactive zsh on a pseudo-terminal, its completion system started with the installed
# folder in fpath, types the line and a Tab; the line as the completion left it is read back (so
# only lines with one completion are asked). Each step waits for the shell's answer, not for time.
complete_zsh() {
  timeout 30 zsh -f "$here/zsh_complete.zsh" "$zsh_folder" "$1" 2>&1 | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g; s/\r/\n/g' |
    grep -a "print -- '==e''nd=='" | sed "s/.\x08print -- .*//; s/.*\x08//; s/ *\$//"
}
if command -v zsh >/dev/null; then
  tested=$((tested + 1))
  zsh_folder=$root/usr/share/zsh/vendor-completions
  [[ -f $zsh_folder/_trellion ]] || fail "no _trellion in $zsh_folder"
  zsh -n "$zsh_folder/_trellion" || fail "zsh -n $zsh_folder/_trellion"
  expect zsh "trellion --sor" "trellion --sort="
  expect zsh "trellion --no-c" "trellion --no-clobber"
  expect zsh "trellion -s jobs/d" "trellion -s jobs/daily.tsc"
  expect zsh "trellion -s n" "trellion -s notes.txt" # no script there: every file
  expect zsh "trellion /Cjob." "trellion /Cjob.tsc"
  expect zsh "trellion /Fno" "trellion /Fnotes.txt"
  expect zsh "trellion --output d" "trellion --output data/"
  expect zsh "trellion --sort n" "trellion --sort n"
else
  echo "zsh is not installed: the zsh completion is not tested" >&2
fi

# fish: its own `complete -C`, with the vendor folder found through XDG_DATA_DIRS (fish loads a
# command's completions only when the command is on PATH: the installed one is).
complete_fish() {
  PATH=$root/usr/bin:$PATH fish -c "complete -C '$1'" 2>&1 | cut -f 1
}
if command -v fish >/dev/null; then
  tested=$((tested + 1))
  expect fish "trellion --sor" --sort
  expect fish "trellion -s " job.tsc jobs/ data/ plain/ notes.txt # fish lists other files after the .tsc
  expect fish "trellion /Cj" /Cjob.tsc /Cjobs/
  expect fish "trellion /Fn" /Fnotes.txt
  expect fish "trellion --output " jobs/ data/ plain/
  expect fish "trellion --sort " -
  expect fish "trellion n" notes.txt
else
  echo "fish is not installed: the fish completion is not tested" >&2
fi

if [[ $tested -eq 0 ]]; then
  echo "SKIP: none of bash-completion, zsh and fish is installed (scripts/install-deps.sh installs them)"
  exit 77
fi
exit $((failures > 0))
