#!/usr/bin/env bash
# cold.sh BUILD CORPUS [RUNS]
#
# The index build against TagLib with the page cache dropped before every run (needs root; without it the
# runs are warm and the script says so). Each run: drop caches, `klangkiste-cli index create` of the corpus,
# then drop caches, TagLib reading the same files (index_bench, whole process: its scan and its reads, as the
# command-line program scans and reads). Then the same pair warm. Wall times in seconds, one line per run.
# Make the corpus first (never commit it):  ../shared/tools/make-corpus.sh /tmp/corpus 5000 99
set -euo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
CORPUS=$(cd "${2:?corpus folder}" && pwd)
RUNS=${3:-3}
CLI=${KK_CLI:-$BUILD/src/cli/klangkiste-cli}
BENCH=${KK_INDEX_BENCH:-$BUILD/bench/index/index_bench}
DATA=$(mktemp -d "${TMPDIR:-/tmp}/kk_index_cold.XXXXXX")
trap 'rm -rf "$DATA"' EXIT

kalt=1
drop() {
  sync
  if [[ $kalt == 1 ]] && ! { echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
    echo "cannot drop caches (not root?): the runs below are warm" >&2
    kalt=0
  fi
}

wall() { # command… -> wall seconds
  /usr/bin/time -f '%e' "$@" >/dev/null 2>"$DATA/err" || { cat "$DATA/err" >&2; return 1; }
  tail -1 "$DATA/err"
}

echo "corpus: $CORPUS ($(find "$CORPUS" -type f | wc -l) files), load: $(cut -d' ' -f1-3 /proc/loadavg)"
for mode in cold warm; do
  for ((i = 1; i <= RUNS; i++)); do
    rm -rf "$DATA/d"
    [[ $mode == cold ]] && drop
    ours=$(wall "$CLI" --data "$DATA/d" index create Bench "$CORPUS")
    [[ $mode == cold ]] && drop
    theirs=$(wall env KK_BENCH_CORPUS="$CORPUS" "$BENCH" --benchmark_filter=TagLib)
    printf '%s run %d: klangkiste-cli index create %6.2f s   TagLib %6.2f s   ratio %5.2f\n' "$mode" "$i" "$ours" \
      "$theirs" "$(echo "scale=2; $theirs / $ours" | bc)"
  done
  find "$CORPUS" -type f -print0 | xargs -0 cat >/dev/null
done
