#!/usr/bin/env bash
# compare.sh BUILD [FILTER]
#
# The search against grep -ci and SQLite LIKE '%word%' over the same 1 000 000 rows, side by side in one run:
#   1. search_bench (generates the index and the text copies of its rows on the first run, in $KK_BENCH_DIR);
#   2. grep -ci over names.txt (source t), albums.txt (source a) and all.txt (source l), best of 5;
#   3. sqlite3 over a table of the same rows (name, album, genre), LIKE '%word%', best of 5.
# Build first: cmake -S . -B build/search-bench -DCMAKE_BUILD_TYPE=Release -DKK_BUILD_BENCH=ON
set -euo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
FILTER=${2:-.}
export KK_BENCH_DIR=${KK_BENCH_DIR:-/tmp/kk_search_bench}
mkdir -p "$KK_BENCH_DIR"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
"$BUILD/bench/search/search_bench" --benchmark_filter="$FILTER" --benchmark_counters_tabular=true

D=$KK_BENCH_DIR
if [ ! -f "$D/rows.sqlite" ]; then
  paste "$D/names.txt" "$D/albums.txt" <(cut -f3 "$D/all.txt") > "$D/rows.tsv"
  sqlite3 "$D/rows.sqlite" <<SQL
CREATE TABLE r(name TEXT, album TEXT, genre TEXT);
.mode tabs
.import $D/rows.tsv r
SQL
fi

best() { # command… : best wall time of 5 runs in ms
  local best=999999 t0 t1 ms
  for _ in 1 2 3 4 5; do
    t0=$(date +%s%N); "$@" >/dev/null; t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 )); [ "$ms" -lt "$best" ] && best=$ms
  done
  echo "$best"
}
echo
printf '%-22s %10s %10s\n' "peer case" "grep -ci" "sqlite"
for src in t a l; do
  case $src in t) f=names.txt; col=name;; a) f=albums.txt; col=album;; l) f=all.txt; col="name||' '||album||' '||genre";; esac
  for w in "zwölfton" "liebe" "live in köln"; do
    g=$(best grep -ci -- "$w" "$D/$f")
    s=$(best sqlite3 "$D/rows.sqlite" "SELECT count(*) FROM r WHERE $col LIKE '%$w%';")
    printf '%-22s %8s ms %8s ms\n' "$src \"$w\"" "$g" "$s"
  done
done
