#!/usr/bin/env bash
# compare.sh BUILD CORPUS
#
# The index build against TagLib on one warm corpus, side by side in one run:
#   1. klangkiste-cli index create / index update under /usr/bin/time (wall, CPU, peak RSS);
#   2. index_bench: full build, quick update of the unchanged corpus, and TagLib reading the same files' tags
#      and audio properties (Google Benchmark, one iteration each, in process).
# Make the corpus first (never commit it):  ../shared/tools/make-corpus.sh /tmp/corpus 20000 7
set -euo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
CORPUS=$(cd "${2:?corpus folder}" && pwd)
CLI=$BUILD/src/cli/klangkiste-cli
BENCH=$BUILD/bench/index/index_bench
DATA=$(mktemp -d "${TMPDIR:-/tmp}/kk_index_compare.XXXXXX")
trap 'rm -rf "$DATA"' EXIT

# Warm the page cache so that every contender reads from memory.
find "$CORPUS" -type f -print0 | xargs -0 cat >/dev/null

run() { # label command…
  local label=$1; shift
  local t
  t=$( { /usr/bin/time -f '%e %U %S %M' "$@" >/dev/null 2>"$DATA/err"; } 2>&1; tail -1 "$DATA/err")
  read -r wall user sys rss <<<"$(tail -1 "$DATA/err")"
  printf '%-28s wall %6.2f s   CPU %6.2f s   peak RSS %7.1f MB\n' "$label" "$wall" "$(echo "$user + $sys" | bc)" \
    "$(echo "scale=1; $rss / 1024" | bc)"
  grep -a '^Information: Index' "$DATA/err" | sed 's/ |  | Dauer.*//' || true
}

echo "corpus: $CORPUS ($(find "$CORPUS" -type f | wc -l) files), load: $(cut -d' ' -f1-3 /proc/loadavg)"
run "cli index create" "$CLI" --data "$DATA/d" index create Bench "$CORPUS"
run "cli index update (unchanged)" "$CLI" --data "$DATA/d" index update Bench
run "TagLib (index_bench)" env KK_BENCH_CORPUS="$CORPUS" "$BENCH" --benchmark_filter=TagLib
echo
KK_BENCH_CORPUS="$CORPUS" "$BENCH" --benchmark_counters_tabular=true
