#!/usr/bin/env bash
# The bash completion of klangkiste-cli answers partial command lines: a table of lines (as COMP_WORDS and
# COMP_CWORD) and the words it must offer, run through the completion function with bash-completion loaded.
# Usage: completion_test.sh COMPLETION-FILE KLANGKISTE-CLI TESTDATA
set -u
datei=$1 cli=$2 testdaten=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/bin" "$tmp/ordner/Unterordner"
: >"$tmp/ordner/lied.mp3"
: >"$tmp/ordner/--alt.mp3"
ln -s "$(realpath "$cli")" "$tmp/bin/klangkiste-cli"
export PATH="$tmp/bin:$PATH" ASAN_OPTIONS=detect_leaks=0 LC_ALL=C.UTF-8
D="$tmp/daten"
for name in Rock Jazz; do
  klangkiste-cli --data "$D" index create "$name" "$testdaten/index" --quiet >/dev/null 2>&1 ||
    { echo "index create $name failed"; exit 1; }
done

if [ -f /usr/share/bash-completion/bash_completion ]; then
  # shellcheck disable=SC1091
  source /usr/share/bash-completion/bash_completion
fi
# shellcheck disable=SC1090
source "$datei"
cd "$tmp/ordner" || exit 1

fehler=0
# pruefen "EXPECTED WORDS" WORD… (the last word is the one being completed)
pruefen() {
  local erwartet=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _klangkiste_cli klangkiste-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local bekommen
  bekommen=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ')
  bekommen=${bekommen% }
  if [ "$bekommen" != "$erwartet" ]; then
    echo "FAIL: '$*' -> '$bekommen', expected '$erwartet'"
    fehler=1
  fi
}

pruefen "copy export help index info mark playlist search tags" klangkiste-cli ""
pruefen "index info" klangkiste-cli i
pruefen "--data" klangkiste-cli --d
pruefen "Unterordner" klangkiste-cli --data U
pruefen "copy export index info mark playlist search tags" klangkiste-cli help ""
pruefen "create delete list update" klangkiste-cli index ""
pruefen "Jazz Rock" klangkiste-cli --data "$D" index update ""
pruefen "Jazz Rock" klangkiste-cli --data "$D" index delete ""
pruefen "Rock" klangkiste-cli --data "$D" search --index R
pruefen "Jazz Rock" klangkiste-cli --data "$D" --yes playlist check --index ""
pruefen "" klangkiste-cli index create ""
pruefen "Unterordner" klangkiste-cli index create Neu U
pruefen "Unterordner" klangkiste-cli --data "$D" index update Rock U
pruefen "--no-cue --no-subdirs" klangkiste-cli index create Neu --no
pruefen "g n o u" klangkiste-cli search --mode ""
pruefen "a g l t w" klangkiste-cli search --source ""
pruefen "a l v" klangkiste-cli export --media ""
pruefen "1 10 11 12 13 14 15 16 2 3 4 5 6 7 8 9" klangkiste-cli mark --sort ""
pruefen "--desc" klangkiste-cli search --de
pruefen "" klangkiste-cli search beat
pruefen "csv m3u m3u8 text" klangkiste-cli export --format ""
pruefen "csv m3u m3u8" klangkiste-cli playlist export --format ""
pruefen "Unterordner" klangkiste-cli copy --to U
pruefen "lied.mp3" klangkiste-cli info l
pruefen "--json" klangkiste-cli info --j
pruefen "--alt.mp3 Unterordner lied.mp3" klangkiste-cli tags --dry-run ""
# After "--" a word that looks like an option is a file.
pruefen "" klangkiste-cli info --a
pruefen "--alt.mp3" klangkiste-cli info -- --a
pruefen "add check export import load save show" klangkiste-cli playlist ""
pruefen "--append" klangkiste-cli playlist load --a
pruefen "lied.mp3" klangkiste-cli playlist add l

[ $fehler -eq 0 ] && echo "all completion cases passed"
exit $fehler
