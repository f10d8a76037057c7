#!/usr/bin/env bash
# compare.sh CLI CORPUS [N]
#
# Batch rating of N MP3 files (default 500) against the floor and two other tag writers, each on a fresh copy
# of the corpus made for it (not timed), read once so that it is warm, and synced so that no writeback of the
# copy falls into a measurement. Nothing is dropped from the caches.
#   cp+sync      cp of every file to a new folder, then sync: the bytes each rewrite has to copy anyway
#   klangkiste   klangkiste-cli --data TMP tags --rating 4 --overwrite FILE...   (one process; also on 100 files)
#   kid3-cli     one process, per file: select, set rating 196, set POPM.Email "Windows Media Player 9 Series"
#   mutagen      bench/tags/mutagen_rate.py FILE...  (/usr/bin/python3)
# Each tool runs under /usr/bin/time (wall, user+sys CPU, peak RSS), followed by a timed sync, so that the
# total is the time until the ratings are on disk: klangkiste fsyncs every file itself, the others do not.
# Afterwards check_rated.py reads every rated copy with mutagen: the POPM frame "Windows Media Player 9
# Series" = 196 and the audio bytes after the ID3v2 tag unchanged (a failure of klangkiste's copy fails the run).
#
# Fuzzers of this project running on the machine (build/fuzz/fuzz/<folder>/fuzz_…) are stopped by pid for each measurement
# and continued right after it, and on any exit.
#
# Make the corpus first (never commit it):  bench/tags/make_corpus.sh /tmp/kk_tags_corpus 500
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
CLI=$(realpath "${1:?klangkiste-cli}")
CORPUS=$(cd "${2:?corpus folder}" && pwd)
N=${3:-500}
SMALL=$((N < 100 ? N : 100))
PY=/usr/bin/python3
command -v kid3-cli >/dev/null || { echo "needs kid3-cli (apt-get install -y kid3-cli)" >&2; exit 1; }

mapfile -t NAMES < <(cd "$CORPUS" && ls | grep '\.mp3$' | sort | head -n "$N")
((${#NAMES[@]} == N)) || { echo "corpus has only ${#NAMES[@]} MP3 files, $N asked" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kk_tags_compare.XXXXXX")
PAUSED=()
resume() {
    ((${#PAUSED[@]})) && kill -CONT "${PAUSED[@]}" 2>/dev/null || true
    PAUSED=()
}
pause() {
    resume
    mapfile -t PAUSED < <(pgrep -f '/fuzz/[a-z_]+/fuzz_' || true)
    ((${#PAUSED[@]})) && kill -STOP "${PAUSED[@]}" 2>/dev/null || true
}
trap 'resume; rm -rf "$WORK"' EXIT
trap 'exit 130' INT TERM

# fresh DIR COUNT: the first COUNT corpus files copied to DIR, read once, synced.
fresh() {
    rm -rf "$1"
    mkdir -p "$1"
    (cd "$CORPUS" && cp -- "${NAMES[@]:0:$2}" "$1"/)
    cat "$1"/*.mp3 >/dev/null
    sync
}

# timed FILE command...: runs the command under /usr/bin/time with the fuzzers stopped, then a timed sync;
# leaves "wall cpu rss_kb sync_wall" in FILE.
timed() {
    local out=$1 rc=0
    shift
    pause
    /usr/bin/time -f '%e %U %S %M' -o "$WORK/t.tool" "$@" >"$WORK/log" 2>&1 || rc=$?
    /usr/bin/time -f '%e' -o "$WORK/t.sync" sync
    resume
    if ((rc)); then
        echo "failed ($rc): $*" >&2
        tail -5 "$WORK/log" >&2
        exit 1
    fi
    read -r wall user sys rss <"$WORK/t.tool"
    echo "$wall $(echo "$user + $sys" | bc) $rss $(cat "$WORK/t.sync")" >"$out"
}

row() { # label files timing-file
    local wall cpu rss syncw total ratio=—
    read -r wall cpu rss syncw <"$3"
    total=$(echo "$wall + $syncw" | bc)
    (($2 == N)) && ratio="$(echo "scale=2; $total / $FLOOR" | bc)×"
    printf '| %-18s | %5d | %8.2f | %8.2f | %8.2f | %8.2f | %11.1f | %8s |\n' "$1" "$2" "$wall" "$syncw" "$total" \
        "$cpu" "$(echo "scale=1; $rss / 1024" | bc)" "$ratio"
}

echo "corpus: $CORPUS, $N files, $(du -shc "${NAMES[@]/#/$CORPUS/}" | tail -1 | cut -f1)," \
    "load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"

# a) the floor
fresh "$WORK/src" "$N"
mkdir "$WORK/dst"
timed "$WORK/r.cp" cp -- "${NAMES[@]/#/$WORK/src/}" "$WORK/dst/"
read -r w _ _ s <"$WORK/r.cp"
FLOOR=$(echo "$w + $s" | bc)
rm -rf "$WORK/src" "$WORK/dst"

# b) klangkiste-cli on SMALL (100) and on all N files
fresh "$WORK/kk100" "$SMALL"
timed "$WORK/r.kk100" "$CLI" --data "$WORK/data100" tags --rating 4 --overwrite "$WORK"/kk100/*.mp3
rm -rf "$WORK/kk100"
fresh "$WORK/kk" "$N"
timed "$WORK/r.kk" "$CLI" --data "$WORK/data" tags --rating 4 --overwrite "$WORK"/kk/*.mp3
[[ $(grep -c ': gespeichert$' "$WORK/log") == "$N" ]] || { echo "klangkiste-cli did not save every file" >&2; exit 1; }
CHECK_KK=$("$PY" "$HERE/check_rated.py" "$CORPUS" "$WORK/kk") || { echo "klangkiste: $CHECK_KK" >&2; exit 1; }
rm -rf "$WORK/kk"

# c) kid3-cli, with a configuration of its own
fresh "$WORK/kid3" "$N"
KID3=(-c "timeout off")
for n in "${NAMES[@]}"; do
    KID3+=(-c "select none" -c "select $n" -c "set rating 196" -c "set POPM.Email 'Windows Media Player 9 Series'")
done
KID3+=(-c save)
mkdir -p "$WORK/home"
timed "$WORK/r.kid3" env HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" kid3-cli "${KID3[@]}" "$WORK/kid3"
CHECK_KID3=$("$PY" "$HERE/check_rated.py" "$CORPUS" "$WORK/kid3" || true)
rm -rf "$WORK/kid3"

# d) mutagen
fresh "$WORK/mutagen" "$N"
timed "$WORK/r.mutagen" "$PY" "$HERE/mutagen_rate.py" "$WORK"/mutagen/*.mp3
CHECK_MUTAGEN=$("$PY" "$HERE/check_rated.py" "$CORPUS" "$WORK/mutagen" || true)
rm -rf "$WORK/mutagen"

echo
echo "| contender          | files |  tool s  |  sync s  |  total s |  CPU s   | peak RSS MB | ÷ floor |"
echo "|--------------------|------:|---------:|---------:|---------:|---------:|------------:|--------:|"
row "cp + sync (floor)" "$N" "$WORK/r.cp"
row "klangkiste-cli" "$SMALL" "$WORK/r.kk100"
row "klangkiste-cli" "$N" "$WORK/r.kk"
row "kid3-cli" "$N" "$WORK/r.kid3"
row "mutagen" "$N" "$WORK/r.mutagen"
echo
echo "klangkiste-cli: $CHECK_KK"
echo "kid3-cli:       $CHECK_KID3"
echo "mutagen:        $CHECK_MUTAGEN"
read -r w _ _ s <"$WORK/r.kk"
echo "goal: klangkiste-cli within 1.5× of cp+sync on $N files: $(echo "scale=2; ($w + $s) / $FLOOR" | bc)×," \
    "$(if (($(echo "($w + $s) <= 1.5 * $FLOOR" | bc))); then echo met; else echo NOT met; fi)"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
