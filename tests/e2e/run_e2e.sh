#!/bin/sh
# Runs one end-to-end script against the real program under a virtual X server with a window manager and the
# accessibility bus: run_e2e.sh SCRIPT KLANGKISTE SCREENSHOT_DIR. Skipped (exit 77) where a tool is missing.
for tool in xvfb-run dbus-run-session openbox xdotool ffmpeg; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool not installed: end-to-end test skipped"
        exit 77
    fi
done
if ! /usr/bin/python3 -c "import pyatspi" >/dev/null 2>&1; then
    echo "python3-pyatspi not installed: end-to-end test skipped"
    exit 77
fi
script="$1"
shift
exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- /usr/bin/python3 "$script" "$@"
