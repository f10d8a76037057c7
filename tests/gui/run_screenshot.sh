#!/bin/sh
# Runs the screenshot program under a virtual X server; skipped (exit 77) where xvfb-run is not installed.
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "xvfb-run not installed: screenshot skipped"
    exit 77
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" env -u QT_QPA_PLATFORM "$1" "$2"
