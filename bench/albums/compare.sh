#!/usr/bin/env bash
# compare.sh BUILD [FILTER]
#
# The album search beside SQLite doing the same grouping over the same 1 000 000 rows, in one run:
#   1. albums_bench (generates the index and rows.tsv on the first run, in $KK_BENCH_DIR): the table, "*" and
#      single words per mode into the filled list, and the plain row-by-row algorithm (the floor);
#   2. sqlite3 over a table of the same rows (tag album, folder album, display name):
#      SELECT album, count(*), min(rowid) … GROUP BY album ORDER BY album, for "*" and the words, per mode;
#      the query's own run time (".timer on", best of 5 in one session, result rows written to /dev/null), so
#      neither process start nor opening the file counts; and the album count, which must equal the bench's.
# Build first: cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKK_BUILD_BENCH=ON -DKK_BUILD_GUI=OFF
#              cmake --build build/bench --target albums_bench
set -euo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
FILTER=${2:-.}
export KK_BENCH_DIR=${KK_BENCH_DIR:-/tmp/kk_albums_bench}
mkdir -p "$KK_BENCH_DIR"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
"$BUILD/bench/albums/albums_bench" --benchmark_filter="$FILTER" --benchmark_counters_tabular=true

D=$KK_BENCH_DIR
if [ ! -f "$D/rows.sqlite" ]; then
  # rowid = index row + 1; .import would read quotes as CSV quoting, so the rows go in through a plain reader.
  python3 - "$D/rows.tsv" "$D/rows.sqlite" <<'PY'
import sqlite3, sys
con = sqlite3.connect(sys.argv[2])
con.execute("CREATE TABLE r(tag TEXT, verz TEXT, name TEXT)")
with open(sys.argv[1], encoding="utf-8", newline="\n") as f:
    con.executemany("INSERT INTO r VALUES (?,?,?)", (l.rstrip("\n").split("\t") for l in f))
con.commit()
PY
fi

# album expression and filter per mode ("a": the display name decides; "l": the tag album first).
expr() {
  case $1 in
    t) echo "tag";; v) echo "verz";;
    l|a) echo "CASE WHEN tag <> '' THEN tag ELSE verz END";;
  esac
}
filter() { # mode word
  local m=$1 w=$2
  if [ "$w" = "*" ]; then echo "1"; return; fi
  case $m in
    t) echo "tag LIKE '%$w%'";; v) echo "verz LIKE '%$w%'";; a) echo "name LIKE '%$w%'";;
    l) echo "(tag LIKE '%$w%' OR (tag NOT LIKE '%$w%' AND verz LIKE '%$w%'))";;
  esac
}
query() { # mode word
  local m=$1 w=$2 e
  e=$(expr "$m")
  if [ "$m" = l ] && [ "$w" != "*" ]; then
    e="CASE WHEN tag LIKE '%$w%' THEN tag ELSE verz END"
  fi
  echo "SELECT $e AS album, count(*), min(rowid) - 1 FROM r WHERE $(filter "$m" "$w") AND $e <> '' GROUP BY album ORDER BY album;"
}
best_ms() { # mode word : best "Run Time: real" of 5 runs, in ms
  local q; q=$(query "$1" "$2")
  { echo ".timer on"; for _ in 1 2 3 4 5; do echo ".output /dev/null"; echo "$q"; done; } |
    sqlite3 "$D/rows.sqlite" 2>&1 | awk '/Run Time: real/ { ms = $4 * 1000; if (best == "" || ms < best) best = ms } END { printf "%.1f", best }'
}
albums() { sqlite3 "$D/rows.sqlite" "SELECT count(*) FROM ($(query "$1" "$2" | sed 's/;$//'));"; }

echo
printf '%-16s %12s %10s\n' "sqlite case" "GROUP BY" "albums"
for m in t v l a; do
  for w in "*" "zwölfton" "liebe"; do
    printf '%-16s %9s ms %10s\n' "$m \"$w\"" "$(best_ms "$m" "$w")" "$(albums "$m" "$w")"
  done
done
