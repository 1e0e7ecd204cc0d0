# Types LINE and a Tab into an interactive zsh on a pseudo-terminal whose completion system has
# FOLDER first in fpath, and prints the terminal's output up to a marker printed after the line was
# cleared. Each step waits for the shell's answer, not for a time.
#
#   zsh -f zsh_complete.zsh FOLDER LINE
zmodload zsh/zpty
zpty z 'zsh -f -i'
zpty -w z "PS1='%% '; fpath=($1 \$fpath); autoload -U compinit; compinit -u -D; unsetopt beep; print -- '==re''ady=='"
out=
while zpty -r z chunk; do out+=$chunk; [[ $out == *==ready==* ]] && break; done
zpty -r z chunk '*% '
zpty -w -n z "$2"$'\t'
zpty -w -n z $'\x15print -- \'==e\'\'nd==\'\n'
out=
while zpty -r z chunk; do out+=$chunk; [[ $out == *==end==* ]] && break; done
zpty -d z
print -r -- "$out"
