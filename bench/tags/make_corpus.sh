#!/usr/bin/env bash
# make_corpus.sh OUT N
#
# N real MP3 files of about 5 MB each for the batch-rating benchmark (compare.sh). sox makes 3:30 of a tone
# over pink noise (44.1 kHz stereo), lame encodes it once at 192 kbit/s CBR (≈ 5.0 MB, with its Info frame);
# the file is then copied N times under distinct names, and mutagen gives each copy a small ID3v2.3 tag of its
# own (title, artist, album, track, year, genre) without padding, so that adding a rating frame cannot be done
# in place and every writer has to move the audio.
#
# The corpus is never committed: put it under /tmp.  Needs sox, lame and python3-mutagen (/usr/bin/python3).
set -euo pipefail
OUT=${1:?output folder}
N=${2:?number of files}
PY=/usr/bin/python3
command -v sox >/dev/null && command -v lame >/dev/null || { echo "needs sox and lame" >&2; exit 1; }
"$PY" -c 'import mutagen' 2>/dev/null || { echo "needs python3-mutagen for $PY" >&2; exit 1; }

mkdir -p "$OUT"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kk_tags_corpus.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

sox -n -r 44100 -c 2 -b 16 "$WORK/src.wav" synth 210 sine 440 pinknoise vol 0.4
lame --quiet -b 192 --cbr "$WORK/src.wav" "$WORK/master.mp3"

for ((i = 1; i <= N; i++)); do
    cp "$WORK/master.mp3" "$(printf '%s/track_%05d.mp3' "$OUT" "$i")"
done

"$PY" - "$OUT" "$N" <<'EOF'
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK, TYER, TCON

out, n = sys.argv[1], int(sys.argv[2])
for i in range(1, n + 1):
    path = "%s/track_%05d.mp3" % (out, i)
    tag = ID3()
    tag.add(TIT2(encoding=1, text="Stück %d" % i))
    tag.add(TPE1(encoding=1, text="Bench Ensemble %d" % (i % 37)))
    tag.add(TALB(encoding=1, text="Corpus Vol. %d" % (i % 11)))
    tag.add(TRCK(encoding=0, text=str(i % 20 + 1)))
    tag.add(TYER(encoding=0, text="2026"))
    tag.add(TCON(encoding=0, text="Classical"))
    tag.save(path, v2_version=3, padding=lambda info: 0)
EOF
echo "$N files in $OUT, $(du -sh "$OUT" | cut -f1) ($(stat -c %s "$(printf '%s/track_%05d.mp3' "$OUT" 1)") bytes each)"
