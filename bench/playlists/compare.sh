#!/usr/bin/env bash
# compare.sh BUILD [FILTER]
#
# The playlist benchmarks beside grep -F -f doing the comparable line matching on the same data, in one run:
#   1. playlists_bench (generates its data on the first run, in $KK_BENCH_DIR);
#   2. grep over the same files, best wall time of 5 runs each:
#      - loading: grep -c -F '#EXTINF' over the 100 000-entry Default.m3u (reading the lines, no parsing);
#      - repairing: grep -F -f of the 1 000 broken entries' file names ("/name") over the 500 000 index paths;
#      - marking by path: grep -F -x -f of the 1 000 list lines over the 100 000 hit paths;
#      - marking by file name: grep -F -f of the lines' file names ("/name") over the hit paths;
#      - marking by title: grep -F -i -f of the lines over the 100 000 shown names (a plain substring, where the
#        program wants every word in any order).
# Build first: cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKK_BUILD_BENCH=ON
#              cmake --build build/bench --target playlists_bench
set -euo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
FILTER=${2:-.}
export KK_BENCH_DIR=${KK_BENCH_DIR:-/tmp/kk_playlists_bench}
mkdir -p "$KK_BENCH_DIR"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
"$BUILD/bench/playlists/playlists_bench" --benchmark_filter="$FILTER" --benchmark_counters_tabular=true

D=$KK_BENCH_DIR
# The lists are written with CR LF as other software writes them; grep wants the bare lines.
for f in list_pfad list_titel; do
  [ -f "$D/$f.lf" ] || tr -d '\r' <"$D/$f.txt" >"$D/$f.lf"
done

best() { # command… : best wall time of 5 runs in ms
  local best=999999 t0 t1 ms
  for _ in 1 2 3 4 5; do
    t0=$(date +%s%N); "$@" >/dev/null || true; t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 )); [ "$ms" -lt "$best" ] && best=$ms
  done
  echo "$best"
}
count() { "$@" | wc -l; }

echo
printf '%-34s %10s %8s\n' "peer case" "grep" "lines"
printf '%-34s %7s ms %8s\n' "laden (grep -c #EXTINF)" \
  "$(best grep -c -F '#EXTINF' "$D/laden/UserPlaylists/Default.m3u")" \
  "$(grep -c -F '#EXTINF' "$D/laden/UserPlaylists/Default.m3u")"
printf '%-34s %7s ms %8s\n' "reparieren 1000 in 500000" \
  "$(best grep -F -f "$D/broken_names.txt" "$D/index_paths.txt")" \
  "$(count grep -F -f "$D/broken_names.txt" "$D/index_paths.txt")"
printf '%-34s %7s ms %8s\n' "markieren pfad (-x)" \
  "$(best grep -F -x -f "$D/list_pfad.lf" "$D/hit_paths.txt")" \
  "$(count grep -F -x -f "$D/list_pfad.lf" "$D/hit_paths.txt")"
printf '%-34s %7s ms %8s\n' "markieren datei" \
  "$(best grep -F -f "$D/list_datei_namen.txt" "$D/hit_paths.txt")" \
  "$(count grep -F -f "$D/list_datei_namen.txt" "$D/hit_paths.txt")"
printf '%-34s %7s ms %8s\n' "markieren titel (-i)" \
  "$(best grep -F -i -f "$D/list_titel.lf" "$D/hit_names.txt")" \
  "$(count grep -F -i -f "$D/list_titel.lf" "$D/hit_names.txt")"
