#!/usr/bin/env bash
# cli_compare.sh BUILD [WORD]
#
# `klangkiste-cli search --source t WORD` on the 1 000 000-row index of search_bench, whole processes side by side
# with sqlite3 over the same names: LIKE '%WORD%' and an FTS5 index's MATCH. Wall time (best of 7) and peak memory
# (max RSS) of each; ours once after a load that writes the search cache, then from the cache.
# Build first: cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKK_BUILD_BENCH=ON; ninja -C build/release
# search_bench klangkiste-cli
set -euo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
WORD=${2:-zqxjv}
export KK_BENCH_DIR=${KK_BENCH_DIR:-/tmp/kk_search_bench}
D=$KK_BENCH_DIR
[ -f "$D/bench.db" ] || "$BUILD/bench/search/search_bench" --benchmark_filter='Suche/t/g/selten' >/dev/null
DATA=$D/cli_daten
mkdir -p "$DATA/index"
ln -f "$D/bench.db" "$DATA/index/bench.db"
if [ ! -s "$D/names.sqlite" ]; then
  rm -f "$D/names.sqlite"
  sqlite3 "$D/names.sqlite" <<SQL
CREATE TABLE r(name TEXT);
CREATE VIRTUAL TABLE f USING fts5(name);
.mode tabs
.import $D/names.txt r
INSERT INTO f SELECT name FROM r;
SQL
fi
CLI=("$BUILD/src/cli/klangkiste-cli" --data "$DATA" search --index bench --source t "$WORD")

messen() { # label command… : best wall time of 7 runs (ms) and the largest max RSS (MB)
  local label=$1; shift
  local best=999999 rss=0 t0 t1 ms kb
  for _ in 1 2 3 4 5 6 7; do
    t0=$(date +%s%N)
    /usr/bin/time -o "$D/rss" -f '%M' "$@" >/dev/null 2>&1
    kb=$(tail -1 "$D/rss")
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 )); [ "$ms" -lt "$best" ] && best=$ms
    [ "$kb" -gt "$rss" ] && rss=$kb
  done
  printf '%-34s %6d ms %6d MB\n' "$label" "$best" $(( rss / 1024 ))
}
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -f "$DATA/index/bench.suchcache"
t0=$(date +%s%N); /usr/bin/time -o "$D/rss" -f '%M' "${CLI[@]}" >/dev/null 2>&1; t1=$(date +%s%N); kb=$(tail -1 "$D/rss")
printf '%-34s %6d ms %6d MB\n' "klangkiste-cli, load + cache" $(( (t1 - t0) / 1000000 )) $(( kb / 1024 ))
messen "klangkiste-cli, from the cache" "${CLI[@]}"
messen "sqlite3 LIKE '%$WORD%'" sqlite3 "$D/names.sqlite" "SELECT count(*) FROM r WHERE name LIKE '%$WORD%'"
messen "sqlite3 FTS5 MATCH '$WORD'" sqlite3 "$D/names.sqlite" "SELECT count(*) FROM f WHERE f MATCH '\"$WORD\"'"
