#!/usr/bin/env bash
# Runs every test of a build folder headless: Qt offscreen, a private runtime folder and a private session bus.
set -euo pipefail
BUILD=${1:-build/test}
export QT_QPA_PLATFORM=offscreen
RUNTIME=$(mktemp -d)
chmod 700 "$RUNTIME"
export XDG_RUNTIME_DIR=$RUNTIME
trap 'rm -rf "$RUNTIME"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Qt's own libraries are not built with the sanitizers; their one-time allocations are not ours to report.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0}
exec dbus-run-session -- ctest --test-dir "$BUILD" --output-on-failure -j 2 --timeout 600
