#!/bin/sh
# Generates a 1 000 000-row media index and runs every database benchmark in a process of its own, so that each
# reports its own peak resident memory. Usage: bench/db/run_bench.sh [BUILD_DIR] [DATA_DIR] [ROWS]
set -eu
BUILD=${1:-build/db-bench}
DATA=${2:-/tmp/kk_db_bench}
ROWS=${3:-1000000}
BIN="$BUILD/bench/db/db_bench"
"$BIN" --generate "$DATA" "$ROWS"
export KK_BENCH_DIR="$DATA"
# Drop nothing from the page cache: every case reads warm files (cat first warms them).
for f in BM_CatToDevNull BM_VectorLoad 'BM_DbInit/9' 'BM_DbInit/5' 'BM_GetCell/' BM_GetCellFromFile BM_AddRow BM_UpdateRow BM_DelRow; do
  "$BIN" --benchmark_filter="^$f" --benchmark_counters_tabular=true 2>/dev/null | grep -E '^(BM_|-|Benchmark)' | grep -v '^-' || true
done
rm -rf "$DATA/write"
