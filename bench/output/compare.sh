#!/usr/bin/env bash
# compare.sh BUILD [GROSS_MB] [RUNS]
#
# klangkiste-cli copy [--move] beside the shell tools on the same files, in one run:
#   1. output_bench (5 000 moves with their index rows in-process, the printed layout, the clipboard formats);
#   2. data in $KK_BENCH_DIR (default /tmp/kk_output_bench), made on the first run: a media corpus of 5 000 files
#      (/work/shared/tools/make-corpus.sh, or $KK_CORPUS_TOOL), two files of GROSS_MB MiB of random bytes (default
#      2048; smaller when the disk or /dev/shm lacks the room, which the output says), and a data folder with an
#      index over each;
#   3. copies: the corpus's hits and the two big files, to a folder on the same disk and to /dev/shm, cold (the
#      sources' pages dropped from the cache with posix_fadvise) and warm: klangkiste-cli copy against
#      cp --preserve=mode,timestamps of the same files (those the copy took: a name that comes twice is copied once);
#   4. moves of the corpus's hits, each from a fresh copy of the corpus with its own index: on the same disk against
#      mv, and across to /dev/shm against cp --preserve=mode,timestamps && sync && rm.
# Times are wall times of whole commands (the program's start, loading the index and the search included), best
# of RUNS (default 3). Targets are removed and the disks synced before each run, untimed.
#
# Build first: cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKK_BUILD_BENCH=ON
#              cmake --build build/bench --target output_bench klangkiste-cli
set -euo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
GROSS_MB=${2:-2048}
RUNS=${3:-3}
CLI=$BUILD/src/cli/klangkiste-cli
B=${KK_BENCH_DIR:-/tmp/kk_output_bench}
SHM=/dev/shm/kk_output_bench_$$
CORPUS_TOOL=${KK_CORPUS_TOOL:-/work/shared/tools/make-corpus.sh}
mkdir -p "$B"
trap 'rm -rf "$SHM"' EXIT
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
KK_BENCH_DIR=$B "$BUILD/bench/output/output_bench" --benchmark_counters_tabular=true

# ---- Data ----
if [ ! -f "$B/korpus.fertig" ]; then
  rm -rf "$B/korpus"
  "$CORPUS_TOOL" "$B/korpus" 5000 1 "$B/korpus.manifest.tsv" >"$B/korpus.log" 2>&1
  touch "$B/korpus.fertig"
fi
KORPUS_MB=$(du -sm "$B/korpus" | cut -f1)
frei_mb() { df -Pm "$1" | awk 'NR==2 {print $4}'; }
# Room: the big files twice on the disk (sources and a copy) plus three corpora; once in /dev/shm.
vorhanden=0
[ -f "$B/gross/gross1.wav" ] && vorhanden=$(( $(stat -c %s "$B/gross/gross1.wav") / 1048576 ))
platz=$(( ($(frei_mb "$B") + 2 * vorhanden - 3 * KORPUS_MB - 1024) / 4 ))
platz_shm=$(( ($(frei_mb /dev/shm) - KORPUS_MB - 512) / 2 ))
for p in $platz $platz_shm; do
  if [ "$p" -lt "$GROSS_MB" ]; then
    echo "NOTE: too little room for two files of $GROSS_MB MiB; using $p MiB" >&2
    GROSS_MB=$p
  fi
done
if [ "$vorhanden" -ne "$GROSS_MB" ]; then
  rm -rf "$B/gross" "$B/daten_gross"
  mkdir -p "$B/gross"
  for i in 1 2; do head -c "$((GROSS_MB * 1048576))" /dev/urandom >"$B/gross/gross$i.wav"; done
fi
index_anlegen() { # data folder, index name, folder
  [ -f "$1/index/$2.db" ] && return
  mkdir -p "$1"
  "$CLI" --data "$1" index create "$2" "$3" >/dev/null 2>&1
}
index_anlegen "$B/daten" korpus "$B/korpus"
index_anlegen "$B/daten_gross" gross "$B/gross"
echo "corpus: $(find "$B/korpus" -type f | wc -l) files, ${KORPUS_MB} MiB; big files: 2 x ${GROSS_MB} MiB"

# ---- Helpers ----
ms() { # command… : wall time in ms
  local t0 t1
  t0=$(date +%s%N); "$@" >/dev/null 2>&1 || true; t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000000 ))
}
kalt() { # list file: drop the listed files' pages from the cache
  python3 - "$1" <<'EOF'
import os, sys
for p in open(sys.argv[1], encoding="utf-8", errors="surrogateescape").read().split("\n"):
    if p:
        fd = os.open(p, os.O_RDONLY)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        os.close(fd)
EOF
}
leeren() { rm -rf "$1"; mkdir -p "$1"; sync; }
cp_liste() { xargs -d '\n' -a "$1" cp --preserve=mode,timestamps -t "$2"; }
# best VORBEREITUNG BEFEHL…: best of RUNS wall times; VORBEREITUNG runs untimed before each.
best() {
  local vor=$1 b=999999999 t; shift
  for _ in $(seq "$RUNS"); do
    eval "$vor"
    t=$(ms "$@"); [ "$t" -lt "$b" ] && b=$t
  done
  echo "$b"
}
zeile() { printf '%-40s %10s ms %10s ms %8s\n' "$1" "$2" "$3" "$(awk -v a="$2" -v b="$3" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')"; }

# ---- Copies ----
echo
printf '%-40s %13s %13s %8s\n' "copy" "Klangkiste" "peer" "ratio"
kopien() { # data folder, label
  local daten=$1 name=$2 liste=$B/liste_$2.txt
  for ziel in "$B/ziel" "$SHM/ziel"; do
    local wo=disk; [ "$ziel" = "$SHM/ziel" ] && wo=shm
    # The files the copy takes, for cp.
    leeren "$ziel"
    "$CLI" --data "$daten" copy --media l --to "$ziel" '*' >"$liste" 2>/dev/null || true
    for art in kalt warm; do
      local vor="leeren '$ziel'; xargs -d '\\n' -a '$liste' cat >/dev/null"
      [ $art = kalt ] && vor="leeren '$ziel'; kalt '$liste'"
      local k p
      k=$(best "$vor" "$CLI" --data "$daten" copy --media l --to "$ziel" '*')
      p=$(best "$vor" cp_liste "$liste" "$ziel")
      zeile "$name $(wc -l <"$liste") -> $wo, $art" "$k" "$p"
    done
  done
  rm -rf "$B/ziel" "$SHM/ziel"
}
kopien "$B/daten" korpus
kopien "$B/daten_gross" gross

# ---- Moves ----
echo
printf '%-40s %13s %13s %8s\n' "move" "Klangkiste" "peer" "ratio"
M=$B/verschieben
frisch() { # a fresh corpus under $M/korpus and its index, both as the first run left them
  rm -rf "$M/korpus" "$M/ziel" "$SHM/ziel"
  cp -a "$B/korpus" "$M/korpus"
  rm -rf "$M/daten"; cp -a "$M/daten.orig" "$M/daten"
  mkdir -p "$M/ziel" "$SHM/ziel"
  sync
}
if [ ! -d "$M/daten.orig" ]; then
  rm -rf "$M"; mkdir -p "$M"
  cp -a "$B/korpus" "$M/korpus"
  "$CLI" --data "$M/daten.orig" index create verschieben "$M/korpus" >/dev/null 2>&1
fi
frisch
"$CLI" --data "$M/daten" copy --move --media l --to "$M/ziel" '*' >"$M/liste.txt" 2>/dev/null || true
N=$(wc -l <"$M/liste.txt")
for ziel in "$M/ziel" "$SHM/ziel"; do
  k=$(best frisch "$CLI" --data "$M/daten" copy --move --media l --to "$ziel" '*')
  if [ "$ziel" = "$M/ziel" ]; then
    p=$(best frisch xargs -d '\n' -a "$M/liste.txt" mv -t "$ziel")
    zeile "$N moves on the disk (mv)" "$k" "$p"
  else
    p=$(best frisch sh -c 'xargs -d "\n" -a "$1" cp --preserve=mode,timestamps -t "$2" && sync && xargs -d "\n" -a "$1" rm' sh "$M/liste.txt" "$ziel")
    zeile "$N moves -> shm (cp && sync && rm)" "$k" "$p"
  fi
done
# The index follows: a search names the new places.
frisch
"$CLI" --data "$M/daten" copy --move --media l --to "$M/ziel" '*' >/dev/null 2>&1 || true
"$CLI" --data "$M/daten" search --media l '*' | cut -f2 >"$M/pfade.txt"
echo "after a move on the disk: $(grep -c "^$M/ziel/" "$M/pfade.txt") of $(wc -l <"$M/pfade.txt") index rows name the new folder"
echo "(moved files: $N; rows of a file whose name came twice stay, as does that file)"
rm -rf "$M/korpus" "$M/ziel" "$M/daten"
