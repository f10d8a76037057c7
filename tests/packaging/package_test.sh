#!/usr/bin/env bash
# Packs the already built tree with CPack (no second build; gzip, quicker than the release's xz) and checks the
# package: every file it must hold, the command line running from the unpacked tree, and lintian without errors.
# Usage: package_test.sh BUILD-DIR VERSION
set -u
bau=$(realpath "$1") version=$2
for p in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$p" >/dev/null || { echo "$p missing"; exit 77; }
done
[ -x "$bau/src/gui/klangkiste" ] || { echo "the desktop program is not built"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fehler=0
nicht() { echo "FAIL: $*"; fehler=1; }

if ! (cd "$tmp" && cpack -G DEB -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip --config "$bau/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1); then
  cat "$tmp/cpack.log"
  exit 1
fi
deb=$(ls "$tmp"/klangkiste_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { cat "$tmp/cpack.log"; echo "FAIL: no package"; exit 1; }
[[ $(basename "$deb") == klangkiste_${version}_*.deb ]] || nicht "package name $(basename "$deb") lacks $version"

# Every file the package must hold.
inhalt=$(dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's#^\./#/#')
for f in /usr/bin/klangkiste /usr/bin/klangkiste-cli \
  /usr/share/applications/de.klangkiste.Klangkiste.desktop \
  /usr/share/metainfo/de.klangkiste.Klangkiste.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/klangkiste.svg \
  /usr/share/icons/hicolor/16x16/apps/klangkiste.png /usr/share/icons/hicolor/22x22/apps/klangkiste.png \
  /usr/share/icons/hicolor/24x24/apps/klangkiste.png /usr/share/icons/hicolor/32x32/apps/klangkiste.png \
  /usr/share/icons/hicolor/48x48/apps/klangkiste.png /usr/share/icons/hicolor/64x64/apps/klangkiste.png \
  /usr/share/icons/hicolor/128x128/apps/klangkiste.png /usr/share/icons/hicolor/256x256/apps/klangkiste.png \
  /usr/share/man/man1/klangkiste.1.gz /usr/share/man/man1/klangkiste-cli.1.gz \
  /usr/share/bash-completion/completions/klangkiste-cli /usr/share/zsh/vendor-completions/_klangkiste-cli \
  /usr/share/doc/klangkiste/copyright /usr/share/doc/klangkiste/changelog.gz \
  /usr/share/doc/klangkiste/handbuch/index.html /usr/share/lintian/overrides/klangkiste; do
  grep -qxF "$f" <<<"$inhalt" || nicht "$f is not in the package"
done
# Nothing of the build or test tree slipped in.
grep -E '/(tests?|include|lib/cmake)/|\.a$|gtest' <<<"$inhalt" && nicht "build files in the package"

# The dependencies come from dpkg-shlibdeps (Qt's libraries among them), not from a typed list alone.
abh=$(dpkg-deb --field "$deb" Depends)
grep -q 'libqt6widgets6' <<<"$abh" || nicht "Depends lacks the Qt libraries: $abh"
grep -q 'libc6' <<<"$abh" || nicht "Depends lacks libc6: $abh"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || nicht "Version field is not $version"

# The unpacked programs run.
dpkg -x "$deb" "$tmp/wurzel"
ausgabe=$(ASAN_OPTIONS=detect_leaks=0 "$tmp/wurzel/usr/bin/klangkiste-cli" --version) || nicht "klangkiste-cli --version failed"
IFS=. read -r a b c d <<<"$version"
erwartet=$(printf '%d.%02d.%02d.%02d' "$a" "$b" "$c" "$d")
[ "$ausgabe" = "$erwartet" ] || nicht "klangkiste-cli --version says '$ausgabe', expected '$erwartet'"
ASAN_OPTIONS=detect_leaks=0 "$tmp/wurzel/usr/bin/klangkiste-cli" help search | grep -q '^Aufruf: klangkiste-cli' ||
  nicht "klangkiste-cli help search"

# lintian: no errors (accepted warnings are overridden with their reasons in packaging/lintian-overrides).
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" >"$tmp/lintian.log" 2>&1 || {
    cat "$tmp/lintian.log"
    nicht "lintian reports errors"
  }
  sed 's/^/lintian: /' "$tmp/lintian.log"
else
  echo "lintian missing: not run"
fi

[ $fehler -eq 0 ] && echo "package $(basename "$deb") checked"
exit $fehler
