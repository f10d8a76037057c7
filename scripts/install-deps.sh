#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Klangkiste needs.
# Idempotent: packages that are already installed are left alone.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  # Qt 6 program
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins qt6-translations-l10n fonts-dejavu-core fonts-liberation2 xdg-utils
  # headless tests: X server, session bus, clipboard and PDF peers
  xvfb xauth xclip poppler-utils dbus-daemon dbus-bin libglib2.0-bin x11-utils
  # end-to-end tests: a window manager, real clicks and keys, the accessibility bus
  openbox xdotool at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  # media fixtures and test oracles
  ffmpeg lame flac vorbis-tools opus-tools sox python3 python3-mutagen
  mpv python3-gi gir1.2-totemplparser-1.0
  # Unicode data for scripts/make_fold_table.py only (the generated table is committed)
  unicode-data
  # the Debian package, its icons and the checks of its files (lintian, AppStream, desktop entry, man pages,
  # bash completion)
  dpkg-dev file librsvg2-bin lintian appstream desktop-file-utils mandoc bash-completion
  # the hash that ties the search cache to its index file
  libxxhash-dev
  # benchmark peers (TagLib, SQLite)
  libtag1-dev sqlite3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
